# Helpers the script tests share; sourced, with $root set to the checkout.
# Also gives them scripts/lib/wine.sh ($wine, $wineserver, wait_until,
# process_gone, xvfb_start...).
. "$root/scripts/lib/wine.sh"

# The live processes (status, pid, command) whose environment carries
# QUILLON_TEST_TAG=$1: everything a run given that tag started.
tagged_processes() {
    local environ pids=()
    for environ in $(grep -lxzF "QUILLON_TEST_TAG=$1" /proc/[0-9]*/environ 2>/dev/null); do
        environ=${environ#/proc/}
        pids+=("${environ%/environ}")
    done
    [ ${#pids[@]} -eq 0 ] || ps -o stat=,pid=,args= -p "$(IFS=,; echo "${pids[*]}")" 2>/dev/null | awk '$1 !~ /^Z/'
}

# Starts a ridava-host.exe ($1) with the arguments that follow, its input a
# pipe whose write end this shell holds as fd 7 (closing it stops the host),
# its output in $tmp/host.out. Sets host_pid; returns 1 when it ended or did
# not publish within 30 s.
start_host() {
    local program=$1
    shift
    rm -f "$tmp/host-input"
    mkfifo "$tmp/host-input"
    "$root/scripts/wine-run" "$program" "$@" <"$tmp/host-input" >"$tmp/host.out" 2>&1 &
    host_pid=$!
    exec 7>"$tmp/host-input"
    wait_until 30 eval 'grep -q published "$tmp/host.out" || process_gone "$host_pid"'
    grep -q published "$tmp/host.out"
}

# Waits up to $1 seconds for this shell's child $2 to end, and returns its
# exit code; one that outlives the deadline is killed, and gives 124.
ended_within() {
    local status=0
    if ! wait_until "$1" process_gone "$2"; then
        kill -KILL "$2" 2>/dev/null
        wait "$2" 2>/dev/null
        return 124
    fi
    wait "$2" || status=$?
    return "$status"
}

# Waits up to $1 seconds until no process tagged $2 is left; prints those
# still running and returns 1 when some are.
wait_until_untagged() {
    local untagged_tag=$2 # a name of its own: the condition runs inside wait_until
    wait_until "$1" eval '[ -z "$(tagged_processes "$untagged_tag")" ]' || {
        tagged_processes "$untagged_tag"
        return 1
    }
}

# The Wine session a test runs in: scripts/test's when there is one, else one
# of its own (an Xvfb unless a display is set, and the prefix's server),
# which session_leave ends again. Returns 1 when it cannot be had.
own_session=
session_join() {
    [ -z "${QUILLON_WINE_SESSION:-}" ] || return 0
    own_session=1
    export QUILLON_WINE_SESSION=1
    [ -n "${DISPLAY:-}" ] || xvfb_start || return 1
    "$root/scripts/wine-prefix"
}
session_leave() {
    [ -z "$own_session" ] || wineserver_stop
    xvfb_stop
}

# A locale whose decimal mark is a comma, in which bash writes
# $EPOCHREALTIME as 1797139518,129190: made with localedef when the system
# lacks it. Sets comma_locale; returns 1 (with a message) when it cannot.
comma_locale=de_DE.UTF-8
comma_locale_ready() {
    local sudo= mark
    if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
        [ "$(id -u)" -eq 0 ] || sudo="sudo -n"
        $sudo localedef -i de_DE -f UTF-8 "$comma_locale" || {
            echo "cannot make the locale $comma_locale with localedef"
            return 1
        }
    fi
    mark=$(LC_ALL=$comma_locale bash -c 'echo "$EPOCHREALTIME"')
    case $mark in
    *,*) ;;
    *) echo "bash writes the time as $mark under $comma_locale, without a comma" && return 1 ;;
    esac
}
