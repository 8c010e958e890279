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

display=""
for n in $(seq 90 140); do
    if [[ ! -e "/tmp/.X${n}-lock" && ! -e "/tmp/.X11-unix/X${n}" ]]; then
        display=":$n"
        break
    fi
done
if [[ -z "$display" ]]; then
    echo "with-xvfb: no free display number" >&2
    exit 2
fi

Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
    [[ -e "/tmp/.X11-unix/X${display#:}" ]] && break
    sleep 0.05
done

DISPLAY="$display" "$@"
