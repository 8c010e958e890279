#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test inside private network
# namespaces: the release build with the plug-ins and the host harness, then the sanitizer build;
# then the plug-in validators on the release deliverables (built once and kept outside the clone);
# last a short run of the parsers' fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
bash tools/format.sh --check

bash tools/build.sh release
bash tools/build.sh asan

run_ctest() {
    tools/netns/run-in-netns.sh --units 2 -- \
        ctest --test-dir "build/$1" --output-on-failure --no-tests=error -j "${LUMORA_TEST_JOBS:-2}"
}

status=0
echo "== release tests"
run_ctest release || status=1
echo "== sanitizer tests (address, undefined)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest asan || status=1
echo "== plug-in validators"
bash tools/validators/run.sh release || status=1
echo "== fuzzers of the parsers (a few seconds each)"
bash tools/fuzz.sh 5 || status=1
exit $status
