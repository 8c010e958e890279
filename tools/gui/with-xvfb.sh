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
# display must not find one there. Each run holds a lock of its own on its number for as long as it,
# its Xvfb or its command lives: Xvfb takes no lock file when it names its number (-displayfd), and
# runs in other network namespaces would otherwise all take the first number and replace each
# other's socket files. Numbers another X server uses (its lock or socket file) are skipped. Xvfb
# names the number once it accepts clients, so the command never starts before its server is
# ready. It never resets: by default it does when its last client leaves, and a client that
# connects meanwhile (a plug-in's framework opening the display again as a host scans it and then
# makes its instance) can wait for the server's answer for ever.
display=""
for n in $(seq 90 189); do
    [[ -e "/tmp/.X${n}-lock" || -e "/tmp/.X11-unix/X${n}" ]] && continue
    exec {hold}> "/tmp/.lumora-xvfb-${n}.lock"
    if ! flock -n "$hold"; then
        exec {hold}>&-
        continue
    fi
    mkfifo "$work/ready-$n"
    Xvfb ":$n" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3> "$work/ready-$n" > /dev/null 2>&1 &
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
    exec {hold}>&-
done
if [[ -z "$display" ]]; then
    echo "with-xvfb: no X display could be started" >&2
    exit 2
fi

DISPLAY="$display" "$@"
