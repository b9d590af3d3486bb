#!/bin/bash
# desk_install.sh: installs the build into a scratch prefix as a user would
# (cmake --install), runs what it installed from there, and makes the
# Debian package and looks into it.
#
#   desk_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build=$1
source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/desk-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "desk_install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" ||
    fail "cmake --install failed: $(cat "$work/install.log")"
prefix=$work/prefix
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
for file in bin/touchtest bin/touchpanel bin/touchtargets "$libdir/touchpanel/touchpanel-desktop.so" \
    share/man/man1/touchtest.1 share/man/man1/touchpanel.1 share/touchtest/arial.ttf; do
    [ -e "$prefix/$file" ] || fail "the install has no $file"
done

# From the installed binary, away from the build: the help, a portable
# command, and plot, which needs the module found beside the binary.
cd "$work"
PATH=$prefix/bin:/usr/bin:/bin
touchpanel --help | grep -q '^usage: touchpanel COMMAND' || fail "touchpanel --help from the install"
touchpanel --help | grep -q '^  plot ' || fail "the installed touchpanel lists no plot: no module"
touchpanel stats "$source/data/recording.tps" >/dev/null || fail "touchpanel stats from the install"
touchpanel plot "$source/data/recording.tps" panel.png 2>"$work/plot.log" ||
    fail "touchpanel plot from the install: $(cat "$work/plot.log")"
[ "$(head -c 4 panel.png | od -An -c | tr -d ' ')" = "211PNG" ] || fail "plot wrote no PNG"
touchtargets --help | grep -q 'touchtargets' || fail "touchtargets --help from the install"

# man finds the pages through MANPATH, as it finds them under /usr/local.
MANPATH=$prefix/share/man man -P cat touchpanel 2>/dev/null | grep -q 'touchpanel import' ||
    fail "man touchpanel does not show the installed page"
MANPATH=$prefix/share/man man -P cat touchtest 2>/dev/null | grep -qi 'touch' ||
    fail "man touchtest does not show the installed page"

# The Debian package: the same files under /usr, its dependencies named.
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
    fail "cpack -G DEB failed: $(tail -5 "$work/cpack.log")"
deb=$(ls "$work"/package/*.deb)
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/touchpanel ./usr/bin/touchtest ./usr/bin/touchtargets "./usr/$libdir/touchpanel/touchpanel-desktop.so" \
    ./usr/share/man/man1/touchpanel.1; do
    grep -q " $file\$" <<<"$contents" || fail "the package has no $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libsdl1.2debian libsdl-ttf2.0-0 libpng16-16 libx11-6 fonts-liberation; do
    grep -q "$package" <<<"$depends" || fail "the package does not depend on $package ($depends)"
done
echo "desk_install: installed, run from $prefix, and packaged as $(basename "$deb")"
