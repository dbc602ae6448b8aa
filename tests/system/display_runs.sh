#!/bin/bash
# Starts the real program where its display cannot be opened, or where it needs none, and
# checks the start: one line of the game's own and status 1, or a game that runs.
#
# usage: display_runs.sh CASE
#   CASE  what the program finds                                     it must
#         none              no DISPLAY, no WAYLAND_DISPLAY           say there is no display
#         x.gone            DISPLAY naming a display with no server  say there is no display
#         x.silent          DISPLAY naming a socket that never answers   say so, in bounded time
#         x.option          a working DISPLAY, but -display naming one with no server: say so
#         x.platform        -platform xcb, and no DISPLAY            say there is no display
#         wayland.stale     WAYLAND_DISPLAY naming no socket, and no DISPLAY   say so
#         wayland.platform  -platform wayland, that stale WAYLAND_DISPLAY      say so
#         wayland.silent    WAYLAND_DISPLAY naming a socket that never answers say so, in bounded time
#         offscreen.option    -platform offscreen, and no display    run
#         offscreen.variable  QT_QPA_PLATFORM=offscreen, and no display   run

CASE_NAME=${1:?usage: display_runs.sh CASE}
CASE="start with $CASE_NAME"
. "$(dirname "$0")/session.sh"

: "${KODARASHI_SILENT:?}"
install_program "$WORK/program"
unset DISPLAY

# A socket that takes connections and never answers; SILENT_PID is its server.
silent_socket() {  # PATH
    "$KODARASHI_SILENT" "$1" >"$WORK/silent.out" 2>/dev/null &
    SILENT_PID=$!
    local waited=0
    until grep -q ready "$WORK/silent.out" 2>/dev/null; do
        kill -0 "$SILENT_PID" 2>/dev/null || return 1
        [ $waited -ge 100 ] && fail "the silent socket did not start within 10 s"
        sleep 0.1
        waited=$((waited + 1))
    done
}
SILENT_PID=""
trap '[ -n "$SILENT_PID" ] && kill "$SILENT_PID" 2>/dev/null; cleanup' EXIT

# An X display number that no server holds: high above those servers pick for themselves.
free_display() {
    local n
    for ((n = 4000 + RANDOM % 1000; ; n++)); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { echo "$n"; return; }
    done
}

ARGS=()
EXPECT=nodisplay
case $CASE_NAME in
    none) ;;
    x.gone) export DISPLAY=":$(free_display)" ;;
    x.silent)
        # On Linux the X library tries the display's abstract socket first: no file is made.
        for ((tries = 0; tries < 20; tries++)); do
            n=$(free_display)
            silent_socket "@/tmp/.X11-unix/X$n" && break
        done
        [ -n "$SILENT_PID" ] && kill -0 "$SILENT_PID" 2>/dev/null || fail "no silent X socket could be made"
        export DISPLAY=":$n"
        ;;
    x.option)
        start_x
        ARGS=(-display ":$(free_display)")
        ;;
    x.platform) ARGS=(-platform xcb) ;;
    wayland.stale) export WAYLAND_DISPLAY=wayland-9 ;;
    wayland.platform)
        export WAYLAND_DISPLAY=wayland-9
        ARGS=(-platform wayland)
        ;;
    wayland.silent)
        silent_socket "$WORK/wayland-silent" || fail "the silent socket did not start"
        export WAYLAND_DISPLAY="$WORK/wayland-silent"
        ;;
    offscreen.option)
        ARGS=(-platform offscreen)
        EXPECT=runs
        ;;
    offscreen.variable)
        export QT_QPA_PLATFORM=offscreen
        EXPECT=runs
        ;;
    *) fail "no such case: $CASE_NAME" ;;
esac

: >"$WORK/out"
: >"$WORK/err"
(cd "$WORK/cwd" && exec "$PROGRAM_DIR/kodarashi" "${ARGS[@]}") >"$WORK/out" 2>"$WORK/err" &
PROGRAM_PID=$!

if [ "$EXPECT" = runs ]; then
    # No window to look at: a game that starts is one still running, silent, a while later.
    sleep "$(bound 3)"
    kill -0 "$PROGRAM_PID" 2>/dev/null || { wait "$PROGRAM_PID"; fail "the program ended with status $? at its start"; }
    [ -s "$WORK/out" ] || [ -s "$WORK/err" ] && fail "the program printed something"
    echo "passed: $CASE: the game runs"
    exit 0
fi

# The program's own wait for a display that never answers is a few seconds; this is far more.
expect_refusal '^kodarashi: no display' "that there is no display"
echo "passed: $CASE: one line, status 1"
