#pragma once

/** Marks a test suite whose code runs on several threads at once. tests/CMakeLists.txt reads these
    marks: it labels the suite's tests "netns-threads", and the thread-sanitizer stage of the test
    command runs them (and compiles only the files that hold them). */
#define LUMORA_THREADED_SUITE(suite) static_assert (sizeof (#suite) > 1, "a suite's name")
