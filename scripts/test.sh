#!/bin/sh
# Installs what is missing, builds the game and runs every test: the unit,
# golden-replay, window and install tests (warnings as errors), the same
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# hisc.dat and game record fuzzers for a minute each, a soak of a million
# frames, and the format check.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)

./scripts/deps.sh test

echo "== build and test (Release, warnings as errors)"
./scripts/build.sh -DPOTAMOP_TESTS=ON -DPOTAMOP_WERROR=ON
(cd build && ctest --output-on-failure -j "$jobs")

echo "== build and test under AddressSanitizer + UndefinedBehaviorSanitizer"
# The browser viewer's WebAssembly is built once, above: the sanitizers have
# nothing to add to it, and its tests run there.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DPOTAMOP_SANITIZE=ON \
  -DPOTAMOP_TESTS=ON -DPOTAMOP_WERROR=ON -DPOTAMOP_VIEWER=OFF
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest --output-on-failure -j "$jobs")

echo "== fuzz the hisc.dat and game record readers for 60 s each"
./scripts/fuzz.sh 60

echo "== soak: a million frames of random input"
./scripts/soak.sh 1000000

echo "== format"
./scripts/format-check.sh

echo "all checks passed"
