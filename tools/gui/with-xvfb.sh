#!/usr/bin/env bash
# Runs a command on a private X display: starts Xvfb on a free display number, runs the command with
# DISPLAY set, and stops Xvfb afterwards, also on failure. Run it inside the namespace runner when
# the command can construct a plug-in.
#
#   with-xvfb.sh command [args...]
set -euo pipefail

if [[ $# -eq 0 ]]; then
    echo "usage: $0 command [args...]" >&2
    exit 2
fi

work="$(mktemp -d)"
xvfb=""
trap '[[ -n "$xvfb" ]] && { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }; rm -rf "$work"' EXIT

# Numbers from 90 up: the framework falls back to :0 without a DISPLAY, and programs without a
# display must not find one there. Xvfb takes a number's lock file in one step and names the number
# once it accepts clients, so two runs that try the same number at once never share a display (the
# one that lost tries the next), and the command never starts before its server is ready.
display=""
for n in $(seq 90 140); do
    [[ -e "/tmp/.X${n}-lock" ]] && continue
    mkfifo "$work/ready-$n"
    Xvfb ":$n" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3> "$work/ready-$n" > /dev/null 2>&1 &
    xvfb=$!
    ready=""
    read -r -t 60 ready < "$work/ready-$n" || true
    if [[ "$ready" == "$n" ]]; then
        display=":$n"
        break
    fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
done
if [[ -z "$display" ]]; then
    echo "with-xvfb: no X display could be started" >&2
    exit 2
fi

DISPLAY="$display" "$@"
