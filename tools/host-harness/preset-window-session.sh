#!/usr/bin/env bash
# Works the preset page of the built VST3 plug-in in a real window: starts a virtual X display,
# runs the host harness's preset-window session in it and stops the display again. Run it inside
# the namespace runner with at least one unit:
#
#   tools/netns/run-in-netns.sh --units 1 -- \
#       tools/host-harness/preset-window-session.sh <harness> <vst3 bundle> <screenshot folder>
#
# Needs Xvfb, xdotool and ImageMagick's import.
set -euo pipefail

if [[ $# -ne 3 ]]; then
    echo "usage: $0 <harness> <vst3 bundle> <screenshot folder>" >&2
    exit 2
fi

harness="$1"
bundle="$2"
shots="$3"
mkdir -p "$shots"

display_file="$(mktemp)"
xvfb_pid=""
cleanup() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -f "$display_file"
}
trap cleanup EXIT

# The server picks a free display number and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x480x24 -nolisten tcp 3> "$display_file" 2> /dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$display_file" ]] && break
    sleep 0.1
done
if [[ ! -s "$display_file" ]]; then
    echo "preset-window-session: Xvfb did not start" >&2
    exit 1
fi

DISPLAY=":$(head -n 1 "$display_file")" "$harness" --vst3 "$bundle" --preset-window "$shots"
