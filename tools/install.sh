#!/usr/bin/env bash
# Copies the built deliverables into the user's plug-in folders:
#   VST3 -> ~/.vst3/LumoraRC.vst3   VST2 -> ~/.vst/LumoraRC.so   AAX -> ~/.aax/LumoraRC-AAX.so
# tools/install.sh [preset]   (default: release)
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-release}"
case "$preset" in
    release) config="Release" ;;
    debug) config="Debug" ;;
    *) echo "only the release and debug builds are installed as plug-ins" >&2; exit 2 ;;
esac

artefacts="build/$preset/formats/LumoraRC_artefacts"

mkdir -p "$HOME/.vst3" "$HOME/.vst" "$HOME/.aax"
rm -rf "$HOME/.vst3/LumoraRC.vst3"
cp -R "$artefacts/$config/VST3/LumoraRC.vst3" "$HOME/.vst3/"
cp "$artefacts/$config/VST/LumoraRC.so" "$HOME/.vst/LumoraRC.so"
cp "$artefacts/AAX/LumoraRC-AAX.so" "$HOME/.aax/LumoraRC-AAX.so"

echo "Installed:"
echo "  $HOME/.vst3/LumoraRC.vst3"
echo "  $HOME/.vst/LumoraRC.so"
echo "  $HOME/.aax/LumoraRC-AAX.so"
