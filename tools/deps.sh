#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need, when missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config libsdl2-dev libgl-dev libgl1-mesa-dri libegl1 libegl-mesa0 libpng-dev zlib1g-dev
      libassimp-dev libglm-dev libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
      libavutil-dev googletest libgmock-dev libbenchmark-dev libfreetype-dev fonts-ipafont-gothic)
if [ "${1:-}" = "--test" ]; then
  pkgs+=(clang libclang-rt-14-dev xvfb xdotool)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
