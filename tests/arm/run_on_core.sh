#!/bin/bash
# run_on_core.sh: starts the ARM build of the utility under qemu-arm with a
# given emulated core and checks how it ends.
#
#   run_on_core.sh QEMU SYSROOT CPU SANDBOX UTILITY runs|illegal-instruction
#
# "runs": the utility gets through SDL, its screen (SDL's dummy driver) and
# the font, and then stops at the missing touch device with its message and
# status 1: everything up to the panel works on that core.
# "illegal-instruction": the process dies with SIGILL. Debian's armel
# packages are built for ARMv5TE; an ARMv4T core such as the ti925t cannot run
# them (it dies in the dynamic loader, before the utility's first line).
set -uo pipefail
[ $# -eq 6 ] || { echo "usage: $0 QEMU SYSROOT CPU SANDBOX UTILITY runs|illegal-instruction" >&2; exit 2; }
qemu=$1 sysroot=$2 cpu=$3 sandbox=$4 utility=$5 expect=$6

ulimit -c 0 # qemu would leave a core file of the guest behind
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
cd "$(dirname "$utility")" # where arial.ttf is
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 \
    "$sandbox" -- "$qemu" -L "$sysroot" -cpu "$cpu" "$utility" >"$out" 2>"$err"
status=$?
report() {
    echo "$1" >&2
    echo "  exit status $status; standard output: $(cat "$out")" >&2
    echo "  standard error: $(cat "$err")" >&2
    exit 1
}
[ $status -ne 124 ] || report "the utility under qemu-arm -cpu $cpu did not end within 60 s"
case "$expect" in
runs)
    [ $status -eq 1 ] && [ "$(cat "$out")" = "coudln't open /dev/touchscreen/wm97xxx" ] ||
        report "under qemu-arm -cpu $cpu the utility should start and stop at the missing touch device (message on standard output, status 1)"
    echo "qemu-arm -cpu $cpu: the utility ran up to the missing touch device, as expected"
    ;;
illegal-instruction)
    [ $status -eq 132 ] && grep -q "Illegal instruction" "$err" ||
        report "under qemu-arm -cpu $cpu, an ARMv4T core, the Debian armel build should die with an illegal instruction, since Debian's armel needs ARMv5TE; if it no longer does, correct what docs/arm.md says"
    echo "qemu-arm -cpu $cpu: died with an illegal instruction, as expected: Debian armel needs ARMv5TE or later"
    ;;
*) echo "$0: expectation must be runs or illegal-instruction, not $expect" >&2; exit 2 ;;
esac
