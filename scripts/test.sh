#!/bin/sh
# Installs what is missing, builds the game and runs every test.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh test
./scripts/build.sh -DPOTAMOP_TESTS=ON -DPOTAMOP_WERROR=ON
cd build
ctest --output-on-failure -j "$(nproc)"
