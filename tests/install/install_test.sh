#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and works from there alone: the
# installed velmora runs an installed example scene, the installed velmora-plot draws and
# exports its results, the installed quillet1 answers --version. Nothing of the source
# or build tree is on the way (PATH holds the prefix and the system only).
#   install_test.sh BUILD_DIR
set -euo pipefail
build_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build_dir" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
for file in bin/velmora bin/quillet1 bin/velmora-plot share/velmora/python/velmora_plot/cli.py \
            share/velmora/examples/point-source/sim.cfg share/velmora/examples/point-source/README.md \
            share/doc/velmora/README.md share/doc/velmora/docs/output-files.md share/doc/velmora/docs/plotting.md; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done

cp -r "$prefix/share/velmora/examples/point-source" "$work/run"
cd "$work"
export PATH="$prefix/bin:/usr/bin:/bin"
unset PYTHONPATH
[ "$(command -v velmora)" = "$prefix/bin/velmora" ] || fail "velmora is not taken from the prefix"

velmora --stats run > velmora.log || fail "velmora failed on the installed example"
tail -n 1 velmora.log | grep -q '^Statistics: wall time .* steps, .* Mcells/s$' || fail "no statistics line"
velmora-plot traces run -q > plot.log || fail "velmora-plot traces failed"
velmora-plot snapshots run -q --no-gif >> plot.log || fail "velmora-plot snapshots failed"
velmora-plot vtk run -q >> plot.log || fail "velmora-plot vtk failed"
velmora-plot export run -q >> plot.log || fail "velmora-plot export failed"
for file in output.dat stimulus.out pic_00000.dat plots/traces.png plots/spectra.png plots/stimulus.png \
            plots/pic_00000.png plots/pic_00000.vti plots/snapshots.pvd plots/results.npz; do
  [ -s "run/$file" ] || fail "run/$file was not written"
done
quillet1 --version | grep -q '^quillet1 ' || fail "quillet1 --version"
echo "installed under $prefix: ran the example and its plots"
