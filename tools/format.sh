#!/usr/bin/env bash
# Formats our C++ sources with clang-format-14, or checks them: tools/format.sh [--check]
# The check also makes sure that docs/ARCHITECTURE.md matches the code (tools/check-architecture.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v -e '/shim/' -e 'vst2-hosting-shim/')

if [[ "${1:-}" == "--check" ]]; then
    clang-format --dry-run --Werror "${files[@]}"
    echo "formatting: ok"
    bash tools/check-architecture.sh
else
    clang-format -i "${files[@]}"
fi
