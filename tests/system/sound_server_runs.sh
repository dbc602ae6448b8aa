#!/bin/bash
# Plays the real program while its sound server or its display fails it, or its surroundings are
# odd, and checks that it ends when asked, finds its sound again, shows in the volume mixer as a
# stream of its own and prints nothing.
#
# usage: sound_server_runs.sh CASE
#   frozen-title    the sound server frozen (SIGSTOP) while the title tune plays, then the close
#   frozen-world    the same in the game window, while the world theme plays
#   frozen-start    the server frozen before the program starts, then the title window's close
#   restarted       the server killed and started again while the world theme plays: the
#                   victory tune reaches the new one
#   restarted-sounding  the same, with no key pressed after: the world theme goes on, on the new one
#   mixer           the stream's name, icon and id; a mute of music players and the game's own
#                   mute are remembered apart
#   mixer-empty-override  the same name, icon and id with PULSE_PROP_OVERRIDE set but empty
#   display-killed  the game's display connection cut from outside while a tune plays
#   display-gone    the X server killed while a tune plays
#   display-killed-wm, display-gone-wm  the same under a window manager
#   home-file       HOME a regular file
#   file-size-limit no file may grow (ulimit -f 0): the game plays, with its sound
#   close-fade      the game window closed while the world theme sounds: the sound fades out
#   address-limit   an address-space limit (330 MB) that leaves the sound server's client no room for
#                   its shared memory: the game window plays, silent
#   address-floor, descriptor-floor  the same at the least address space and the fewest
#                   descriptors the game starts with
#   descriptor-under-floor  one descriptor fewer: refused in one line
# The two display cases end the program without a close; it must end in time, by itself, with
# no sanitizer report. They run three times, as the sanitizer may miss a fault in one run.

CASE=${1:?usage: sound_server_runs.sh CASE}
. "$(dirname "$0")/session.sh"

command -v pactl >/dev/null || skip "pactl is not installed (Debian package pulseaudio-utils)"

freeze_sound() { kill -STOP "$PULSE_PID"; }

# The program's end without a close: by itself, in time, and with no memory fault found.
await_own_end() {
    local status
    await_end 10 "had not ended $(bound 10) s after losing its display"
    status=$END_STATUS
    [ "$status" -lt 128 ] || fail "the program was ended by signal $((status - 128))"
    if grep -qE 'Sanitizer|runtime error:' "$WORK/err"; then fail "a memory or undefined-behaviour fault"; fi
}

# A music player of another program, playing silence; sets PLAYER_PID and PLAYER_STREAM.
start_music_player() {
    pacat --playback --property=media.role=music --property=application.name=player --raw </dev/zero &
    PLAYER_PID=$!
    local waited=0
    PLAYER_STREAM=""
    while [ -z "$PLAYER_STREAM" ]; do
        [ $waited -ge 100 ] && fail "the music player's stream did not start"
        sleep 0.1
        waited=$((waited + 1))
        PLAYER_STREAM=$(pactl list sink-inputs 2>/dev/null |
            awk '/^Sink Input #/ { id = substr($3, 2) } /application.name = "player"/ { print id; exit }')
    done
}
stop_music_player() {
    kill "$PLAYER_PID"
    wait "$PLAYER_PID" 2>/dev/null
}
muted() { pactl list sink-inputs 2>/dev/null | awk -v id="$1" '/^Sink Input #/ { on = substr($3, 2) == id } on && /Mute:/ { print $2; exit }'; }
game_stream() {
    pactl list sink-inputs 2>/dev/null |
        awk -v pid="$PROGRAM_PID" '/^Sink Input #/ { id = substr($3, 2) } index($0, "application.process.id = \"" pid "\"") { print id; exit }'
}

install_program "$WORK/program"
start_x
case $CASE in
    frozen-title)
        start_sound
        start_program
        wait_title
        await_stream
        freeze_sound
        close_and_check "$TITLE"
        ;;
    frozen-world)
        start_sound
        start_program
        wait_title
        open_game
        keys 6 8 2 t Return
        await_stream
        freeze_sound
        close_and_check "$GAME"
        ;;
    frozen-start)
        start_sound
        freeze_sound
        start_program
        wait_title
        sleep 2  # the sound layer has begun, and waits for the server
        close_and_check "$TITLE"
        ;;
    restarted | restarted-sounding)
        start_sound
        start_program
        wait_title
        open_game
        await_stream
        kill -KILL "$PULSE_PID"
        wait "$PULSE_PID" 2>/dev/null
        start_sound
        [ "$CASE" = restarted ] && walk_to_victory
        await_stream
        close_and_check "$GAME"
        ;;
    mixer)
        # Each mute is set on one side and looked for on the other: music players first, then
        # the game, whose own mute must come back when it starts again.
        start_sound module-stream-restore
        start_music_player
        pactl set-sink-input-mute "$PLAYER_STREAM" 1
        stop_music_player
        start_program
        wait_title
        await_stream
        stream=$(game_stream)
        [ -n "$stream" ] || fail "the sound server names no stream of the program's"
        properties=$(pactl list sink-inputs)
        for property in 'application.name = "Kodarashi"' 'application.icon_name = "kodarashi"' \
            'application.id = "org.kodarashi.Kodarashi"'; do
            grep -qF "$property" <<<"$properties" || { echo "$properties"; fail "the stream lacks $property"; }
        done
        [ "$(muted "$stream")" = no ] || fail "the mute of a music player silenced the game"
        pactl set-sink-input-mute "$stream" 1
        start_music_player
        pactl set-sink-input-mute "$PLAYER_STREAM" 0
        stop_music_player
        close_and_check "$TITLE"
        start_program
        wait_title
        await_stream
        [ "$(muted "$(game_stream)")" = yes ] || fail "the game's own mute was lost to a music player's"
        close_and_check "$TITLE"
        ;;
    mixer-empty-override)
        # An empty setting says nothing; kept as the user's choice, the mixer showed no id.
        start_sound
        export PULSE_PROP_OVERRIDE=
        start_program
        wait_title
        await_stream
        properties=$(pactl list sink-inputs)
        for property in 'application.name = "Kodarashi"' 'application.id = "org.kodarashi.Kodarashi"'; do
            grep -qF "$property" <<<"$properties" || { echo "$properties"; fail "the stream lacks $property"; }
        done
        close_and_check "$TITLE"
        ;;
    display-killed | display-gone | display-killed-wm | display-gone-wm)
        start_sound
        for round in 1 2 3; do
            CASE="$1, round $round"
            if [ -z "$XVFB_PID" ]; then
                kill "$BUS_PID" && wait "$BUS_PID" 2>/dev/null
                rm -f "$WORK/bus" "$WORK/display"
                start_x
            fi
            if [ "${1%-wm}" != "$1" ] && ! kill -0 "$WM_PID" 2>/dev/null; then start_wm; fi
            start_program
            wait_title
            open_game
            keys 6 8 2 t Return
            await_stream
            if [ "${1%-wm}" = display-killed ]; then
                xdotool windowkill "$GAME"
            else
                kill "$XVFB_PID"
                wait "$XVFB_PID" 2>/dev/null
                XVFB_PID=""
            fi
            await_own_end
            [ "$(cat "$WORK/err")" = "kodarashi: the connection to the display was lost; the game has ended" ] ||
                fail "the program did not say, in its one line alone, that the display was lost"
        done
        ;;
    home-file)
        start_sound
        echo "not a folder" >"$WORK/home-file"
        HOME="$WORK/home-file" start_program
        wait_title
        await_stream
        close_and_check "$TITLE"
        ;;
    address-limit | address-floor | descriptor-floor)
        # At the floors the game refuses under, and at a limit between them and what the game
        # needs with its sound: the game window plays (silent where the sound server's shared
        # memory finds no room), its countdown runs, and it closes. The toolkit's painting threads
        # once could not start there, and the game window froze for good.
        case $CASE in
            address-limit) limit="-v 330000" ;;
            address-floor) limit="-v 122880" ;;  # kLeastAddressSpace
            descriptor-floor) limit="-n 24" ;;   # kFewestDescriptors
        esac
        # The sanitizers reserve terabytes of address space for themselves.
        [ "$SLOW" = 1 ] && [ "${limit#-v}" != "$limit" ] && skip "an address-space limit leaves no room for the sanitizers"
        start_sound
        # Only the standard streams open, as a launcher leaves them: descriptors the test's own
        # runner leaked would count against the limit.
        start_program bash -c "for fd in /proc/\$\$/fd/*; do n=\${fd##*/}; [ \"\$n\" -gt 2 ] && eval \"exec \$n>&-\"; done 2>/dev/null
            ulimit $limit && exec \"\$0\" \"\$@\""
        wait_title
        open_game
        keys 6 8 2 t 6 4
        # The countdown moves on within a few seconds, however busy the machine: a window frozen
        # for good never does. A window that cannot be read says so, not that it froze.
        before=$(seconds_left) || fail "the game window could not be read under ulimit $limit"
        waited=0
        while :; do
            sleep 0.25
            waited=$((waited + 1))
            now=$(seconds_left) || fail "the game window could not be read under ulimit $limit"
            [ "$now" != "$before" ] && break
            [ $waited -ge $(($(bound 5) * 4)) ] && fail "the game window froze under ulimit $limit"
        done
        close_and_check "$GAME"
        ;;
    descriptor-under-floor)
        start_program bash -c 'ulimit -n 23 && exec "$0" "$@"'
        expect_refusal 'ulimit -n 23' "that 23 file descriptors are too few"
        ;;
    file-size-limit)
        # The sound client sizes a shared-memory file for its stream; under `ulimit -f 0` that once
        # ended the game with SIGXFSZ. It plays through the socket instead.
        start_sound
        start_program bash -c 'ulimit -f 0 && exec "$0" "$@"'
        wait_title
        await_stream
        open_game
        await_stream
        close_and_check "$GAME"
        ;;
    close-fade)
        # What reaches the speakers as the game window closes with the world theme sounding: the
        # tune fades out over the stop's fade, where the stream once dropped from its level to
        # nothing at one sample (a click).
        command -v parec >/dev/null || skip "parec is not installed (Debian package pulseaudio-utils)"
        start_sound
        start_program
        wait_title
        open_game
        await_stream
        parec --latency-msec=20 -d null.monitor --format=s16le --rate=44100 --channels=2 --raw >"$WORK/heard.raw" 2>/dev/null &
        RECORDER=$!
        sleep 2
        close_and_check "$GAME"
        sleep 0.5
        kill -INT "$RECORDER"
        wait "$RECORDER" 2>/dev/null
        # The left channel's level in 5 ms windows before its last sound: the last window must be
        # a small part of the level 50 to 100 ms before it.
        verdict=$(od -An -v -t d2 -w4 "$WORK/heard.raw" | awk '
            { left[NR] = $1; if ($1 != 0) last = NR }
            function level(from, to,   i, sum) { for (i = from; i <= to; i++) sum += left[i] * left[i]; return sqrt(sum / (to - from + 1)) }
            END {
                w = 220
                if (last < 30 * w) { print "too little sound: " last " frames"; exit }
                before = 0
                for (k = 10; k < 20; k++) { l = level(last - (k + 1) * w + 1, last - k * w); if (l > before) before = l }
                end = level(last - w + 1, last)
                if (before < 30) print "the tune was not heard before the close (" before ")"
                else if (end > 0.35 * before) printf "cut off: %.0f in the last 5 ms against %.0f before\n", end, before
                else print "faded"
            }')
        [ "$verdict" = faded ] || fail "the sound at the close: $verdict"
        ;;
    *) fail "no such case: $CASE" ;;
esac
echo "passed: $CASE"
