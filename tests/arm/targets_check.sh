#!/bin/bash
# targets_check.sh: the guided touch test of the device archive, unpacked as
# on the device and run under qemu-arm from its start script's folder in the
# sandbox: a healthy panel's presses on the five crosses, then a tap on the
# result screen, give a line per cross, the table with its verdict PASS and
# status 0.
#
#   targets_check.sh CPACK_CONFIG QEMU SYSROOT SANDBOX
set -uo pipefail
# shellcheck source=device_archive.sh
source "$(dirname "${BASH_SOURCE[0]}")/device_archive.sh"
[ $# -eq 4 ] || { echo "usage: $0 CPACK_CONFIG QEMU SYSROOT SANDBOX" >&2; exit 2; }
config=$1 qemu=$2 sysroot=$3 sandbox=$4

work=$(mktemp -d)
trap 'exec 3>&-; rm -rf "$work"' EXIT
unpack_device_archive "$config" "$work"
folder=$work/device/touchtest
for file in touchtargets run-touchtargets.sh; do
    [ -x "$folder/$file" ] || fail "the device archive lacks an executable touchtest/$file (it holds: $(tar -tzf "$archive" | tr '\n' ' '))"
done
grep -q "run-touchtargets.sh" "$folder/README.txt" || fail "the archive's README.txt says nothing of run-touchtargets.sh"

# One 16-byte record: pressure, x, y, pad little-endian, then 8 zero bytes.
record() {
    local field bytes=""
    for field in "$1" "$2" "$3" 0; do
        bytes+=$(printf '\\x%02x\\x%02x' $((field & 255)) $((field >> 8)))
    done
    printf "$bytes"'\x00\x00\x00\x00\x00\x00\x00\x00'
}
# A still press of 14 records at raw (X, Y), then a pen-up at raw (200, 200).
press() {
    local r
    for r in $(seq 14); do record 400 "$1" "$2"; done
    record 0 200 200
}

fifo=$work/panel
mkfifo "$fifo" || fail "cannot make the FIFO $fifo"
exec 3<>"$fifo"

ulimit -c 0
cd "$folder" || fail "cannot change into $folder"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
    "$sandbox" --touch "$fifo" -- "$qemu" -L "$sysroot" ./touchtargets >"$work/stdout" 2>"$work/stderr" &
program=$!
# Waits up to 60 s for standard output to hold a line starting with $1.
said() {
    local tries
    for tries in $(seq 600); do
        grep -q "^$1" "$work/stdout" && return 0
        kill -0 "$program" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# The raw readings that the utility maps onto the crosses, in their order,
# each once the one before is taken (a press within 50 ms of the last one's
# pen-up would go on with it, as a bounce), then a tap for the result screen.
n=0
for reading in "435 3638" "3704 3638" "3704 529" "435 529" "2075 2075"; do
    n=$((n + 1))
    # shellcheck disable=SC2086
    press $reading >&3
    said "target $n of 5 at" ||
        fail "the packaged touchtargets did not take the press on cross $n within 60 s; standard output: $(cat "$work/stdout") standard error: $(cat "$work/stderr")"
done
said "verdict: " || fail "the packaged touchtargets gave no verdict; standard error: $(cat "$work/stderr")"
{
    for r in 1 2 3; do record 400 2075 2075; done
    record 0 200 200
} >&3
wait "$program"
status=$?
[ $status -eq 0 ] && grep -qx "verdict: PASS" "$work/stdout" &&
    grep -q "^target 5 of 5 at (160, 120): raw (2075, 2075), shown at (160, 120), 0.0 px off$" "$work/stdout" ||
    fail "the packaged touchtargets, pressed on each cross of a healthy panel, should pass with status 0; it ended with status $status, standard output: $(cat "$work/stdout") standard error: $(cat "$work/stderr")"
echo "the device archive $(basename "$archive") holds a touchtargets that passes a healthy panel under qemu-arm"
