#!/usr/bin/env bash
# tests/cmake/ninja-dependencies-test.sh [compiler launcher]: a small Ninja project with a folder and
# a header holding a '&', built with cmake/NinjaDependencies.cmake (and the launcher, ccache for
# one, when given): a second build compiles nothing, and a touched header recompiles exactly the
# objects that include it, in a unity batch and compiled on their own.
set -uo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
launcher="${1:-}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
project="$work/project"
mkdir -p "$project/cmake" "$project/One&Two" "$project/plain"
cp "$source_dir/cmake/NinjaDependencies.cmake" "$source_dir/cmake/depfile-links.sh" "$project/cmake/"

printf '#pragma once\ninline int valueOne() { return 1; }\n' > "$project/One&Two/Value & One.h"
printf '#pragma once\ninline int valueTwo() { return 2; }\n' > "$project/One&Two/ValueTwo.h"
printf '#pragma once\ninline int valuePlain() { return 3; }\n' > "$project/plain/Plain.h"
printf '#include "Value & One.h"\nint one() { return valueOne(); }\n' > "$project/One&Two/Alone.cpp"
printf '#include "One&Two/ValueTwo.h"\nint two() { return valueTwo(); }\n' > "$project/plain/Batched.cpp"
printf '#include "plain/Plain.h"\n#include "One&Two/Value & One.h"\nint three() { return valuePlain() + valueOne(); }\n' > "$project/plain/Other.cpp"
printf 'int one();\nint two();\nint three();\nint main() { return one() + two() + three() == 7 ? 0 : 1; }\n' > "$project/plain/Main.cpp"
cat > "$project/CMakeLists.txt" << 'CMAKE'
cmake_minimum_required(VERSION 3.22)
project(AmpersandPaths CXX)
include(cmake/NinjaDependencies.cmake)
add_executable(program plain/Main.cpp plain/Batched.cpp plain/Other.cpp "One&Two/Alone.cpp")
target_include_directories(program PRIVATE "${PROJECT_SOURCE_DIR}")
set_target_properties(program PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
set_source_files_properties("One&Two/Alone.cpp" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
lumora_plain_object_paths("${PROJECT_SOURCE_DIR}")
CMAKE

failures=0
fail()
{
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# compiled <what>: builds and prints the objects compiled, one a line.
compiled()
{
    ninja -C "$work/build" > "$work/output" 2>&1 || fail "$1: the build failed: $(cat "$work/output")"
    grep -oE 'Building CXX object .*' "$work/output" | sed -E "s/^Building CXX object //; s/^'(.*)'\$/\\1/" | sort
}

configure=(cmake -S "$project" -B "$work/build" -G Ninja)
[[ -z "$launcher" ]] || configure+=("-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher")
"${configure[@]}" > "$work/output" 2>&1 || { cat "$work/output"; exit 1; }
[[ -n "$(compiled "first build")" ]] || fail "the first build compiled nothing"

again="$(compiled "a build with nothing changed")"
[[ -z "$again" ]] || fail "a build with nothing changed compiled: $again"

# The unity batch holds Main, Batched and Other; Alone compiles on its own.
cases=(
    "One&Two/Value & One.h|batch alone"
    "One&Two/ValueTwo.h|batch"
    "plain/Plain.h|batch"
    "One&Two/Alone.cpp|alone"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r file expected <<< "$entry"
    touch "$project/$file"
    objects="$(compiled "after $file")"
    found=""
    [[ "$objects" == *unity_0_cxx.cxx.o* ]] && found+="batch "
    [[ "$objects" == *Alone.cpp.o* ]] && found+="alone "
    [[ "${found% }" == "$expected" && "$(wc -l <<< "$objects")" -eq $(wc -w <<< "$expected") ]] ||
        fail "touching $file compiled: ${objects//$'\n'/, } (expected: $expected)"
done

if [[ $failures -gt 0 ]]; then
    exit 1
fi
echo "ninja dependencies: ok"
