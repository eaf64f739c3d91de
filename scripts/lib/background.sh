# Steps that run beside the caller's own work, such as the installed-package tests beside the
# suite: those mostly wait (for the disk that unpacks and removes their testbeds, for the mirror,
# for their program's windows) while the suite keeps the processors busy. Several may run at
# once; each is known by its process id.

# The output file of each step that runs, by its process id.
BACKGROUND_LOGS=()

# Starts the command in the background in a session of its own, with its output and messages
# written to the file $1, and sets BACKGROUND_PID to its process id. In a session of its own, so
# that stop_background ends every process it started: a script runs without job control, so the
# background process leads no process group, and setsid makes it the leader of the new one
# itself, with the same id.
start_background() {
    local log=$1
    shift
    setsid -- "$@" >"$log" 2>&1 </dev/null &
    BACKGROUND_PID=$!
    BACKGROUND_LOGS[BACKGROUND_PID]=$log
}

# Waits for the step with the process id $1, prints its output, and returns its status.
wait_for_background() {
    local pid=$1 status=0
    wait "$pid" || status=$?
    cat "${BACKGROUND_LOGS[pid]}"
    unset "BACKGROUND_LOGS[pid]"
    return "$status"
}

# Ends every step that still runs and every process in its session, and waits for them.
stop_background() {
    local pid
    for pid in "${!BACKGROUND_LOGS[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    BACKGROUND_LOGS=()
}
