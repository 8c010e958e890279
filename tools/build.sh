#!/usr/bin/env bash
# Configures and builds one preset: tools/build.sh release|debug|asan|tsan|fuzz|windows [targets...]
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-release}"
shift || true

# A compiler cache, when the machine has one, makes rebuilds in further checkouts cheap.
launcher=()
if command -v ccache > /dev/null; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
    # Builds with debug information (the sanitizer builds) would otherwise be cached per checkout
    # folder, and a fresh clone elsewhere would compile everything again.
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
    # JUCE's core module holds the date and time of its compile (__DATE__ and __TIME__, for
    # Time::getCompilationDate, which nothing calls): the cache would miss it in every build, about
    # 25 s of a core each time.
    export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
pictures=()
if [[ "$preset" == windows ]]; then
    # The cross-build needs the MinGW image libraries (cached).
    LUMORA_MINGW_DEPS="$(bash tools/windows/mingw-deps.sh)"
    export LUMORA_MINGW_DEPS
fi
if [[ "$preset" == windows || "$preset" == asan || "$preset" == tsan ]]; then
    # The pictures as the release build draws them: the cross-build cannot run a tool it builds, and
    # the sanitizer builds would only draw the same pictures again.
    bash tools/build.sh release lumora_resources
    pictures=(-DLUMORA_HOST_PICTURES="$PWD/build/release/resources/pictures")
fi
# A preset that changes the compiler would make CMake drop the cache and with it the preset's own
# settings: a build folder configured before the presets last changed is configured afresh.
presets_stamp="build/$preset/.presets-stamp"
if [[ -f "build/$preset/CMakeCache.txt" && CMakePresets.json -nt "$presets_stamp" ]]; then
    rm -rf "build/$preset/CMakeCache.txt" "build/$preset/CMakeFiles/"[0-9]*
fi
cmake --preset "$preset" "${launcher[@]}" "${pictures[@]}" > /dev/null
touch "$presets_stamp"

if [[ $# -gt 0 ]]; then
    cmake --build "build/$preset" --target "$@"
else
    cmake --build "build/$preset"
fi
