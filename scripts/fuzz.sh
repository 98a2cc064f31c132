#!/bin/sh
# Builds the hisc.dat reader's fuzzer with clang in build-fuzz/ and runs it
# for N seconds (default 60), starting from the checked-in corpus.
# Usage: scripts/fuzz.sh [seconds]
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-60}"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPOTAMOP_FUZZ=ON -DPOTAMOP_TESTS=OFF
cmake --build build-fuzz --target hisc_fuzz -j "$(nproc)"
# New inputs go to build-fuzz/corpus; the checked-in corpus stays as it is.
mkdir -p build-fuzz/corpus
./build-fuzz/fuzz/hisc_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -dict=fuzz/hisc.dict -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus
