#!/usr/bin/env bash
# Installs the Debian packages that building, testing and plotting need. As root it
# runs apt-get for whatever is missing; otherwise it names the packages to install.
set -euo pipefail
packages=(cmake make g++ clang libgtest-dev libomp-dev libclang-rt-14-dev
          python3 python3-numpy python3-matplotlib python3-pil python3-h5py valgrind)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing Debian packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
