#!/usr/bin/env bash
# Runs the two plug-in validators on the built deliverables of one preset, inside the namespace
# runner (the plug-in searches for its unit on every interface from its first tick):
# the VST3 SDK's validator on the VST3, pluginval at strictness 10 on the VST3 and on the VST2,
# under Xvfb so that pluginval can open the plug-in's window. Any failure fails the run; the full
# logs are left in build/<preset>/validators.
#
#   tools/validators/run.sh [preset]        (default: release)
set -euo pipefail
cd "$(dirname "$0")/../.."

preset="${1:-release}"
bundle="$(find "build/$preset/formats/LumoraRC_artefacts" -maxdepth 3 -type d -name LumoraRC.vst3 -print -quit 2>/dev/null || true)"
if [[ -z "$bundle" ]]; then
    echo "validators: no VST3 bundle in build/$preset; build the preset first" >&2
    exit 1
fi
vst3="$(cd "$bundle" && pwd)"
vst2="$(cd "$bundle/../../VST" && pwd)/LumoraRC.so"

mapfile -t tools < <(bash tools/validators/build.sh)
validator="${tools[0]:-}"
pluginval="${tools[1]:-}"
if [[ ! -x "$validator" || ! -x "$pluginval" ]]; then
    echo "validators: the validators could not be built" >&2
    exit 1
fi

logs="build/$preset/validators"
rm -rf "$logs"
mkdir -p "$logs"
logs="$(cd "$logs" && pwd)"

# Settings and log files of the instances made here stay out of the user's folders.
home="$(mktemp -d /tmp/lumora-validators.XXXXXX)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data"

in_runner() {
    HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        tools/netns/run-in-netns.sh --units 0 -- "$@"
}

status=0

run() {
    local name="$1"
    shift
    echo "== $name"
    if in_runner "$@" > "$logs/$name.log" 2>&1; then
        echo "   passed"
    else
        status=1
        echo "   FAILED (log: $logs/$name.log)"
        tail -n 60 "$logs/$name.log"
    fi
}

run vst3-validator "$validator" "$vst3"
grep -E "^Result:" "$logs/vst3-validator.log" | sed 's/^/   /' || true

for plugin in "$vst3" "$vst2"; do
    run "pluginval-$(basename "$plugin")" \
        xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        "$pluginval" --strictness-level 10 --validate-in-process --timeout-ms 120000 --validate "$plugin"
done

exit $status
