#!/bin/bash
# Plays the real program under strace through the title, the click and a few keys, and checks
# what it asks of the system: it starts no other program, opens no file for writing (but the
# sound devices, where there are any), opens its tunes read-only and talks only over local
# sockets to the display, the sound server, the session bus (and for the controllers' library
# the system bus and the kernel's device events).
#
# usage: system_calls.sh [--no-session-bus | --latin1-folder]
# The program runs as in a desktop session, with a session bus of our own. Without one
# (--no-session-bus) the toolkit's accessibility bridge has the bus library start a bus
# itself: a fork and an execve of dbus-launch, which the check reports. --latin1-folder puts
# the program in a folder whose name is not UTF-8 ("caf\xe9"), where its tunes must still be found.

CASE="system calls"
[ "${1:-}" = --no-session-bus ] && NO_SESSION_BUS=1
[ "${1:-}" = --latin1-folder ] && CASE="system calls from a Latin-1 folder"
. "$(dirname "$0")/session.sh"

command -v strace >/dev/null || skip "strace is not installed (Debian package strace)"
strace -f -qq -o /dev/null true 2>/dev/null || skip "strace cannot trace here (ptrace is not permitted)"

if [ "${1:-}" = --latin1-folder ]; then install_program "$WORK/caf"$'\xe9'; else install_program "$WORK/program"; fi
start_x
start_sound

# A file for each thread (-ff), so no call is split across lines by another thread's; the
# thread's id then starts each line again, as with -f.
start_program strace -ff -qq -s 4096 -o "$WORK/trace" \
    -e trace=execve,execveat,fork,vfork,clone,clone3,openat,open,creat,socket,connect
wait_title
sleep 0.5
open_game
keys 6 8 2 t Return 4 6 t
sleep 0.5
close_and_check "$GAME"
TRACE="$WORK/trace.all"
for file in "$WORK"/trace.[0-9]*; do sed "s/^/${file##*.} /" "$file"; done >"$TRACE"

problems=()
report() { problems+=("$1"); }

# One program: the first execve is the program itself, and nothing is ever started after it.
mapfile -t execs < <(grep -E '^[0-9]+ +(execve|execveat)\(' "$TRACE")
[ ${#execs[@]} -ge 1 ] || fail "the trace holds no execve at all"
for line in "${execs[@]:1}"; do report "started a program: $line"; done
while read -r line; do
    report "made a process: $line"
done < <(grep -E '^[0-9]+ +(fork|vfork)\(|^[0-9]+ +clone3?\(' "$TRACE" | grep -v CLONE_THREAD | grep -v '= -1 ')

# Files opened for writing: none on a machine like the test machine. On one with a sound card
# the sound library opens its devices read-write, and that is all it may.
allowed_write='^/dev/snd/'
while read -r line; do
    path=$(sed -E 's/^[^"]*"([^"]*)".*/\1/' <<<"$line")
    grep -qE "$allowed_write" <<<"$path" && continue
    report "opened for writing: $line"
done < <(grep -E '^[0-9]+ +(open|openat|creat)\(' "$TRACE" | grep -E 'O_WRONLY|O_RDWR|O_CREAT|creat\(' |
    grep -v '= -1 ')

# A path as the trace shows it: quotes and backslashes escaped, bytes outside printable ASCII
# in octal.
traced() {
    local byte shown=""
    for byte in $(printf '%s' "$1" | od -An -v -tu1); do
        case $byte in
            34) shown+='\"' ;;
            92) shown+='\\' ;;
            *) if ((byte >= 32 && byte < 127)); then shown+=$(printf "\\$(printf '%03o' "$byte")"); else
                shown+=$(printf '\\%03o' "$byte"); fi ;;
        esac
    done
    printf '%s' "$shown"
}

# The tunes: read-only whenever opened; the two this run plays were opened.
for tune in $TUNES; do
    opens=$(grep -E '^[0-9]+ +(open|openat)\(' "$TRACE" | grep -F "\"$(traced "$PROGRAM_DIR/$tune.mid")\"" |
        grep -v '= -1 ')
    if grep -qE 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND' <<<"$opens"; then
        report "the $tune tune was opened for writing"
    fi
    case $tune in kungfu | uyworld) [ -n "$opens" ] || report "the $tune tune, played in this run, was never opened" ;; esac
done

# Sockets: local ones only, to the display, the sound server and the session bus; and the
# kernel's device events (a netlink socket, never a network one), by which the controllers'
# library sees controllers come and go.
while read -r line; do
    report "a socket that is not local: $line"
done < <(grep -E '^[0-9]+ +socket\(' "$TRACE" | grep -v 'socket(AF_UNIX' |
    grep -v 'socket(AF_NETLINK, [^)]*NETLINK_KOBJECT_UEVENT)')
display_socket="/tmp/.X11-unix/X${DISPLAY#:}"
while read -r line; do
    path=$(sed -E 's/^.*sun_path=@?"([^"]*)".*/\1/' <<<"$line")
    case $path in
        "$display_socket" | "$WORK/pulse.sock" | "$XDG_RUNTIME_DIR/pulse/native" | /var/run/pulse/native | \
            /run/pulse/native | "$XDG_RUNTIME_DIR/pipewire-0") continue ;;
        "$WORK/bus") [ "${NO_SESSION_BUS:-0}" = 1 ] || continue ;;
        # The controllers' library asks the system bus too, wherever there is one.
        /run/dbus/system_bus_socket | /var/run/dbus/system_bus_socket) continue ;;
    esac
    report "connected to: $line"
done < <(grep -E '^[0-9]+ +connect\(' "$TRACE" | grep 'AF_UNIX')
while read -r line; do
    report "connected to a network address: $line"
done < <(grep -E '^[0-9]+ +connect\(' "$TRACE" | grep -v 'AF_UNIX')

if [ ${#problems[@]} -gt 0 ]; then
    printf '%s\n' "${problems[@]}" | cut -c1-400
    fail "${#problems[@]} system calls beyond what the game needs"
fi
echo "passed: one program, no unexpected writes, tunes read-only, local sockets only"
