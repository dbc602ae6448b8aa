#!/bin/bash
# Plays the real program under a private X server and ends it from outside: another client
# destroys one of its windows, kills its connection, or the X server itself goes away.
#
# usage: outside_runs.sh CASE
#   CASE  what happens                                            it must end
#         destroyed.title  another client destroys the title window   as when closed: status 0, silent
#         destroyed.game   another client destroys the game window    as when closed: status 0, silent
#         killed.game      another client kills the game's connection one line of its own, status 1
#         lost.title       the X server goes away on the title        one line of its own, status 1
#         lost.game        the X server goes away mid-game            one line of its own, status 1
# The windows are destroyed while a tune sounds; the display is lost without a sound server,
# so these runs look at the display alone.

CASE_NAME=${1:?usage: outside_runs.sh CASE}
CASE="ended from outside: $CASE_NAME"
. "$(dirname "$0")/session.sh"

# Waits for the program to end and checks how: STATUS, and nothing printed or the one line.
check_end() {  # STATUS [LINE]
    local status
    await_end 10 "was still running $(bound 10) s later"
    status=$END_STATUS
    [ "$status" -eq "$1" ] || fail "the program ended with status $status, not $1"
    [ -s "$WORK/out" ] && fail "the program printed on its standard output"
    if [ -z "${2:-}" ]; then
        [ -s "$WORK/err" ] && fail "the program printed something"
    else
        [ "$(wc -l <"$WORK/err")" -eq 1 ] && grep -q "$2" "$WORK/err" ||
            fail "the program did not say in one line of its own that the display was lost"
    fi
}

lose_display() {
    kill "$XVFB_PID"
    { wait "$XVFB_PID"; } 2>/dev/null
    XVFB_PID=""
}

install_program "$WORK/program"
start_x
case $CASE_NAME in destroyed.*) start_sound ;; esac
start_program
wait_title
case $CASE_NAME in *.game) open_game && keys 6 8 2 t ;; esac
sleep 0.5
case $CASE_NAME in
    destroyed.title) xdotool windowclose "$TITLE" ;;
    destroyed.game) xdotool windowclose "$GAME" ;;
    killed.game) xdotool windowkill "$GAME" ;;
    lost.*) lose_display ;;
    *) fail "no such case: $CASE_NAME" ;;
esac
case $CASE_NAME in
    destroyed.*) check_end 0 ;;
    *) check_end 1 '^kodarashi: the connection to the display was lost' ;;
esac
echo "passed: $CASE"
