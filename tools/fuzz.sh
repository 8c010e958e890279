#!/usr/bin/env bash
# Builds the parsers' libFuzzer targets (fuzz preset, clang) and runs each one for a while, seeded
# from tests/fixtures: tools/fuzz.sh [seconds per fuzzer, default 5]
# The parsers do no I/O; the fuzzers still run without network, in a namespace of their own.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-5}"
bash tools/build.sh fuzz lumora_fuzzers

declare -A seeds=(
    [DiscoveryAnswerFuzz]="discovery"
    [DinfoRepliesFuzz]="unit"
    [InfoPortFuzz]="unit state"
    [FirmwareNumberFuzz]="unit"
    [StateMessageFuzz]="state"
    [StateRelayFuzz]="relay state"
    [UpdateReplyFuzz]="update"
    [GuiSettingsFuzz]="settings"
    [HostStateFuzz]="host-state presets"
    [PresetFileFuzz]="presets"
)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="build/fuzz/artifacts"
mkdir -p "$artifacts"

isolate=()
if [[ $(id -u) -eq 0 ]] && command -v unshare > /dev/null; then
    isolate=(unshare -n)
fi

# One fuzzer per processor at a time; each reports when all have ended, in the list's order.
fuzz_one() {
    local fuzzer="$1" corpus="$work/$1" seedDirs=() seed
    mkdir -p "$corpus"
    for seed in ${seeds[$fuzzer]}; do
        seedDirs+=("tests/fixtures/$seed")
    done
    local result=0
    "${isolate[@]}" "build/fuzz/tests/fuzz/$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
        -artifact_prefix="$artifacts/$fuzzer-" "$corpus" "${seedDirs[@]}" > "$work/$fuzzer.log" 2>&1 || result=$?
    echo "$result" > "$work/$fuzzer.status"
}

fuzzers=(DiscoveryAnswerFuzz DinfoRepliesFuzz InfoPortFuzz FirmwareNumberFuzz StateMessageFuzz UpdateReplyFuzz
    GuiSettingsFuzz HostStateFuzz PresetFileFuzz)
at_once="$(nproc)"
for fuzzer in "${fuzzers[@]}"; do
    while [[ $(jobs -rp | wc -l) -ge $at_once ]]; do
        wait -n || true
    done
    fuzz_one "$fuzzer" &
done
wait

status=0
for fuzzer in "${fuzzers[@]}"; do
    if [[ "$(cat "$work/$fuzzer.status" 2> /dev/null)" == 0 ]]; then
        echo "fuzz $fuzzer: ok (${seconds}s)"
    else
        echo "fuzz $fuzzer: FAILED; the input is in $artifacts"
        tail -40 "$work/$fuzzer.log"
        status=1
    fi
done
exit $status
