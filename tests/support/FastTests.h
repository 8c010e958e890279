#pragma once

/** Marks a test file whose tests construct no processor, open no socket and need neither a display
    nor the message thread: parsers, tables, layout arithmetic, texts and files in the test's own
    home. tests/CMakeLists.txt compiles such a file into lumora_fast_tests (ctest label "fast"),
    which runs without root or the namespace runner and ends at the first network socket a test
    opens (FastTestMain.cpp). Put the mark once, after the includes. */
#define LUMORA_FAST_TESTS static_assert (true)
