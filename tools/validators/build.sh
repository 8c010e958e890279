#!/usr/bin/env bash
# Builds the two plug-in validators (the VST3 SDK's validator and pluginval) from the sources in the
# shared validators folder, once: the build lives outside the clone in a cache folder named by the
# checksums of everything in that folder, so a second run, or a run from another clone, takes
# seconds. Prints the two binaries' paths, validator first.
#
#   tools/validators/build.sh
#
#   LUMORA_VALIDATORS_SRC    the validators folder (default: ../shared/validators beside the clone)
#   LUMORA_CACHE_DIR         where built tools are kept (default: /var/cache/lumora)
set -euo pipefail
cd "$(dirname "$0")/../.."

src="${LUMORA_VALIDATORS_SRC:-../shared/validators}"
if [[ ! -f "$src/build.sh" ]]; then
    echo "validators: no validator sources in $src (set LUMORA_VALIDATORS_SRC)" >&2
    exit 1
fi
src="$(cd "$src" && pwd)"

# Clang compiles them in about three quarters of the time GCC takes.
export CC=clang CXX=clang++
key="$(
    {
        (cd "$src" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
        "$CXX" --version | head -1
    } | sha256sum | cut -c1-16
)"
out="${LUMORA_CACHE_DIR:-/var/cache/lumora}/validators/$key"
mkdir -p "$out"

# The folder's own script unpacks, builds (it keeps its own fingerprint too) and prints the paths.
bash "$src/build.sh" "$out" | tail -n 2
