#include "Globale module/Helpers/WebBrowser.h"

#include <gtest/gtest.h>

// The Linux build hands the page to xdg-open, which a test can stand in for on PATH; Windows
// opens it through the shell, which a test cannot catch.
#if ! defined(_WIN32)
    #include "support/StandInProgram.h"

    #include <cerrno>
    #include <sys/wait.h>

using namespace lumora::test;

TEST (WebBrowser, OpensEveryPageWithoutAShellAndLeavesTheHostNoProcessToWaitFor)
{
    const StandInProgram browser ("xdg-open");
    const juce::URL pages[] {
        juce::URL ("http://10.0.0.7"),
        juce::URL ("http://10.0.0.7/a\"b;touch semicolon$(touch dollar)`touch backtick`'x"),
    };

    // "Open in browser", clicked again and again.
    constexpr size_t opens = 10;
    for (const auto& page : pages)
    {
        SCOPED_TRACE (page.toString (true));
        for (size_t i = 0; i < opens; ++i)
            WebBrowser::open (page);

        // Each time the page reached the browser whole, as its one argument.
        EXPECT_EQ (browser.takeRuns (opens), std::vector<std::string> (opens, "1|" + page.toString (true).toStdString()));
    }

    // No shell read an address.
    for (const auto* made : { "semicolon", "dollar", "backtick" })
        EXPECT_FALSE (browser.home.getChildFile (made).exists()) << made;

    // The browsers run on their own: the host has no child left, running or ended, let alone a
    // zombie for every click.
    siginfo_t child {};
    EXPECT_EQ (::waitid (P_ALL, 0, &child, WEXITED | WNOHANG | WNOWAIT), -1);
    EXPECT_EQ (errno, ECHILD);
}
#endif
