#!/usr/bin/env bash
# Configures and builds one preset: tools/build.sh release|debug|asan|tsan|fuzz [targets...]
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-release}"
shift || true

cmake --preset "$preset" > /dev/null
if [[ $# -gt 0 ]]; then
    cmake --build "build/$preset" --target "$@"
else
    cmake --build "build/$preset"
fi
