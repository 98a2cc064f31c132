#!/bin/sh
# Installs what is missing, builds the game and starts it.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh run
./scripts/build.sh
exec ./build/app/potamop
