#!/bin/bash
# Plays the real program under a private X server through rounds of many talks and a new game,
# and checks that each new game gives back what the long log before it held.
#
# usage: long_log.sh ROUNDS PRESSES
# After each round of PRESSES presses of T and then Enter, the process's resident memory must be
# within a few MB of what it was in the fresh game, so rounds cannot climb either. Under the
# sanitizers, whose allocator keeps freed memory in quarantine, the rounds run and the figures
# are only shown.

ROUNDS=${1:?usage: long_log.sh ROUNDS PRESSES}
PRESSES=${2:?usage: long_log.sh ROUNDS PRESSES}
CASE="$ROUNDS rounds of $PRESSES talks and a new game"
. "$(dirname "$0")/session.sh"

# Far above the few MB a new game keeps (the key events' own buffers), far below the 17 MB and
# more that each round kept while the old log's text and blocks stayed in the heap.
ALLOWED_KB=$((10 * 1024))

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$PROGRAM_PID/status"; }
log_box() { "$KODARASHI_PROBE" sum "$GAME" 8 256 489 129; }

install_program "$WORK/program"
start_x
start_program
wait_title
open_game
settled log_box >/dev/null || fail "the game window did not settle"
fresh=$(rss_kb)
echo "fresh game: $fresh kB"
talks=()
for ((i = 0; i < PRESSES; i++)); do talks+=(t); done
for ((round = 1; round <= ROUNDS; round++)); do
    for ((sent = 0; sent < PRESSES; sent += 2000)); do keys "${talks[@]:sent:2000}"; done
    settled log_box >/dev/null || fail "the log did not settle after round $round's talks"
    talked=$(rss_kb)
    keys Return
    settled log_box >/dev/null || fail "the log did not settle after round $round's new game"
    now=$(rss_kb)
    echo "round $round: $talked kB after the talks, $now kB after the new game"
    [ "$SLOW" = 1 ] && continue
    [ $((now - fresh)) -le $ALLOWED_KB ] ||
        fail "round $round's new game holds $(((now - fresh) / 1024)) MB more than the fresh game"
done
close_and_check "$GAME"
[ "$SLOW" = 1 ] && echo "the sanitizers' allocator keeps freed memory: figures shown, not checked"
echo "passed: $CASE"
