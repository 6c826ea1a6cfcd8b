#!/usr/bin/env bash
# Installs the Debian packages the viewer, its tests and benchmarks need (only the missing ones).
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev libtsan2
    qt6-base-dev libqt6opengl6-dev libgl-dev libglu1-mesa-dev
    libjpeg62-turbo-dev libsdl2-dev libsdl2-mixer-dev
    libgtest-dev libgmock-dev libbenchmark-dev libstorm-dev
    libxcb1-dev xvfb xauth libgl1-mesa-dri x11-utils imagemagick
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
