#!/bin/sh
# Installs what is missing, builds the game and starts it as the menu entry's
# launcher does: in the player's data folder, $XDG_DATA_HOME/potamop (by
# default ~/.local/share/potamop), where it keeps hisc.dat and its game
# records. The checkout stays clean. Arguments go to the game.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
./scripts/deps.sh run
./scripts/build.sh
dir="${XDG_DATA_HOME:-$HOME/.local/share}/potamop"
mkdir -p "$dir"
cd "$dir"
exec "$root/build/app/potamop" "$@"
