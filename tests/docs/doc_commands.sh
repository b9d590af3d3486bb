#!/bin/bash
# doc_commands.sh: every command line printed in README.md and docs/*.md
# (the lines indented by four spaces) is either run here, from a scratch
# folder that looks like a fresh clone with its build (build/ and data/, with
# /tmp/ standing for the scratch folder), and must end with status 0; or it
# is one of the kinds listed below with the reason it is not run here. A
# command line of a kind not listed fails the test, so that a new example
# is run or given its reason.
#
#   doc_commands.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR" >&2; exit 2; }
source=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/doc-commands-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Not run here, by the start of the line, and why.
not_here=(
    "./touchpanel |on the device, from its archive"
    "./run-touchtest.sh|on the device, from its archive"
    "./run-touchtargets.sh|on the device, from its archive"
    "build/touchpanel check run.tps|a run kept by touchtargets on the device: tests/targets/touchtargets_test.cpp"
    "build/touchpanel dump run.tps|a run kept by touchtargets on the device: tests/targets/touchtargets_test.cpp"
    "build/touchpanel plot run.tps|a run kept by touchtargets on the device: tests/targets/touchtargets_test.cpp"
    "cat /dev/touchscreen|on the device: its panel's node"
    "scripts/test|the suite's own entry point (and test-arm, test-sanitize: CI runs them)"
    "scripts/demo|opens windows or runs for seconds: tests/touchpanel/demo_test.cpp runs it"
    "scripts/bench|a benchmark of minutes, not part of the suite (docs/benchmark.md)"
    "scripts/fuzz|runs for as long as it is given; the suite replays its kept inputs"
    "scripts/soak|runs for as long as it is given; scripts/test-sanitize runs it for 30 s"
    "scripts/install-deps|installs packages as root"
    "scripts/make-armel-sysroot|downloads Debian's armel packages: scripts/test-arm"
    "sudo |installs packages as root"
    "export PATH=|a setting for the user's shell (docs/install.md), not a command"
    "cmake |builds or installs the tree: scripts/build, tests/install/desk_install.sh"
    "(cd build && cpack|makes the package: tests/install/desk_install.sh"
    "cpack|makes the device archive: scripts/test-arm"
    "cd build|the sandbox and the utility with a panel window: tests/touchpanel/panel_window_test.cpp"
    "cd build-|a cross build's folder: scripts/test-arm"
    "./touchtest-sandbox|the sandbox of a cross build: scripts/test-arm"
    "touchpanel COMMAND|a synopsis, not a command"
    "build/touchpanel window|opens a window: tests/touchpanel/panel_window_test.cpp"
    "ssh device|on the device, through ssh"
    "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy qemu-arm|the cross build under qemu-arm: scripts/test-arm"
    "TOUCHTEST_BINARY=|the cross build's end-to-end tests: scripts/test-arm"
    "TOUCHTEST_HOST_BUILD=|the cross build's end-to-end tests: scripts/test-arm"
    "build/touchpanel write --make-fifo --loop|plays until it is stopped: tests/touchpanel/writer_test.cpp"
    "What it means|a line of output"
    "touchpanel devices|this machine's touch devices: tests/evdev/emulated-panels runs it on emulated ones"
    "touchpanel watch /dev/input/|an evdev panel's node: tests/evdev/emulated-panels"
    "touchpanel record --grab /dev/input/|an evdev panel's node: tests/evdev/emulated-panels"
    "touchpanel check --seconds 20 /dev/input/|an evdev panel's node: tests/evdev/emulated-panels"
    "./touchtargets --device|an evdev panel's node: tests/evdev/emulated-panels"
    "SUBSYSTEM==|a udev rule, not a command"
    "touchpanel stats [|a synopsis, not a command"
    "touchpanel watch [|a synopsis, not a command"
    "touchpanel plot [|a synopsis, not a command"
    "touchpanel check [|a synopsis, not a command"
    "touchpanel compare [|a synopsis, not a command"
    "data/recording.tps: |a line of output"
    "struct |code"
    "const |code"
    "class |code"
    "TEST_P(|code"
    "INSTANTIATE_TEST_SUITE_P(|code"
    "{|code"
    "}|code"
)

mkdir "$work/clone"
ln -s "$source/data" "$work/clone/data"
ln -s "$build" "$work/clone/build"
ln -s "$source/tests" "$work/clone/tests"
ran=0 failed=0
while IFS=: read -r file number line; do
    command=${line#    }
    command=${command%%  #*}
    case "$command" in '' | '#'* | ' '* | '|'* | '-'* | '['* | '`'*) continue ;; esac
    reason=""
    for entry in "${not_here[@]}"; do
        [ "${command#"${entry%%|*}"}" != "$command" ] && { reason=${entry#*|}; break; }
    done
    [ -n "$reason" ] && continue
    case "$command" in
    build/touchpanel\ * | touchpanel\ *) ;;
    *)
        echo "doc_commands: $file:$number: '$command' is neither run here nor listed with a reason" >&2
        failed=$((failed + 1))
        continue
        ;;
    esac
    # Each command in a scratch copy of its own, so that one's output files
    # do not refuse the next's.
    run=$(mktemp -d "$work/run-XXXXXX")
    cp -P "$work/clone/data" "$work/clone/build" "$work/clone/tests" "$run/"
    written=${command//\/tmp\//$run\/}
    written=${written/#touchpanel /build/touchpanel }
    written=${written//| touchpanel /| build/touchpanel }
    if (cd "$run" && timeout 60 bash -c "$written" </dev/null >"$run/.out" 2>"$run/.err"); then
        ran=$((ran + 1))
    else
        echo "doc_commands: $file:$number: '$command' failed: $(head -3 "$run/.err")" >&2
        failed=$((failed + 1))
    fi
done < <(cd "$source" && awk '
    FNR == 1 { fenced = 0 }
    /^```/ { fenced = !fenced; next }   # a fenced block is code or a drawing
    !fenced && /^    [^ ]/ && !/^    \|/ { print FILENAME ":" FNR ":" $0 }' README.md docs/*.md)
echo "doc_commands: $ran command lines ran, $failed failed"
[ "$failed" -eq 0 ] && [ "$ran" -gt 0 ]
