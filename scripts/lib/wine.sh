# Wine, its server and the X display, found and started in one place for the
# scripts and the script tests. Sourced by bash; it sets and defines:
#
#   $wine, $wineserver      wine64 and its server: from PATH, else where
#                           Debian's wine64 package puts them
#   now_microseconds        the time since the epoch in microseconds, in any
#                           locale
#   wait_until SECONDS COMMAND...
#                           runs COMMAND every 0.1 s until it succeeds (0) or
#                           SECONDS (whole) have passed (1); COMMAND runs
#                           inside this function, so a condition given to
#                           eval must not use positional parameters
#   process_gone PID        true when PID has ended (a zombie counts as ended)
#   stop_process PID [SECONDS]
#                           SIGTERM, then SIGKILL after SECONDS (default 5);
#                           waits for it to end by polling its pid, so it
#                           works for processes that are not this shell's
#                           children, and reaps those that are
#   wineserver_wait SECONDS  waits for $WINEPREFIX's server to end (1 when it
#                           did not within SECONDS)
#   wineserver_stop [SECONDS]
#                           ends everything $WINEPREFIX's server runs, and
#                           the server, waiting up to SECONDS (default 10)
#   xvfb_start [LOG]        starts Xvfb on a free display, exports DISPLAY
#                           and sets xvfb_pid; Xvfb's own messages go to LOG (else
#                           a temporary file) and are shown when it fails to
#                           start (then 1, with DISPLAY unchanged)
#   xvfb_stop               stops the Xvfb that xvfb_start started

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

# Microseconds since the epoch. Bash writes $EPOCHREALTIME with the
# locale's decimal mark (a comma under de_DE.UTF-8): only its digits count.
now_microseconds() {
    echo "${EPOCHREALTIME//[!0-9]/}"
}

wait_until() {
    local now deadline=$(($(now_microseconds) + $1 * 1000000))
    shift
    until "$@"; do
        now=$(now_microseconds)
        [ "$now" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

process_gone() {
    local stat
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
    stat=${stat##*) }
    [ "${stat%% *}" = Z ]
}

stop_process() {
    local pid=$1 seconds=${2:-5}
    kill "$pid" 2>/dev/null || true
    if ! wait_until "$seconds" process_gone "$pid"; then
        kill -KILL "$pid" 2>/dev/null || true
        wait_until 5 process_gone "$pid" || true
    fi
    wait "$pid" 2>/dev/null || true # reaps a child; at once (127) for any other
}

wineserver_wait() {
    timeout "$1" "$wineserver" -w 2>/dev/null
}

wineserver_stop() {
    "$wineserver" -k 2>/dev/null || true
    wineserver_wait "${1:-10}"
}

xvfb_pid= xvfb_log= xvfb_log_is_ours=
xvfb_start() {
    local display= fd status=0
    xvfb_log=${1:-} xvfb_log_is_ours=
    if [ -z "$xvfb_log" ]; then
        xvfb_log=$(mktemp) || return 1
        xvfb_log_is_ours=1
    fi
    # Xvfb writes its display number to a pipe once it listens, and that pipe
    # closes when it ends: no file to leave behind, whenever this shell ends.
    exec {fd}< <(exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>&1 </dev/null >"$xvfb_log" 2>&1)
    xvfb_pid=$!
    read -r -t 30 -u "$fd" display || status=$?
    exec {fd}<&-
    if [ -z "$display" ]; then
        if [ "$status" -gt 128 ]; then
            echo "Xvfb gave no display within 30 s; its messages:" >&2
        else
            echo "Xvfb did not start; its messages:" >&2
        fi
        sed 's/^/  /' "$xvfb_log" >&2
        stop_process "$xvfb_pid"
        xvfb_pid=
        [ -z "$xvfb_log_is_ours" ] || rm -f "$xvfb_log"
        return 1
    fi
    export DISPLAY=:$display
}

xvfb_stop() {
    [ -z "$xvfb_pid" ] || stop_process "$xvfb_pid"
    xvfb_pid=
    [ -z "$xvfb_log_is_ours" ] || rm -f "$xvfb_log"
    xvfb_log_is_ours=
    return 0
}
