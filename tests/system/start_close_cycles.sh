#!/bin/bash
# Starts the real program and closes its title window, again and again: every start must
# show the title, and every close must end the program in time, silently, with status 0.
#
# usage: start_close_cycles.sh COUNT
# Every fourth start has a sound server to play into, so the close also meets the sound
# layer starting up or a sounding title tune. Those closes take longer: the program ends
# only once the sound layer has loaded its soundfont, over a second after the start.

COUNT=${1:?usage: start_close_cycles.sh COUNT}
CASE="start and close cycles"
. "$(dirname "$0")/session.sh"

install_program "$WORK/program"
start_x
start_sound
SERVER=$PULSE_SERVER
for ((cycle = 1; cycle <= COUNT; cycle++)); do
    CASE="start and close cycle $cycle of $COUNT"
    if ((cycle % 4 == 1)); then export PULSE_SERVER=$SERVER; else unset PULSE_SERVER; fi
    start_program
    wait_title
    close_and_check "$TITLE"
done
echo "passed: $COUNT start and close cycles"
