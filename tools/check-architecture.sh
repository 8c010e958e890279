#!/usr/bin/env bash
# Checks that docs/ARCHITECTURE.md names only functions that exist: every "`file`: `function`" step
# must name a file of the tree that holds the function (Class::name, or name followed by "(").
set -euo pipefail
cd "$(dirname "$0")/.."

doc=docs/ARCHITECTURE.md
failures=0
steps=0

while IFS= read -r step; do
    file="${step%%\`: \`*}"
    file="${file#\`}"
    function="${step#*\`: \`}"
    function="${function%\`}"
    name="${function##*::}"
    steps=$((steps + 1))

    if [[ ! -f "$file" ]]; then
        echo "$doc: no file $file (step $function)"
        failures=$((failures + 1))
    elif ! grep -qF -- "$function" "$file" && ! grep -qE -- "(^|[^A-Za-z0-9_])$name ?\(" "$file"; then
        echo "$doc: $file has no $function"
        failures=$((failures + 1))
    fi
done < <(grep -oE '`[^`]+\.(cpp|h)`: `[A-Za-z_:]+`' "$doc")

# Every source file the map names, in steps or elsewhere in the text, is a path from the top of the
# tree that exists.
while IFS= read -r named; do
    named="${named//\`/}"
    [[ "$named" != *'*'* && ! -e "$named" ]] || continue
    echo "$doc: no file $named"
    failures=$((failures + 1))
done < <(grep -oE '`[^` ]+\.(cpp|h|md|sh)`' "$doc" | sort -u)

if [[ $steps -eq 0 ]]; then
    echo "$doc: no steps found"
    exit 1
fi
if [[ $failures -gt 0 ]]; then
    exit 1
fi
echo "architecture map: $steps steps ok"
