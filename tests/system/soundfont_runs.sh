#!/bin/bash
# Plays the real program with its soundfont spoilt, in a private mount namespace where the
# soundfont folder holds only the file the case puts there, and checks that it plays on silent,
# never blocks on the file and ends well.
#
# usage: soundfont_runs.sh CASE
#   fifo        the soundfont, good at the start, swapped for a named pipe while the title tune
#               plays; the click's world theme reads it
#   info-size   from the start, 24 bytes: a soundfont whose INFO list has a size of 0

CASE=${1:?usage: soundfont_runs.sh CASE}
. "$(dirname "$0")/session.sh"

SOUNDFONTS=/usr/share/sounds/sf2
SOUNDFONT=$SOUNDFONTS/TimGM6mb.sf2
[ "$(id -u)" -eq 0 ] || skip "hiding the soundfonts needs a private mount namespace, made as root"
unshare -m true 2>/dev/null || skip "unshare -m is not permitted here"
[ -f "$SOUNDFONT" ] || skip "$SOUNDFONT is not installed (Debian package timgm6mb-soundfont)"
command -v pactl >/dev/null || skip "pactl is not installed (Debian package pulseaudio-utils)"

# A thread of the program's waiting in open() for the pipe's other end.
blocked_on_pipe() {
    local task
    for task in /proc/"$PROGRAM_PID"/task/*; do
        case $(cat "$task/wchan" 2>/dev/null) in *fifo* | *partner*) return 0 ;; esac
    done
    return 1
}

# Waits until no stream of the program's is left: without a soundfont the sound output closes
# (the output is opened first, so a stream may show for a moment). Fails at once should the
# program block on a pipe in the soundfont's place.
await_no_stream() {
    local waited=0 limit=$(($(bound 10) * 10))
    while [ -n "$(streams)" ]; do
        if blocked_on_pipe; then fail "the sound worker blocks in opening the pipe in the soundfont's place"; fi
        [ $waited -ge $limit ] && fail "a sound stream stayed open $(bound 10) s after the soundfont went bad"
        sleep 0.1
        waited=$((waited + 1))
    done
}

install_program "$WORK/program"
mkdir "$WORK/sf2"
# The program sees $WORK/sf2 as the soundfont folder; the run changes it from outside.
WRAPPER=(unshare -m sh -c 'mount --bind "$0" '"$SOUNDFONTS"' && exec "$@"' "$WORK/sf2")
start_x
start_sound
case $CASE in
    fifo)
        cp "$SOUNDFONT" "$WORK/sf2/"
        start_program "${WRAPPER[@]}"
        wait_title
        await_stream
        rm "$WORK/sf2/TimGM6mb.sf2"
        mkfifo "$WORK/sf2/TimGM6mb.sf2"
        open_game
        keys 6 8 2 t Return
        await_no_stream
        keys 4 6
        close_and_check "$GAME"
        ;;
    info-size)
        printf 'RIFF\020\0\0\0sfbkLIST\0\0\0\0INFO' >"$WORK/sf2/TimGM6mb.sf2"
        start_program "${WRAPPER[@]}"
        wait_title
        sleep 1
        kill -0 "$PROGRAM_PID" 2>/dev/null || { await_end 1 "ended"; fail "the program ended with status $END_STATUS"; }
        open_game
        keys 6 8 2 t Return
        await_no_stream
        close_and_check "$GAME"
        ;;
    *) fail "no such case: $CASE" ;;
esac
echo "passed: $CASE"
