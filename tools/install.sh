#!/usr/bin/env bash
# Copies the built deliverables into the plug-in folders of the user:
#   VST3 -> ~/.vst3/LumoraRC.vst3   VST2 -> ~/.vst/LumoraRC.so   AAX -> ~/.aax/LumoraRC-AAX.so
# tools/install.sh [preset]   (default: release)
# Run through sudo, it installs for the user who ran sudo, with the files theirs; run by root
# without sudo, for root.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common/plugin-owner.sh

preset="${1:-release}"
case "$preset" in
    release) config="Release" ;;
    debug) config="Debug" ;;
    *) echo "only the release and debug builds are installed as plug-ins" >&2; exit 2 ;;
esac

artefacts="build/$preset/formats/LumoraRC_artefacts"
plugin_owner

folders=("$owner_home/.vst3" "$owner_home/.vst" "$owner_home/.aax")
installed=("$owner_home/.vst3/LumoraRC.vst3" "$owner_home/.vst/LumoraRC.so" "$owner_home/.aax/LumoraRC-AAX.so")

made=()
for folder in "${folders[@]}"; do
    [[ -d "$folder" ]] || made+=("$folder")
done
mkdir -p "${folders[@]}"
rm -rf "${installed[0]}"
cp -R "$artefacts/$config/VST3/LumoraRC.vst3" "${installed[0]}"
cp --remove-destination "$artefacts/$config/VST/LumoraRC.so" "${installed[1]}"
cp --remove-destination "$artefacts/AAX/LumoraRC-AAX.so" "${installed[2]}"

if [[ "$owner_uid" != "$(id -u)" ]]; then
    chown -R "$owner_uid:$owner_gid" "${installed[@]}"
    [[ ${#made[@]} -eq 0 ]] || chown "$owner_uid:$owner_gid" "${made[@]}"
fi

if [[ "$owner_uid" -eq 0 && -z "${SUDO_USER:-}" ]]; then
    echo "Installed for root (run as root without sudo; for another user, run it as that user):"
else
    echo "Installed for $owner_name:"
fi
printf '  %s\n' "${installed[@]}"
