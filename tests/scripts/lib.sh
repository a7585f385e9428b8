# Helpers the script tests share; sourced, with $root set to the checkout.

# The live processes (status, pid, command) whose environment carries
# QUILLON_TEST_TAG=$1: everything a run given that tag started.
tagged_processes() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        { tr "\0" "\n" <"$environ"; } 2>/dev/null | grep -qx "QUILLON_TEST_TAG=$1" || continue
        pid=${environ#/proc/}
        pid=${pid%/environ}
        ps -o stat=,pid=,args= -p "$pid" 2>/dev/null
    done | awk '$1 !~ /^Z/'
}

# Starts a ridava-host.exe ($1) with the arguments that follow, its input a
# pipe whose write end this shell holds as fd 7 (closing it stops the host),
# its output in $tmp/host.out. Sets host_pid; returns 1 when it did not
# publish within 20 s.
start_host() {
    local program=$1
    shift
    rm -f "$tmp/host-input"
    mkfifo "$tmp/host-input"
    "$root/scripts/wine-run" "$program" "$@" <"$tmp/host-input" >"$tmp/host.out" 2>&1 &
    host_pid=$!
    exec 7>"$tmp/host-input"
    for _ in $(seq 200); do
        grep -q published "$tmp/host.out" && return 0
        sleep 0.1
    done
    return 1
}
