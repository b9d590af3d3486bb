#!/bin/bash
# desk_install.sh: installs the build into a scratch prefix as a user would
# (cmake --install), runs what it installed from there (from another folder:
# the programs find their font and module by their own place), makes the
# Debian package, has lintian check it, unpacks it into a fresh root and
# runs it from there.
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
font=$(sed -n 's/^TOUCHTEST_FONT:FILEPATH=//p' "$build/CMakeCache.txt")
installed_files=(bin/touchtest bin/touchpanel bin/touchtargets bin/touchtest-run
    bin/touchtest-sandbox bin/touchtest-demo lib/touchtest/libtouchtest_joystick_stub.so
    share/man/man1/touchtest.1.gz share/man/man1/touchpanel.1.gz
    share/man/man1/touchtargets.1.gz share/man/man1/touchtest-run.1.gz
    share/man/man1/touchtest-demo.1.gz share/man/man1/touchtest-sandbox.1.gz share/touchtest/arial.ttf share/touchtest/demo.txt
    share/doc/touchtest/copyright share/doc/touchtest/changelog.gz)
for file in "${installed_files[@]}" "$libdir/touchpanel/touchpanel-desktop.so"; do
    [ -e "$prefix/$file" ] || fail "the install has no $file"
done
# The font is the system's, by a link, not a copy.
[ -L "$prefix/share/touchtest/arial.ttf" ] || fail "share/touchtest/arial.ttf is a copy, not a link"
[ "$(readlink -f "$prefix/share/touchtest/arial.ttf")" = "$(readlink -f "$font")" ] ||
    fail "share/touchtest/arial.ttf points at $(readlink "$prefix/share/touchtest/arial.ttf"), not $font"

# Runs the installed programs of ROOT/usr or a prefix from a folder of
# their own: touchpanel with its module, touchtargets with its font, and the
# utility through touchtest-demo (touchtest-run's folder, the sandbox and
# its stub, the panel window) on a screen of its own.
. "$source/tests/support/xvfb.sh"
runs_from() { # PREFIX WHAT
    local prefix=$1 what=$2 elsewhere
    elsewhere=$(mktemp -d "$work/elsewhere-XXXXXX")
    cd "$elsewhere"
    PATH=$prefix/bin:/usr/bin:/bin
    touchpanel --help | grep -q '^  plot ' || fail "$what: touchpanel lists no plot: no module"
    touchpanel plot "$source/data/recording.tps" panel.png 2>"$work/plot.log" ||
        fail "$what: touchpanel plot: $(cat "$work/plot.log")"
    [ "$(head -c 4 panel.png | od -An -c | tr -d ' ')" = "211PNG" ] || fail "$what: plot wrote no PNG"
    # No panel here: touchtargets gets past its font to the device.
    local said status=0
    said=$(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 20 touchtargets 2>&1) || status=$?
    [ "$status" -eq 1 ] && grep -q 'cannot open /dev/touchscreen/wm97xx' <<<"$said" ||
        fail "$what: touchtargets from $elsewhere did not find its font (status $status): $said"
    touchtest-run --help | grep -q '^usage: touchtest-run' || fail "$what: touchtest-run --help"
    mkdir "$elsewhere/screen"
    start_xvfb_screen "$elsewhere/screen"
    status=0
    said=$(DISPLAY=$xvfb_display timeout 60 touchtest-demo --seconds 2 2>&1) || status=$?
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    [ "$status" -eq 0 ] && grep -q '^touchtest-demo: ended$' <<<"$said" ||
        fail "$what: touchtest-demo ended with status $status: $said"
    ! grep -q "Couldn't open font\|ALSA" <<<"$said" || fail "$what: touchtest-demo said: $said"
    cd "$work"
}
runs_from "$prefix" "the install in $prefix"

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
MANPATH=$prefix/share/man man -P cat touchtargets 2>/dev/null | grep -q -- '--max-error-px' ||
    fail "man touchtargets does not show the installed page"
MANPATH=$prefix/share/man man -P cat touchtest-demo 2>/dev/null | grep -q 'touchtest-sandbox' ||
    fail "man touchtest-demo does not show the installed page"

# The Debian package: the same files under /usr, its dependencies named.
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
    fail "cpack -G DEB failed: $(tail -5 "$work/cpack.log")"
deb=$(ls "$work"/package/*.deb)
contents=$(dpkg-deb -c "$deb")
for file in "${installed_files[@]}" "$libdir/touchpanel/touchpanel-desktop.so"; do
    grep -q " ./usr/$file\( ->.*\)\{0,1\}\$" <<<"$contents" || fail "the package has no /usr/$file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libsdl1.2debian libsdl-ttf2.0-0 libpng16-16 libx11-6 libyaml-0-2 fonts-liberation; do
    grep -q "$package" <<<"$depends" || fail "the package does not depend on $package ($depends)"
done
# lintian (scripts/install-deps host) finds no error in it.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps host installs it)"
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian finds errors in $(basename "$deb"): $(grep -v 'root privileges' "$work/lintian.log")"

# Unpacked into a root that never built anything: stripped, and it runs
# from there. The link /usr/share/fonts there stands for the package
# fonts-liberation, on which it depends.
root=$work/root
dpkg-deb -x "$deb" "$root"
mkdir -p "$root/usr/share"
ln -s "$(dirname "$(dirname "$(dirname "$font")")")" "$root/usr/share/fonts"
for binary in usr/bin/touchtest usr/bin/touchpanel usr/bin/touchtargets \
    "usr/$libdir/touchpanel/touchpanel-desktop.so" usr/lib/touchtest/libtouchtest_joystick_stub.so; do
    ! readelf -S "$root/$binary" | grep -q '\.debug_\|\.symtab' || fail "/$binary is not stripped"
done
[ -e "$root/usr/share/touchtest/arial.ttf" ] ||
    fail "the package's arial.ttf -> $(readlink "$root/usr/share/touchtest/arial.ttf") leads nowhere in a root"
runs_from "$root/usr" "the package unpacked in $root"
echo "desk_install: installed, run from $prefix, packaged as $(basename "$deb"), lintian clean," \
    "and run from a root it was unpacked in"
