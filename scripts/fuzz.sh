#!/bin/sh
# Builds the fuzzers of the hisc.dat reader and of the game record reader
# with clang in build-fuzz/ and runs each for N seconds (default 60),
# starting from its checked-in corpus.
# Usage: scripts/fuzz.sh [seconds]
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-60}"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPOTAMOP_FUZZ=ON -DPOTAMOP_TESTS=OFF
cmake --build build-fuzz --target hisc_fuzz record_fuzz -j "$(nproc)"
# New inputs go to build-fuzz/*corpus; the checked-in corpora stay as they are.
mkdir -p build-fuzz/corpus build-fuzz/record-corpus
./build-fuzz/fuzz/hisc_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -dict=fuzz/hisc.dict -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus
./build-fuzz/fuzz/record_fuzz -max_total_time="$seconds" -max_len=8192 -timeout=20 \
  -dict=records/fuzz/record.dict -artifact_prefix=build-fuzz/record- build-fuzz/record-corpus records/fuzz/corpus
