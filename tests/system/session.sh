# The whole-program runs' common ground, sourced by each driver: a private folder, X server and
# (when asked) sound server, and the steps of starting, playing and closing the real program.
#
# The driver sets KODARASHI_BIN (the built program, its four tunes beside it), KODARASHI_PROBE
# (window_probe), KODARASHI_TOUR (tour_keys) and, in a sanitizer build, KODARASHI_SLOW=1.

set -u
set -m  # each program in its own process group, so a hung one is ended with all it started

: "${KODARASHI_BIN:?}" "${KODARASHI_PROBE:?}"
# The tunes' stems, from the list the build writes beside them (a driver may name another list).
TUNE_LIST=${KODARASHI_TUNE_LIST:-$(dirname "$KODARASHI_BIN")/tunes.txt}
TUNES=$(sed -n 's/\.mid$//p' "$TUNE_LIST" 2>/dev/null | tr '\n' ' ')
if [ -z "$TUNES" ]; then
    echo "FAILED: no tune list at $TUNE_LIST"
    exit 1
fi
SLOW=${KODARASHI_SLOW:-0}
PROGRAM_PID=""
PROGRAM_ARGS=()  # the program's command line, set by the driver
XVFB_PID=""
PULSE_PID=""
BUS_PID=""
WM_PID=""

# A time bound in seconds; the sanitizers make the program several times slower.
bound() { if [ "$SLOW" = 1 ]; then echo $(($1 * 4)); else echo "$1"; fi; }

skip() {
    echo "skipped: $*"
    exit 77
}

show_output() {
    [ -s "$WORK/out" ] && { echo "--- the program's standard output:"; head -c 4000 "$WORK/out"; }
    [ -s "$WORK/err" ] && { echo "--- the program's standard error:"; head -c 4000 "$WORK/err"; }
    return 0
}

fail() {
    echo "FAILED ($CASE): $*"
    show_output
    exit 1
}

cleanup() {
    if [ -n "$PROGRAM_PID" ]; then kill -KILL -- "-$PROGRAM_PID" 2>/dev/null; fi
    local pid
    for pid in $WM_PID $PULSE_PID $BUS_PID $XVFB_PID; do
        kill -CONT "$pid" 2>/dev/null  # a server a run has frozen ends only once it runs again
        kill "$pid" 2>/dev/null
        { wait "$pid"; } 2>/dev/null
    done
    rm -rf "$WORK"
}

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (Debian packages xvfb and xdotool)"
done

CASE=${CASE:-$(basename "$0")}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kodarashi-system.XXXXXX")
trap cleanup EXIT
mkdir -m 700 "$WORK/runtime" "$WORK/home"
mkdir "$WORK/cwd"
export XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK/home"
# Nothing of a desktop session the tests may run in reaches the program.
unset WAYLAND_DISPLAY QT_QPA_PLATFORM XAUTHORITY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS PULSE_SERVER
# The sound client would otherwise start a sound server of its own for a user without one.
printf 'autospawn = no\n' >"$WORK/client.conf"
export PULSE_CLIENTCONFIG="$WORK/client.conf"

# Waits up to 10 s for a server's SOCKET; if its PID dies first, ends with ACTION (fail or skip).
await_socket() {  # SOCKET PID NAME ACTION
    local waited=0
    while [ ! -S "$1" ]; do
        kill -0 "$2" 2>/dev/null || "$4" "$3 did not start"
        [ $waited -ge 100 ] && fail "$3 gave no socket within 10 s"
        sleep 0.1
        waited=$((waited + 1))
    done
}

# An X server on a free display, which it picks and tells us (-displayfd: taking a number is
# atomic, so parallel runs never share a server). -noreset: by default the server resets
# whenever its last client leaves, and a program connecting during that reset is dropped,
# which between two runs of the program happens often enough to matter.
start_x() {
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local waited=0
    while [ ! -s "$WORK/display" ]; do
        kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
        [ $waited -ge 100 ] && fail "Xvfb gave no display within 10 s"
        sleep 0.1
        waited=$((waited + 1))
    done
    export DISPLAY=":$(head -n1 "$WORK/display")"
    start_session_bus
}

# A window manager on the display, as on a desktop: its frames and messages make the toolkit's
# X library read from the connection, which it does not without one.
start_wm() {
    command -v icewm >/dev/null || skip "icewm is not installed (Debian package icewm)"
    mkdir -p "$WORK/home/.icewm"
    HOME="$WORK/home" icewm >"$WORK/wm.log" 2>&1 &
    WM_PID=$!
    local waited=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        kill -0 "$WM_PID" 2>/dev/null || fail "the window manager did not start: $(head -c 500 "$WORK/wm.log")"
        [ $waited -ge 100 ] && fail "the window manager did not start within 10 s"
        sleep 0.1
        waited=$((waited + 1))
    done
}

# A session bus of our own, as a desktop session has. Without one the toolkit's accessibility
# bridge has the bus library start a bus by forking and running dbus-launch, and in a
# sanitizer build that forked child can deadlock, leaving the program hung at its start.
# The bus activates no services, so nothing else is started behind the test's back.
# NO_SESSION_BUS=1 runs the program without any.
start_session_bus() {
    if [ "${NO_SESSION_BUS:-0}" = 1 ]; then
        unset DBUS_SESSION_BUS_ADDRESS
        return 0
    fi
    if ! command -v dbus-daemon >/dev/null; then
        # No bus at all, and the bus library told not to start one.
        export DBUS_SESSION_BUS_ADDRESS=disabled:
        return 0
    fi
    cat >"$WORK/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$WORK/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    dbus-daemon --config-file="$WORK/bus.conf" --nofork --nopidfile >/dev/null 2>&1 &
    BUS_PID=$!
    await_socket "$WORK/bus" "$BUS_PID" "the session bus" fail
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/bus"
}

# A sound server of our own with a sink that plays into nothing: the program's tunes really
# sound, from reading the file to the audio thread, on a machine without a sound card.
# start_sound [MODULE...] loads those modules too. Called again, after the server was
# killed, it starts a new one on the same socket.
start_sound() {
    command -v pulseaudio >/dev/null || skip "pulseaudio is not installed"
    local module extra=()
    for module in "$@"; do extra+=(-L "$module"); done
    rm -f "$WORK/pulse.sock"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-module-loading \
        --log-target="file:$WORK/pulse.log" -L module-null-sink "${extra[@]}" \
        -L "module-native-protocol-unix socket=$WORK/pulse.sock auth-anonymous=1" >/dev/null 2>&1 &
    PULSE_PID=$!
    await_socket "$WORK/pulse.sock" "$PULSE_PID" "the sound server" skip
    export PULSE_SERVER="unix:$WORK/pulse.sock"
}

# The streams the private sound server holds now; never asked while it is frozen.
streams() { pactl list short sink-inputs 2>/dev/null; }

# Waits until the sound server plays a stream of the program's.
await_stream() {
    local waited=0 limit=$(($(bound 15) * 10))
    until [ -n "$(streams)" ]; do
        kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended before its tune sounded"
        [ $waited -ge $limit ] && fail "no tune reached the sound server within $(bound 15) s"
        sleep 0.1
        waited=$((waited + 1))
    done
}

# The program and its tunes, copied into a folder of their own.
install_program() {
    PROGRAM_DIR=$1
    mkdir -p "$PROGRAM_DIR"
    cp "$KODARASHI_BIN" "$PROGRAM_DIR/kodarashi"
    local tune
    for tune in $TUNES; do cp "$(dirname "$KODARASHI_BIN")/$tune.mid" "$PROGRAM_DIR/"; done
}

# start_program [WRAPPER...]: starts the copied program, from a folder that holds no tune.
start_program() {
    : >"$WORK/out"
    : >"$WORK/err"
    (cd "$WORK/cwd" && exec "$@" "$PROGRAM_DIR/kodarashi" "${PROGRAM_ARGS[@]}") >"$WORK/out" 2>"$WORK/err" &
    PROGRAM_PID=$!
}

visible_windows() { xdotool search --onlyvisible --name '^Kodarashi$' 2>/dev/null; }

wait_title() {
    local waited=0 limit=$(($(bound 15) * 10))
    TITLE=""
    while [ -z "$TITLE" ]; do
        kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended before its title window showed"
        [ $waited -ge $limit ] && fail "no title window within $(bound 15) s"
        sleep 0.1
        waited=$((waited + 1))
        TITLE=$(visible_windows | head -n1)
    done
}

# A left click on the title window, then the game window, which takes the keyboard.
open_game() {
    xdotool mousemove --window "$TITLE" 150 100 click 1
    local waited=0 limit=$(($(bound 15) * 10))
    GAME=""
    while [ -z "$GAME" ]; do
        kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended on the click"
        [ $waited -ge $limit ] && fail "no game window within $(bound 15) s of the click"
        sleep 0.1
        waited=$((waited + 1))
        GAME=$(visible_windows | grep -vx "$TITLE" | head -n1)
    done
    xdotool windowfocus --sync "$GAME" 2>/dev/null || true
}

keys() { xdotool key --delay 0 "$@"; }

# After a few keys, walks until the scroll is carried home: the tour passes every cell the
# player can enter and ends on the village; once the equipment shows the scroll, the shortest
# way home from where the keys so far lead. Returns once the countdown has stopped.
walk_to_victory() {
    [ -x "${KODARASHI_TOUR:-}" ] || fail "KODARASHI_TOUR is not set"
    keys 6 8 2 t Return
    local before tour home sent
    before=$(settled equipment) || fail "the game window did not settle"
    read -r -a tour < <("$KODARASHI_TOUR")
    for ((sent = 0; sent < ${#tour[@]}; sent += 100)); do
        keys "${tour[@]:sent:100}"
        [ "$(equipment)" = "$before" ] && continue
        read -r -a home < <("$KODARASHI_TOUR" --home $((sent + 100)))
        [ ${#home[@]} -eq 0 ] || keys "${home[@]}"
        break
    done
    wait_countdown_stopped 2 "$(bound 60)"
    [ "$(equipment)" != "$before" ] || fail "the scroll was not picked up on the walk"
}

# The parts of the game window a run looks at.
equipment() { "$KODARASHI_PROBE" sum "$GAME" 376 88 121 81; }
seconds_left() { "$KODARASHI_PROBE" sum "$GAME" 440 208 57 41; }

# What a probe reads once the window has finished painting: the same twice in a row. Run in
# a command substitution, so it answers with its status instead of failing the run itself.
settled() {
    local last now waited=0
    last=$("$@") || return 1
    while [ $waited -lt $(($(bound 10) * 5)) ]; do
        sleep 0.2
        waited=$((waited + 1))
        now=$("$@") || return 1
        [ "$now" = "$last" ] && { echo "$now"; return 0; }
        last=$now
    done
    return 1
}

# Waits until the seconds-left box has not changed for `still` seconds.
wait_countdown_stopped() {
    local still=$1 limit=$2 last now same=0 waited=0
    last=$(seconds_left)
    while [ $same -lt $((still * 4)) ]; do
        [ $waited -ge $((limit * 4)) ] && fail "the countdown did not stop within $limit s"
        sleep 0.25
        waited=$((waited + 1))
        now=$(seconds_left) || fail "the game window went away"
        if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
        last=$now
    done
}

# Waits at most SECONDS (bounded) for the program to end; a program still running then is killed
# with all it started and the run fails with "the program WHAT". Sets END_STATUS.
await_end() {  # SECONDS WHAT
    local limit=$(($(bound "$1") * 10)) waited=0
    while kill -0 "$PROGRAM_PID" 2>/dev/null; do
        if [ $waited -ge $limit ]; then
            kill -KILL -- "-$PROGRAM_PID" 2>/dev/null
            fail "the program $2"
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$PROGRAM_PID"
    END_STATUS=$?
    PROGRAM_PID=""
}

# A start the program refused: it ended within the bound with status 1, nothing on its standard
# output ($WORK/out) and one line of its own on standard error ($WORK/err) matching PATTERN.
expect_refusal() {  # PATTERN WHAT
    await_end 30 "was still starting $(bound 30) s later"
    [ "$END_STATUS" -eq 1 ] || fail "the program ended with status $END_STATUS, not 1"
    [ -s "$WORK/out" ] && fail "the program printed on its standard output"
    [ "$(wc -l <"$WORK/err")" -eq 1 ] && grep -q "$1" "$WORK/err" ||
        fail "the program did not say in one line of its own $2"
}

# Asks the window to close and checks the end: status 0, in time, nothing on either stream.
close_and_check() {
    if ! "$KODARASHI_PROBE" close "$1"; then
        # An ended program stays a zombie until it is waited for.
        if ! kill -0 "$PROGRAM_PID" 2>/dev/null || [ "$(ps -o stat= -p "$PROGRAM_PID" | cut -c1)" = Z ]; then
            await_end 1 "had ended"
            fail "the program had ended, with status $END_STATUS, before the close request"
        fi
        fail "could not send the close request"
    fi
    await_end 10 "had not ended $(bound 10) s after the close request"
    [ "$END_STATUS" -eq 0 ] || fail "the program ended with status $END_STATUS"
    if [ -s "$WORK/out" ] || [ -s "$WORK/err" ]; then fail "the program printed something"; fi
}
