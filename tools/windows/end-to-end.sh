#!/usr/bin/env bash
# The end-to-end run of the Windows VST3: the small Windows host of our own
# (tools/windows-host) loads it under wine in the namespace runner's studio namespace and mirrors
# the Linux unit simulator in the first unit namespace both ways: a host change reaches the unit
# as "/knob?", and a change made on the unit reaches the host.
#
#   tools/netns/run-in-netns.sh --units 1 -- tools/windows/end-to-end.sh [VST3 bundle]
#
# Needs the release build's unit simulator and the windows build.
set -euo pipefail
cd "$(dirname "$0")/../.."

bundle="${1:-build/windows/formats/LumoraRC_artefacts/Release/VST3/LumoraRC.vst3}"
host=build/windows/tools/windows-host/lumora_windows_host.exe
simulator=build/release/tools/unit-simulator/lumora-unit-simulator
unit_namespace="${LUMORA_NETNS_UNITS%% *}"

if [[ -z "$unit_namespace" ]]; then
    echo "end-to-end: needs the runner's first unit namespace (run-in-netns.sh --units 1)" >&2
    exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkfifo "$work/commands"

# The unit: Low Freq (its control 3) goes to 99 once the unit heard the host's first "/knob?".
"$simulator" --address 10.201.1.2 --netns "$unit_namespace" --turn-after-knob 3:99 < "$work/commands" > "$work/unit.log" 2>&1 &
unit=$!
exec 7> "$work/commands"

status=0
tools/windows/wine-run.sh "$host" "$PWD/$bundle" 99 || status=1

echo requests >&7
echo quit >&7
exec 7>&-
wait "$unit" || status=1

echo "== the unit"
cat "$work/unit.log"
# The host's last change, LowBoost alone to 0.125, is about 16 on the unit's scale of 0 to 127
# (the plug-in scales by the range the unit reports).
if ! awk '/^\/knob\?/ { n = split (substr ($0, 7), p, "/"); for (i = 1; i < n; i += 2) if (p[i] == "1" && p[i + 1] > 10 && p[i + 1] < 25) found = 1 }
          END { exit ! found }' "$work/unit.log"; then
    echo "end-to-end: the unit did not hear the host's change of LowBoost (its control 1) to about 16" >&2
    status=1
fi
if ! grep -q '^turned 3 to 99' "$work/unit.log"; then
    echo "end-to-end: the unit was not turned" >&2
    status=1
fi

[[ $status -eq 0 ]] && echo "end-to-end: passed" || echo "end-to-end: FAILED"
exit $status
