#!/bin/sh
# Starts touchtargets, the guided touch test, from its own folder: it opens
# ./arial.ttf in its working directory, and launchers start programs from
# anywhere. Options (--targets 9, --json ...) are passed on; the files that
# --output FILE and --calibration FORMAT=FILE name are the caller's, so a
# relative name is taken from the folder it was started in, not the
# program's (- is standard output, and stays).
caller=$(pwd)
in_caller() {
    case $1 in
    /* | - | '') printf '%s' "$1" ;;
    *) printf '%s/%s' "$caller" "$1" ;;
    esac
}
# FORMAT=FILE with FILE from the caller's folder; FORMAT alone as it is.
calibration_in_caller() {
    case $1 in
    *=*) printf '%s=%s' "${1%%=*}" "$(in_caller "${1#*=}")" ;;
    *) printf '%s' "$1" ;;
    esac
}
# Each word is taken off the front and put back at the end, changed or not:
# the list is read once, as it was given.
value_of=
for word; do
    shift
    case $value_of in
    output) word=$(in_caller "$word") value_of= ;;
    calibration) word=$(calibration_in_caller "$word") value_of= ;;
    *)
        case $word in
        --output) value_of=output ;;
        --calibration) value_of=calibration ;;
        --output=*) word=--output=$(in_caller "${word#--output=}") ;;
        --calibration=*) word=--calibration=$(calibration_in_caller "${word#--calibration=}") ;;
        esac
        ;;
    esac
    set -- "$@" "$word"
done
cd "$(dirname "$0")" || exit 1
exec ./touchtargets "$@"
