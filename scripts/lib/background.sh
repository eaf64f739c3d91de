# A step that runs beside the caller's own work, such as the installed-package tests beside the
# suite: those mostly wait (for the disk that unpacks and removes their testbeds, for the mirror,
# for their program's windows) while the suite keeps the processors busy. One at a time.

# Starts the command in the background in a session of its own, with its output and messages
# written to the file $1. In a session of its own, so that stop_background ends every process it
# started: a script runs without job control, so the background process leads no process group,
# and setsid makes it the leader of the new one itself, with the same id.
start_background() {
    local log=$1
    shift
    setsid -- "$@" >"$log" 2>&1 </dev/null &
    BACKGROUND_PID=$!
    BACKGROUND_LOG=$log
}

# Waits for the command that start_background started, prints its output, and returns its status.
wait_for_background() {
    local status=0
    wait "$BACKGROUND_PID" || status=$?
    BACKGROUND_PID=
    cat "$BACKGROUND_LOG"
    return "$status"
}

# Ends the command that start_background started and every process in its session, if it still
# runs, and waits for it.
stop_background() {
    [ -n "${BACKGROUND_PID:-}" ] || return 0
    kill -TERM -- "-$BACKGROUND_PID" 2>/dev/null || true
    wait "$BACKGROUND_PID" 2>/dev/null || true
    BACKGROUND_PID=
}
