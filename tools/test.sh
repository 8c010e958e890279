#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test inside private network
# namespaces: the release build with the plug-ins and the host harness, then the address and
# undefined-behaviour sanitizer build, then the suites whose code runs on several threads (ctest
# -L threads) under the thread sanitizer; then the plug-in validators on the release deliverables
# (built once and kept outside the clone); then the Windows cross-build under wine with its
# end-to-end run; last a short run of the parsers' fuzzers.
#
# The tests wait at times (on sockets, timers, the simulated units and the windows), so each build
# after the first runs beside the tests of the build before it, at the lowest priority while they
# run: it takes the time the tests leave and slows them little. The tests' output shows as they
# run; a build's output goes to build/logs/<build>.log, and its end is shown when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
bash tools/format.sh --check

bash tools/build.sh release

ctest_args=(--output-on-failure --no-tests=error -j "${LUMORA_TEST_JOBS:-2}")
run_ctest() {
    tools/netns/run-in-netns.sh --units 2 -- ctest --test-dir "build/$1" "${ctest_args[@]}"
}
asan_tests() {
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest asan
}
tsan_tests() {
    # Without address randomisation the sanitizer's memory layout fits kernels that randomise more
    # than it expects.
    TSAN_OPTIONS=second_deadlock_stack=1 tools/netns/run-in-netns.sh --units 2 -- \
        setarch "$(uname -m)" -R ctest --test-dir build/tsan "${ctest_args[@]}" -L threads
}
windows_tests() {
    tools/netns/run-in-netns.sh --units 1 -- ctest --test-dir build/windows "${ctest_args[@]}"
}

# Each stage's heading shows the time the command has taken so far, minutes:seconds.
heading() {
    printf '== %s (at %d:%02d)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60))
}

status=0
tests_pid=""
# Runs one stage's tests in the background; end_tests waits for them.
start_tests() {
    heading "$1"
    shift
    "$@" &
    tests_pid=$!
}
end_tests() {
    if [[ -n "$tests_pid" ]]; then
        wait "$tests_pid" || status=1
        tests_pid=""
    fi
}
logs=build/logs
mkdir -p "$logs"
build_pid=""
# A build still running when the command ends (a failure, an interrupt) goes with it.
trap '[[ -z "$build_pid" ]] || kill -- -"$build_pid" 2> /dev/null || true' EXIT
# Builds beside the running tests at the lowest priority, and at normal priority once those tests
# have ended: a build that outlives them would otherwise crawl beside whatever else the machine runs.
# A failed build ends the run once those tests have ended; with --reported-later the stage that uses
# it reports the failure.
build_beside() {
    local fatal=1
    if [[ "$1" == --reported-later ]]; then
        fatal=0
        shift
    fi
    local name="$1"
    shift
    # In a process group of its own, so that its compilers get their priority back together.
    nice -n 19 setsid "$@" > "$logs/$name.log" 2>&1 &
    build_pid=$!
    end_tests
    renice -n 0 -g "$build_pid" > /dev/null 2>&1 || true
    local built=1
    wait "$build_pid" || built=0
    build_pid=""
    if [[ $built == 0 && $fatal == 1 ]]; then
        tail -n 40 "$logs/$name.log"
        echo "== the $name build failed (output in $logs/$name.log)"
        exit 1
    fi
}

start_tests "release tests" run_ctest release
build_beside asan bash tools/build.sh asan

start_tests "sanitizer tests (address, undefined)" asan_tests
build_beside tsan bash tools/build.sh tsan

start_tests "thread sanitizer tests (the suites that run on several threads)" tsan_tests
build_beside --reported-later validators bash tools/validators/build.sh

start_tests "plug-in validators" bash tools/validators/run.sh release
build_beside windows bash tools/build.sh windows

start_tests "Windows tests under wine" windows_tests
build_beside --reported-later fuzz bash tools/build.sh fuzz lumora_fuzzers

heading "Windows end-to-end run under wine"
tools/netns/run-in-netns.sh --units 1 -- tools/windows/end-to-end.sh || status=1
heading "fuzzers of the parsers (a few seconds each)"
bash tools/fuzz.sh 5 || status=1
heading "done"
exit $status
