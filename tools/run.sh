#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to the running viewer: installs what is
# missing, builds, and starts the viewer. When no game folder is configured, it writes the
# sample game folder and starts the viewer on it. Arguments go to the viewer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vorkul make_sample_game
config="${VORKUL_CONFIG:-${XDG_CONFIG_HOME:-$HOME/.config}/vorkul/vorkul.ini}"
if ! grep -Eqi '^[[:space:]]*Folder[[:space:]]*=[[:space:]]*[^[:space:]]' "$config" 2>/dev/null; then
    sample="$PWD/build/sample-game"
    ./build/tools/make_sample_game "$sample" >/dev/null
    export VORKUL_CONFIG="$sample/vorkul.ini"
    echo "No game folder configured: starting on the sample game in $sample"
fi
exec ./build/shell/vorkul "$@"
