#!/bin/bash
# Starts the real program where it cannot start, and checks that it says why in one line of its
# own and ends with status 1, in bounded time, with nothing on its standard output.
#
# usage: start_runs.sh CASE
#   CASE  what the program finds                                  its line says
#         help.closed        --help, standard output closed            the help could not be written
#         help.full          --help, standard output on /dev/full      the help could not be written
#         version.closed     --version, standard output closed         the version could not be written
#         version.full       --version, standard output on /dev/full   the version could not be written
#         platform.option    -platform nosuch, a working display       "nosuch" could not be loaded
#         platform.variable  QT_QPA_PLATFORM=nosuch, a working display "nosuch" could not be loaded
#         limits.descriptors ulimit -n 8 (the toolkit's libraries trapped or hung)      ulimit -n
#         limits.address     ulimit -v 80000 (the display check's thread did not start,
#                            and the toolkit's start hung or crashed)                   ulimit -v

CASE_NAME=${1:?usage: start_runs.sh CASE}
CASE="start with $CASE_NAME"
. "$(dirname "$0")/session.sh"

install_program "$WORK/program"
start_x

ARGS=()
REDIRECT=()
WRAP=()
case $CASE_NAME in
    help.* | version.*)
        ARGS=("--${CASE_NAME%%.*}")
        WHAT="the ${CASE_NAME%%.*} could not be written to standard output"
        ;;&
    *.closed) REDIRECT=(">&-") ;;
    *.full) REDIRECT=(">/dev/full") ;;
    platform.option)
        ARGS=(-platform nosuch)
        WHAT='the window platform "nosuch" could not be loaded'
        ;;
    platform.variable)
        export QT_QPA_PLATFORM=nosuch
        WHAT='the window platform "nosuch" could not be loaded'
        ;;
    limits.descriptors)
        WRAP=("ulimit -n 8")
        WHAT='ulimit -n 8'
        ;;
    limits.address)
        # The sanitizers reserve terabytes of address space for themselves.
        [ "$SLOW" = 1 ] && skip "an address-space limit leaves no room for the sanitizers"
        WRAP=("ulimit -v 80000")
        WHAT='ulimit -v 80000'
        ;;
    *) fail "no such case: $CASE_NAME" ;;
esac

: >"$WORK/out"
: >"$WORK/err"
# The limit and the redirection in a shell of their own, applied to the program alone.
script="${WRAP[*]:-true}; exec \"\$0\" \"\$@\" ${REDIRECT[*]}"
(cd "$WORK/cwd" && exec bash -c "$script" "$PROGRAM_DIR/kodarashi" "${ARGS[@]}") >"$WORK/out" 2>"$WORK/err" &
PROGRAM_PID=$!
expect_refusal "^kodarashi: .*$WHAT" ": $WHAT"
echo "passed: $CASE: $(cat "$WORK/err")"
