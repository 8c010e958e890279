#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test inside private network
# namespaces: the release build with the plug-ins and the host harness, then the address and
# undefined-behaviour sanitizer build, then the suites whose code runs on several threads (ctest
# -L threads) under the thread sanitizer; then the plug-in validators on the release deliverables
# (built once and kept outside the clone); then the Windows cross-build under wine with its
# end-to-end run; last a short run of the parsers' fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
bash tools/format.sh --check

bash tools/build.sh release
bash tools/build.sh asan
bash tools/build.sh tsan
bash tools/build.sh windows

ctest_args=(--output-on-failure --no-tests=error -j "${LUMORA_TEST_JOBS:-2}")
run_ctest() {
    tools/netns/run-in-netns.sh --units 2 -- ctest --test-dir "build/$1" "${ctest_args[@]}"
}

status=0
echo "== release tests"
run_ctest release || status=1
echo "== sanitizer tests (address, undefined)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest asan || status=1
echo "== thread sanitizer tests (the suites that run on several threads)"
# Without address randomisation the sanitizer's memory layout fits kernels that randomise more
# than it expects.
TSAN_OPTIONS=second_deadlock_stack=1 tools/netns/run-in-netns.sh --units 2 -- \
    setarch "$(uname -m)" -R ctest --test-dir build/tsan "${ctest_args[@]}" -L threads || status=1
echo "== plug-in validators"
bash tools/validators/run.sh release || status=1
echo "== Windows tests under wine"
tools/netns/run-in-netns.sh --units 1 -- ctest --test-dir build/windows "${ctest_args[@]}" || status=1
echo "== Windows end-to-end run under wine"
tools/netns/run-in-netns.sh --units 1 -- tools/windows/end-to-end.sh || status=1
echo "== fuzzers of the parsers (a few seconds each)"
bash tools/fuzz.sh 5 || status=1
exit $status
