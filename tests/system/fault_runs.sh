#!/bin/bash
# Plays the real program under a private X server in one surrounding or with one of its tunes
# spoilt, closes it at one moment of the game, and checks that it ends well.
#
# usage: fault_runs.sh MOMENT SETUP [memcheck]
#   MOMENT  title    closed on the title window, while the title tune plays
#           world    closed after a few keys, while the world theme plays
#           victory  closed after a walk over the whole island has carried the scroll home
#           defeat   closed after the countdown has run out (on a clock sped up twentyfold)
#   SETUP   nodevice       no sound output at all, as on a machine without a sound card
#           sound          a sound server of our own, playing into nothing
#           nosoundfont    that sound server, but an empty folder where the soundfonts live
#           oddfolder      that sound server, the program in "my games/Kodarashi ö"
#           nosound        that sound server, the program started with --no-sound and arguments
#                          it ignores, in a runtime folder open to all that the toolkit warns of
#           TUNE:FAULT     that sound server, and TUNE (kungfu, uyworld, lnbintro, haruumi1)
#                          missing, empty, random, garbled (a real header, then noise),
#                          truncated (its first half) or directory (a folder in its place)
#   memcheck  the program runs under valgrind's memcheck, which must find nothing

MOMENT=${1:?usage: fault_runs.sh MOMENT SETUP}
SETUP=${2:?usage: fault_runs.sh MOMENT SETUP}
CASE="$MOMENT with $SETUP${3:+ under $3}"
[ "${3:-}" = memcheck ] && KODARASHI_SLOW=1
. "$(dirname "$0")/session.sh"

# Noise that is the same on every run, so a failure can be replayed.
noise() {
    local count=$1 seed=$2 i chunk=""
    for ((i = 1; i <= count; i++)); do
        seed=$(((seed * 1103515245 + 12345) & 0x7fffffff))
        printf -v chunk '%s\\x%02x' "$chunk" $(((seed >> 16) & 255))
        if ((i % 256 == 0)); then
            printf '%b' "$chunk"
            chunk=""
        fi
    done
    printf '%b' "$chunk"
}

spoil() {
    local file="$PROGRAM_DIR/$1.mid" fault=$2 size
    size=$(stat -c %s "$file")
    case $fault in
        missing) rm "$file" ;;
        empty) : >"$file" ;;
        random) noise "$size" 7 >"$file" ;;
        garbled) { head -c 22 "$file"; noise $((size - 22)) 11; } >"$file.new" && mv "$file.new" "$file" ;;
        truncated) head -c $((size / 2)) "$file" >"$file.new" && mv "$file.new" "$file" ;;
        directory) rm "$file" && mkdir "$file" && : >"$file/inside" ;;
        *) fail "no such fault: $fault" ;;
    esac
}

WRAPPER=()
case $SETUP in
    nodevice) install_program "$WORK/program" ;;
    sound) install_program "$WORK/program" ;;
    nosoundfont)
        install_program "$WORK/program"
        [ "$(id -u)" -eq 0 ] || skip "hiding the soundfonts needs a private mount namespace, made as root"
        unshare -m true 2>/dev/null || skip "unshare -m is not permitted here"
        if [ -d /usr/share/sounds/sf2 ]; then
            WRAPPER=(unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs /usr/share/sounds/sf2 && exec "$0" "$@"')
        fi
        ;;
    oddfolder) install_program "$WORK/my games/Kodarashi ö" ;;
    nosound)
        install_program "$WORK/program"
        PROGRAM_ARGS=(--no-sound "$WORK/cwd/island.txt" --unknown-option)
        chmod 777 "$XDG_RUNTIME_DIR"
        ;;
    *:*)
        install_program "$WORK/program"
        tune=${SETUP%%:*}
        case " $TUNES " in *" $tune "*) ;; *) fail "no such tune: $tune" ;; esac
        spoil "$tune" "${SETUP#*:}"
        ;;
    *) fail "no such setup: $SETUP" ;;
esac

start_x
[ "$SETUP" = nodevice ] || start_sound

if [ "$MOMENT" = defeat ]; then
    command -v faketime >/dev/null || skip "faketime is not installed (Debian package faketime)"
    # A hundred seconds of countdown in five: the preload speeds up every clock the program
    # reads, and only the program's. The sanitizers' runtime wants to be the first library
    # loaded; the preload comes before it, which is harmless here.
    WRAPPER+=(env 'LD_PRELOAD=/usr/$LIB/faketime/libfaketimeMT.so.1' 'FAKETIME=+0 x20'
        "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
fi

if [ "${3:-}" = memcheck ]; then
    command -v valgrind >/dev/null || skip "valgrind is not installed (Debian package valgrind)"
    WRAPPER=(valgrind --quiet --error-exitcode=1 --leak-check=no
        "--suppressions=$(dirname "$0")/memcheck.supp" "${WRAPPER[@]}")
fi
start_program "${WRAPPER[@]}"
wait_title
case $MOMENT in
    title)
        sleep 0.5
        close_and_check "$TITLE"
        ;;
    world)
        open_game
        keys 6 8 2 t Return
        if [ "$SETUP" = nosound ] && grep -q fluidsynth "/proc/$PROGRAM_PID/maps"; then
            fail "the synthesizer was loaded although the game was started with --no-sound"
        fi
        close_and_check "$GAME"
        ;;
    victory)
        open_game
        walk_to_victory
        close_and_check "$GAME"
        ;;
    defeat)
        open_game
        keys 6 8 2 t Return
        before=$(settled equipment) || fail "the game window did not settle"
        first=$(seconds_left)
        sleep 0.5
        [ "$(seconds_left)" != "$first" ] || fail "the countdown does not run"
        wait_countdown_stopped 1 "$(bound 60)"
        [ "$(equipment)" = "$before" ] || fail "the equipment changed without a key"
        close_and_check "$GAME"
        ;;
    *) fail "no such moment: $MOMENT" ;;
esac
echo "passed: $CASE"
