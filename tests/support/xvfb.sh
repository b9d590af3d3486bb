# The device's screen for bash scripts (sourced): starts xvfb-screen and
# waits, at most 10 s, for its display.
#
#   start_xvfb_screen WORK   sets xvfb_pid and xvfb_display (":N"); the
#                            server's messages go to WORK/xvfb.log. When it
#                            does not start, ends it, says why and exits 1.
start_xvfb_screen() {
    local work=$1 me
    me=$(basename "$0")
    "$(dirname "${BASH_SOURCE[0]}")/xvfb-screen" 9 9>"$work/xvfb.display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/xvfb.display" ] && break
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "$me: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
            exit 1
        fi
        sleep 0.1
    done
    [ -s "$work/xvfb.display" ] || {
        kill "$xvfb_pid" 2>/dev/null # -noreset: it would outlive the script
        echo "$me: Xvfb gave no display within 10 s: $(cat "$work/xvfb.log")" >&2
        exit 1
    }
    xvfb_display=:$(head -n 1 "$work/xvfb.display")
}
