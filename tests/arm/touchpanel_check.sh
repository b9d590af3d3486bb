#!/bin/bash
# touchpanel_check.sh: the panel tool of the device archive, unpacked as on
# the device and run under qemu-arm: it needs no library beyond the C and C++
# ones; a recording it makes from a FIFO (timed and plain) reads back on the
# host byte for byte; its watch shows what the host's does; and stats --json
# gives the same object on both sides.
#
#   touchpanel_check.sh CPACK_CONFIG QEMU SYSROOT HOST_TOUCHPANEL RECORDING
set -uo pipefail
# shellcheck source=device_archive.sh
source "$(dirname "${BASH_SOURCE[0]}")/device_archive.sh"
[ $# -eq 5 ] || { echo "usage: $0 CPACK_CONFIG QEMU SYSROOT HOST_TOUCHPANEL RECORDING" >&2; exit 2; }
config=$1 qemu=$2 sysroot=$3 host=$4 recording=$5

work=$(mktemp -d)
background=""
cleanup() {
    [ -z "$background" ] || kill "$background" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
unpack_device_archive "$config" "$work"
tool=$work/device/touchtest/touchpanel
[ -x "$tool" ] || fail "the device archive has no executable touchtest/touchpanel"
ulimit -c 0

# Built without X11, SDL and libpng: the device may lack them. The C
# library's own loader may be named too: armel's glibc keeps the stack
# protector's guard in it (a static libyaml refers to that), and it is the
# program's interpreter on every device anyway.
for library in $(readelf -d "$tool" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    case "$library" in
    libc.so.* | libm.so.* | libstdc++.so.* | libgcc_s.so.* | ld-linux.so.* | ld-linux-*.so.*) ;;
    *) fail "the device's touchpanel needs $library; it should need only the C and C++ libraries" ;;
    esac
done

# The device's touchpanel, as a command (no function: the readers run in the
# background and their pid must be the program's own).
arm=("$qemu" -L "$sysroot" "$tool")

fifo=$work/panel
mkfifo "$fifo" || fail "cannot make the FIFO $fifo"

# wait_for_reader PID: until process PID has the FIFO open (at most 30 s), so
# that what is played arrives while it reads.
wait_for_reader() {
    local tries=0 fd
    while [ $tries -lt 3000 ]; do
        for fd in /proc/"$1"/fd/*; do
            [ "$(readlink "$fd" 2>/dev/null)" = "$fifo" ] && return 0
        done
        kill -0 "$1" 2>/dev/null || fail "the reader (pid $1) ended before it opened $fifo"
        sleep 0.01
        tries=$((tries + 1))
    done
    fail "waited 30 s for pid $1 to open $fifo"
}

# wait_to_end PID WHAT: its exit status, within 60 s.
wait_to_end() {
    local tries=0
    while kill -0 "$1" 2>/dev/null && [ $tries -lt 600 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -0 "$1" 2>/dev/null && fail "$2 did not end within 60 s of the end of its input"
    wait "$1"
}

# read_while_played WHAT COMMAND...: runs COMMAND as the FIFO's reader while
# the host's touchpanel plays the recording into it, 8 times as fast.
read_while_played() {
    local what=$1 status
    shift
    "$@" >"$work/stdout" 2>"$work/stderr" &
    background=$!
    wait_for_reader $background
    "$host" play --speed 8 "$fifo" "$recording" || fail "the host's touchpanel play failed"
    wait_to_end $background "$what"
    status=$?
    background=""
    [ $status -eq 0 ] || fail "$what ended with status $status: $(cat "$work/stderr")"
}

# The records alone, as the host reads them: "pressure x y pad" a line.
records_of() {
    "$host" dump "$1" | awk '!/^#/ { print $2, $3, $4, $5 }'
}

read_while_played "touchpanel record --plain on ARM" "${arm[@]}" record --plain "$fifo" "$work/arm.raw"
read_while_played "touchpanel record --plain on the host" "$host" record --plain "$fifo" "$work/host.raw"
cmp -s "$work/arm.raw" "$work/host.raw" ||
    fail "the plain recording made on ARM differs from the host's of the same records: $(cmp "$work/arm.raw" "$work/host.raw")"

read_while_played "touchpanel record on ARM" "${arm[@]}" record "$fifo" "$work/arm.tps"
[ "$(head -c 16 "$work/arm.tps")" = "touchpanel-ses1" ] ||
    fail "the timed recording made on ARM does not start with the timed header"
records_of "$recording" >"$work/played.txt"
records_of "$work/arm.tps" >"$work/recorded.txt"
[ -s "$work/played.txt" ] || fail "the host's dump of $recording shows no records"
cmp -s "$work/played.txt" "$work/recorded.txt" ||
    fail "the timed recording made on ARM does not read back on the host as the records played: $(diff "$work/played.txt" "$work/recorded.txt" | head -5)"

for file in "$work/arm.tps" "$recording"; do
    "${arm[@]}" stats --json "$file" >"$work/arm.json" 2>"$work/stderr" ||
        fail "touchpanel stats --json $file failed on ARM: $(cat "$work/stderr")"
    "$host" stats --json "$file" >"$work/host.json" || fail "touchpanel stats --json $file failed on the host"
    cmp -s "$work/arm.json" "$work/host.json" ||
        fail "stats --json $file differs between ARM and the host: $(diff "$work/arm.json" "$work/host.json" | head -6)"
done

# watch on the device shows what the host's shows for the same records (but
# the times, which are the moments of arrival).
# It reads to the end: play waits until its FIFO is drained, and a reader
# that left early would make it report the records nobody read.
read_while_played "touchpanel watch on ARM" "${arm[@]}" watch "$fifo"
# Each line starts with the record's index and time (16 columns): the times
# on the device are the moments of arrival, so they are left out.
cut -c17- "$work/stdout" >"$work/arm-watch.txt"
"$host" watch "$recording" | cut -c17- >"$work/host-watch.txt"
records=$(records_of "$recording" | wc -l)
[ "$(grep -c 'X:\|not pressed' "$work/arm-watch.txt")" -ge "$records" ] ||
    fail "touchpanel watch on ARM showed $(grep -c 'X:\|not pressed' "$work/arm-watch.txt") of $records records"
cmp -s "$work/arm-watch.txt" "$work/host-watch.txt" ||
    fail "watch on ARM shows other records than on the host: $(diff "$work/arm-watch.txt" "$work/host-watch.txt" | head -4)"

# The desktop commands are not there, and it says so.
"${arm[@]}" plot "$recording" "$work/p.png" >"$work/stdout" 2>"$work/stderr"
status=$?
[ $status -eq 1 ] && grep -q "no plot command" "$work/stderr" && [ ! -e "$work/p.png" ] ||
    fail "touchpanel plot on the device should fail with status 1 and say it is not there; status $status: $(cat "$work/stderr")"

echo "the device's touchpanel records, watches and reports under qemu-arm as the host's does"
