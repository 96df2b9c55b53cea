#!/usr/bin/env bash
# Installs the Debian packages that a target of the Makefile needs. As root it runs
# apt-get for whatever is missing; otherwise it names the packages to install.
#   tools/install-deps.sh run    building the programs, running them, plotting and exporting
#   tools/install-deps.sh test   all of run, and the test tool chain: GoogleTest, clang with
#                                its OpenMP and libFuzzer runtime, valgrind, Open MPI, and VTK's
#                                Python module for reading back the VTK files (the default)
set -euo pipefail
target=${1:-test}
run_packages=(cmake make g++ libtomlplusplus-dev python3 python3-numpy python3-matplotlib python3-pil python3-h5py)
test_packages=(libgtest-dev clang libomp-dev libclang-rt-14-dev valgrind libopenmpi-dev openmpi-bin
               python3-vtk9)
case "$target" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: tools/install-deps.sh [run|test]" >&2; exit 2 ;;
esac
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
