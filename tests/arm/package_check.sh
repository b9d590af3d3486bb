#!/bin/bash
# package_check.sh: makes the device archive with cpack, unpacks it as a user
# would on the device, and starts the packaged utility from its folder under
# qemu-arm: it must find its font there and get as far as the touch device.
#
#   package_check.sh CPACK_CONFIG QEMU SYSROOT SANDBOX FONT
set -uo pipefail
# shellcheck source=device_archive.sh
source "$(dirname "${BASH_SOURCE[0]}")/device_archive.sh"
[ $# -eq 5 ] || { echo "usage: $0 CPACK_CONFIG QEMU SYSROOT SANDBOX FONT" >&2; exit 2; }
config=$1 qemu=$2 sysroot=$3 sandbox=$4 font=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unpack_device_archive "$config" "$work"
folder=$work/device/touchtest
for file in touchtest run-touchtest.sh touchpanel arial.ttf arial.ttf-LICENSE.txt README.txt; do
    [ -s "$folder/$file" ] || fail "the device archive lacks touchtest/$file (it holds: $(tar -tzf "$archive" | tr '\n' ' '))"
done
[ -x "$folder/run-touchtest.sh" ] && [ -x "$folder/touchtest" ] ||
    fail "touchtest and run-touchtest.sh must be executable in the archive"
cmp -s "$font" "$folder/arial.ttf" || fail "touchtest/arial.ttf in the archive is not the font $font"

ulimit -c 0
cd "$folder"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 \
    "$sandbox" -- "$qemu" -L "$sysroot" ./touchtest >"$work/stdout" 2>"$work/stderr"
status=$?
[ $status -eq 1 ] && [ "$(cat "$work/stdout")" = "coudln't open /dev/touchscreen/wm97xxx" ] ||
    fail "the packaged utility, started in its unpacked folder without a touch device, should open its font and stop at the device (status 1 and the device message); it ended with status $status, standard output: $(cat "$work/stdout") standard error: $(cat "$work/stderr")"
echo "the device archive $(basename "$archive") holds a utility that starts from its folder with its font"
