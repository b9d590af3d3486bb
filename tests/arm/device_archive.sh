# shellcheck shell=bash
# device_archive.sh: what the checks of the device archive share; they
# source it.
#
# fail MESSAGE...: says it on standard error and ends the check (status 1).
# unpack_device_archive CPACK_CONFIG WORK: makes the device archive with
#   cpack in WORK/out and unpacks it into WORK/device, as a user would on the
#   device; sets `archive` to the archive it made.

fail() {
    echo "$*" >&2
    exit 1
}

unpack_device_archive() {
    local config=$1 work=$2 archives
    cpack -G TGZ --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 ||
        fail "cpack failed to make the device archive: $(cat "$work/cpack.log")"
    archives=("$work"/out/touchtest-*.tar.gz)
    [ -f "${archives[0]}" ] || fail "cpack made no touchtest-*.tar.gz in $work/out: $(ls "$work/out")"
    mkdir "$work/device" || fail "cannot make $work/device to unpack the device archive into"
    tar -xzf "${archives[0]}" -C "$work/device" || fail "cannot unpack ${archives[0]}"
    archive=${archives[0]}
}
