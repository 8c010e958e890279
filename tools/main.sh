#!/usr/bin/env bash
# The main job on a fresh machine: install what is needed, build the three deliverables, install
# the plug-ins into the user's plug-in folders (through sudo, those of the user who ran sudo), load
# them in the headless host harness and let the VST3 mirror a simulated unit, all inside private
# network namespaces; then cross-build the Windows deliverables and let the Windows VST3 mirror the
# simulated unit under wine in a small Windows host.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common/plugin-owner.sh

bash tools/setup.sh
bash tools/build.sh release
bash tools/install.sh release
plugin_owner

harness=build/release/tools/host-harness/lumora_host_harness_artefacts/Release/lumora_host_harness

tools/netns/run-in-netns.sh --units 1 -- "$harness" --vst3 "$owner_home/.vst3/LumoraRC.vst3" --vst2 "$owner_home/.vst/LumoraRC.so"
tools/netns/run-in-netns.sh --units 1 -- "$harness" --vst3 "$owner_home/.vst3/LumoraRC.vst3" --with-unit

bash tools/build.sh windows
tools/netns/run-in-netns.sh --units 1 -- tools/windows/end-to-end.sh
echo "Windows deliverables: build/windows/formats/LumoraRC_artefacts (see the README for where they go)"
