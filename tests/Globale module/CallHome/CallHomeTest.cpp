/*
 * Drives the update check end to end against local test servers. It covers the once-a-day date
 * file under XDG_DATA_HOME and the errors LoadFile and SafeFile report when files or folders are
 * in the way. It also covers the automatic check run on a worker, the manual check with its
 * message boxes, the 64 KiB reply limit, and the cancelling of a stalled request by stopping the
 * workers. UpdateCheck points the design's updateHost at each server's port, and ScreenRecorder
 * captures the boxes and the opened pages so the tests can answer them. Each run pumps messages
 * until no worker runs, then dispatches what the check posted to the message thread.
 */
#include "Globale module/CallHome/CallHome.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/Helpers/Workers.h"
#include "support/MessagePump.h"
#include "support/ScreenRecorder.h"
#include "support/ScriptedServer.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"
#include "support/Wine.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace lumora::test;
using namespace std::chrono_literals;

namespace
{
// Reply bodies in the server's comma- and colon-separated form: updateReply offers 1_5_5 with
// update true, while latestReply names the version the request itself carries and says false.
constexpr const char* updateReply = R"("version":"1_5_5","update":true,"path":"/Download/LumoraRC-1_5_5.zip")";
constexpr const char* latestReply = R"("version":"1_5_4","update":false,"path":"/Download/LumoraRC-1_5_4.zip")";

std::string httpReply (const std::string& body)
{
    // Content-Length counts the body's bytes, and Connection: close ends the exchange, so the
    // client knows where the body stops.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string (body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

/** The request line of a recorded request. */
std::string requestLine (const std::string& request)
{
    // If the request holds no CRLF, find gives npos and substr returns the whole request.
    return request.substr (0, request.find ("\r\n"));
}

/** Accepts connections and holds them open without a word until it is destroyed. */
class SilentServer
{
public:
    std::uint16_t port() const { return listener.localPort(); }
    bool wasConnected() const { return connected; }

private:
    // Accepts in 50 ms slices so that a stop request is seen quickly. Each accepted socket is kept
    // in held, so the peer sees a connection that stays open and never answers; all of them close
    // when serve returns.
    void serve (const std::stop_token& stop)
    {
        const platform::ShouldStop shouldStop = [&stop]
        { return stop.stop_requested(); };

        std::vector<platform::TcpSocket> held;
        while (! stop.stop_requested())
        {
            auto connection = listener.accept (50ms, shouldStop);
            if (connection.isOpen())
            {
                held.push_back (std::move (connection));
                connected = true;
            }
        }
    }

    platform::TcpListener listener { platform::TcpListener::listen (0x7f000001, 0, 8) };
    std::atomic<bool> connected { false };
    // Declared after listener and connected so the thread starts only once both exist. It is also
    // destroyed first: jthread's destructor requests a stop and joins before the listener closes.
    std::jthread thread { [this] (std::stop_token stop)
                          { serve (stop); } };
};

struct UpdateCheck : public ::testing::Test
{
    // Only the host changes; the check still appends its own /Plugin/... path, so its requests
    // reach the local server.
    void pointAt (std::uint16_t port) { design.updateHost = "http://127.0.0.1:" + std::to_string (port); }

    static juce::File dataHome() { return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})); }
    static juce::File updateSettings() { return dataHome().getChildFile ("Quellmar/Brindaxel/UpdateSettings.ini"); }

    static std::string todaysDate()
    {
        const auto now = juce::Time::getCurrentTime();
        // The stored form is the day of the year counted from 0, three colons, then the years
        // since 1900: 15 March 2025 gives 73:::125.
        return std::to_string (now.getDayOfYear()) + ":::" + std::to_string (now.getYear() - 1900);
    }

    /** Runs the automatic check to its end on a worker, as the editor starts it. */
    void runAutomaticCheck()
    {
        // The CallHome is copied into the lambda, which is mutable so calling may change its own
        // copy; the stop token lets workers.stop end it.
        workers.start ([check = CallHome (&data, &design)] (std::stop_token stop) mutable
                       { check.calling (stop); });
        // An ASSERT inside a void helper only returns from the helper, so the test body goes on
        // after such a failure.
        ASSERT_TRUE (pumpMessagesUntil ([this]
                                        { return workers.running() == 0; }));
        dispatchPendingMessages(); // what the check handed the message thread before it ended
    }

    void runManualCheck()
    {
        // The test expects ManualCheck to return 1 while its job runs on workers.
        EXPECT_EQ (CallHome (&data, &design).ManualCheck (workers), 1);
        ASSERT_TRUE (pumpMessagesUntil ([this]
                                        { return workers.running() == 0; }));
        dispatchPendingMessages(); // what the check handed the message thread before it ended
    }

    ProductDesign design;
    GlobalData data { &design };
    ScreenRecorder screen;
    Workers workers; // last: its jobs end before the rest goes
};
}

//==============================================================================
LUMORA_THREADED_SUITE (UpdateCheck);

TEST_F (UpdateCheck, RecordsTheDateWhenACheckIsDueAndOnlyThen)
{
    // One CallHome is used for all steps. The first step finds no file, so it is due and writes
    // the date. A later hour on the same day is not due and leaves the file as it is. The next day
    // and a day in the next year are due and overwrite the date.
    CallHome check (&data, &design);
    const struct
    {
        juce::Time when;
        bool due;
        const char* file;
    } steps[] {
        { juce::Time (2025, 2, 15, 10, 0), true, "73:::125" }, // no file yet
        { juce::Time (2025, 2, 15, 23, 59), false, "73:::125" },
        { juce::Time (2025, 2, 16, 0, 1), true, "74:::125" },
        { juce::Time (2026, 0, 6, 12, 0), true, "5:::126" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.when.toString (true, true));
        EXPECT_EQ (check.IsCheckDue (step.when), step.due);
        EXPECT_EQ (readText (updateSettings()), step.file);
    }
}

// Each case starts from a deleted file. Text that is not a number reads as 0, and leading spaces
// are skipped. An empty file gives -5. A file without ':::', or no file at all, gives -10.
TEST_F (UpdateCheck, ReadsTheStoredDateAndTellsWhatIsWrongWithTheFile)
{
    const struct
    {
        std::optional<std::string> content; // nothing: no file
        int result, day, year;
    } cases[] {
        { "73:::125", 1, 73, 125 },
        { " 7::: 9", 1, 7, 9 },
        { "x:::y", 1, 0, 0 },
        { "73::", 1, 73, 0 }, // the year would start beyond the end
        { "", -5, 0, 0 },
        { "73125", -10, 0, 0 },
        { std::nullopt, -10, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.content.value_or ("<no file>"));
        updateSettings().deleteFile();
        if (c.content.has_value())
            writeText (updateSettings(), *c.content);

        CallHome check (&data, &design);
        EXPECT_EQ (check.LoadFile(), c.result);
        EXPECT_EQ (check.storedDay, c.day);
        EXPECT_EQ (check.storedYear, c.year);
    }

    updateSettings().deleteFile();
    updateSettings().createDirectory();
    // A folder standing where the file belongs makes LoadFile return 0.
    EXPECT_EQ (CallHome (&data, &design).LoadFile(), 0);

#if ! defined(_WIN32) // FIFOs are what Linux folders hold
    // A FIFO in its place holds no date, and the worker reading it never waits for a writer.
    updateSettings().deleteRecursively();
    ASSERT_TRUE (makeFifo (updateSettings()));
    const FifoRescue rescue (updateSettings(), 2s);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ (CallHome (&data, &design).LoadFile(), -10);
    // Finishing in under one second shows that LoadFile did not block on the FIFO.
    EXPECT_LT (std::chrono::steady_clock::now() - start, 1s);
#endif
}

// A plain file stands where the maker's folder, or the device folder below it, has to go. Load and
// save fail with results one level apart, and the check still counts as due.
TEST_F (UpdateCheck, ReportsFoldersThatCannotBeMade)
{
    const auto makerFolder = dataHome().getChildFile ("Quellmar");
    const struct
    {
        juce::File inTheWay; // a file where a folder has to go
        int loadResult, saveResult, loadCode, saveCode;
        const char* message;
    } cases[] {
        { makerFolder, -3, -4, 103, 114, "Error on create the company folder in AppData folder" },
        { makerFolder.getChildFile ("Brindaxel"), -4, -5, 104, 115, "Error on create the device folder in AppData folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        makerFolder.deleteRecursively();
        writeText (c.inTheWay, "not a folder");

        CallHome check (&data, &design);
        EXPECT_EQ (check.LoadFile(), c.loadResult);
        EXPECT_EQ (check.SafeFile ("1:::125"), c.saveResult);
        // Neither reading nor writing the date has to succeed for the check to be due.
        EXPECT_TRUE (check.IsCheckDue (juce::Time (2025, 2, 15, 10, 0)));

        // The log lies below the maker's folder too, so only a device-level failure can be read back.
        if (c.inTheWay == makerFolder)
            continue;

        const auto log = readText (logFile (dataHome(), "LumoraRC"));
        // Log entries have the form code, three colons, message.
        EXPECT_NE (log.find (std::to_string (c.loadCode) + ":::" + c.message), std::string::npos) << log;
        EXPECT_NE (log.find (std::to_string (c.saveCode) + ":::" + c.message), std::string::npos) << log;
    }
}

TEST_F (UpdateCheck, ReportsAMakerFolderItMayNotCreate)
{
    // The data home becomes a read-only folder. Without write rights neither load nor save can
    // create the maker's folder, and both return -1.
    const auto readOnly = dataHome().getChildFile ("read-only");
    readOnly.createDirectory();
    readOnly.setReadOnly (true);
    setDataHome (readOnly);

    // The results are copied out so that they are checked only after the user's rights come back.
    int loadResult = 0, saveResult = 0;
    {
        ScopedUnprivilegedUser nobody;
        // The test is skipped where rights cannot be dropped and the folder stays writable.
        if (! nobody.isActive() && readOnly.hasWriteAccess())
            GTEST_SKIP() << "cannot take the right to write away";

        CallHome check (&data, &design);
        loadResult = check.LoadFile();
        saveResult = check.SafeFile ("1:::125");
    }

    EXPECT_EQ (loadResult, -1);
    EXPECT_EQ (saveResult, -1);
}

//==============================================================================
TEST_F (UpdateCheck, AutomaticCheckAsksAboutAnUpdateAndOpensTheDownloadPage)
{
    // One scripted reply answers the request. The request line must carry the serial's piece and
    // version 1_5_4, and the date file must hold today. One question box, owned by this instance's
    // window, must come up.
    ScriptedServer server ({ httpReply (updateReply) });
    pointAt (server.port());
    data.SetSerial ("LUM0001234");

    runAutomaticCheck();

    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (requestLine (server.requests()[0]), std::string ("GET /Plugin/") + CallHome::platformWord + "/0001234/1_5_4 HTTP/1.1");
    EXPECT_EQ (readText (updateSettings()), todaysDate());

    ASSERT_EQ (screen.boxes.size(), 1u);
    const auto& question = screen.boxes[0];
    EXPECT_EQ (question.owner, InstanceWindows::idOf (&data));
    EXPECT_EQ (question.options.getIconType(), juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (question.options.getTitle(), "Plug-in update available");
    EXPECT_EQ (question.options.getMessage(), "Do you want to download the latest version of the plug-in?");
    ASSERT_EQ (question.options.getNumButtons(), 2);
    EXPECT_EQ (question.options.getButtonText (0), "OK");
    EXPECT_EQ (question.options.getButtonText (1), "Cancel");

    // answer takes the box's result rather than a button index: 1 opens the download page, and 0
    // does nothing, as the manual test also shows.
    question.answer (1);
    EXPECT_EQ (screen.openedPages(), std::vector<juce::String> { design.updateHost + "/Download/LumoraRC-1_5_5.zip" });

    // The automatic check also writes two entries about deleting device choices to a second log.
    const auto log = readText (logFile (dataHome(), "Pellido"));
    EXPECT_NE (log.find ("0:::Delete Choose Device and v3:::"), std::string::npos) << log;
    EXPECT_NE (log.find ("0:::Delete Choose Device and v3 done:::"), std::string::npos) << log;

    // The same day again: no request.
    runAutomaticCheck();
    EXPECT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (screen.boxes.size(), 1u);
}

// No case shows a box or opens a page, yet every case writes today's date, even the one with no
// serial, which sends no request. A short serial still sends a request, with an empty piece. Paths
// that hold shell text or name another host are not opened.
TEST_F (UpdateCheck, AutomaticCheckStaysSilentUnlessItCanOfferAnUpdate)
{
    const struct
    {
        const char* name;
        std::string serial;
        std::string reply;
        size_t requests;
    } cases[] {
        { "no serial number: the day counts all the same", "", updateReply, 0 },
        { "a short serial number", "LU", latestReply, 1 },
        { "the latest version", "LUM0001234", latestReply, 1 },
        { "a page that is not there", "LUM0001234", "<html>404 Not Found</html>", 1 },
        { "a reply without colons", "LUM0001234", "nothing to read", 1 },
        { "a path beyond the end", "LUM0001234", R"("version":"1_5_5","update":true,"path":)", 1 },
        { "a path with shell text", "LUM0001234", R"x("version":"1_5_5","update":true,"path":"/x$(reboot)")x", 1 },
        { "a path to another host", "LUM0001234", R"("version":"1_5_5","update":true,"path":"//elsewhere.example/x")", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        updateSettings().deleteFile();
        ScriptedServer server ({ httpReply (c.reply) });
        pointAt (server.port());
        data.SetSerial (c.serial);

        runAutomaticCheck();

        // ASSERT here ends the whole loop if the request count is wrong, so requests()[0] below is
        // never read from an empty list.
        ASSERT_EQ (server.requests().size(), c.requests);
        if (c.requests > 0)
        {
            EXPECT_EQ (requestLine (server.requests()[0]), "GET /Plugin/" + std::string (CallHome::platformWord) + "/" + CallHome::serialPiece (c.serial) + "/1_5_4 HTTP/1.1");
        }
        EXPECT_EQ (readText (updateSettings()), todaysDate());
        EXPECT_TRUE (screen.boxes.empty());
        EXPECT_TRUE (screen.openedPages().empty());
    }
}

TEST_F (UpdateCheck, AutomaticCheckOfAGoneInstanceAsksNothing)
{
    ScriptedServer server ({ httpReply (updateReply) });
    pointAt (server.port());

    // The instance is destroyed before calling runs, so the question that the reply brings has no
    // instance to belong to.
    auto instance = std::make_unique<GlobalData> (&design);
    instance->SetSerial ("LUM0001234");
    CallHome check (instance.get(), &design);
    instance.reset();

    // The check holds copies only; its question finds its instance gone.
    check.calling ({});
    dispatchPendingMessages();

    EXPECT_EQ (server.requests().size(), 1u);
    EXPECT_TRUE (screen.boxes.empty());
}

// Every reply, whether an update, the latest version or an unreadable one, gets exactly one box.
// The manual check differs from the automatic one in its POST request, the capitalised Plug-In
// wording and NoIcon.
TEST_F (UpdateCheck, ManualCheckAnswersWithABoxForEveryReply)
{
    const struct
    {
        const char* name;
        std::string serial;
        std::string reply;
        juce::MessageBoxIconType icon;
        const char* title;
        const char* message;
        int buttons;
    } cases[] {
        { "an update", "LUM0001234", updateReply, juce::MessageBoxIconType::NoIcon, "Plug-In update available", "Do you want to download the latest version of the Plug-In?", 2 },
        { "the latest version", "LUM0001234", latestReply, juce::MessageBoxIconType::InfoIcon, "Perfect", "you are on the latest version", 1 },
        { "no serial number", "", latestReply, juce::MessageBoxIconType::InfoIcon, "Perfect", "you are on the latest version", 1 },
        { "a page that is not there", "LUM0001234", "<html>404 Not Found</html>", juce::MessageBoxIconType::InfoIcon, "Server is unavailable", "Please check your internet connection", 1 },
        { "a reply without colons", "LUM0001234", "nothing to read", juce::MessageBoxIconType::InfoIcon, "Server is unavailable", "Please check your internet connection", 1 },
        { "a path beyond the end", "LUM0001234", R"("version":"1_5_5","update":true,"path":)", juce::MessageBoxIconType::InfoIcon, "Server is unavailable", "Please check your internet connection", 1 },
        { "a path with shell text", "LUM0001234", R"("version":"1_5_5","update":true,"path":"/x`id`")", juce::MessageBoxIconType::InfoIcon, "Server is unavailable", "Please check your internet connection", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The boxes are cleared for each case so that index 0 always holds this case's box.
        screen.boxes.clear();
        ScriptedServer server ({ httpReply (c.reply) });
        pointAt (server.port());
        data.SetSerial (c.serial);

        runManualCheck();

        ASSERT_EQ (server.requests().size(), 1u);
        EXPECT_EQ (requestLine (server.requests()[0]), "POST /Plugin/" + std::string (CallHome::platformWord) + "/" + CallHome::serialPiece (c.serial) + "/1_5_4 HTTP/1.1");

        ASSERT_EQ (screen.boxes.size(), 1u);
        const auto& box = screen.boxes[0].options;
        EXPECT_EQ (box.getIconType(), c.icon);
        EXPECT_EQ (box.getTitle(), c.title);
        EXPECT_EQ (box.getMessage(), c.message);
        EXPECT_EQ (box.getNumButtons(), c.buttons);
    }

    // The manual check leaves the date of the automatic one alone.
    EXPECT_FALSE (updateSettings().exists());
}

// longestReply is the limit: a body of exactly that size is read and parsed, and one byte more
// makes the reply unusable. A reply without Content-Length that never ends is cut off rather than
// read to its end.
TEST_F (UpdateCheck, AReplyLongerThan64KiBIsUnusableAndIsNotReadToItsEnd)
{
    const auto padded = [] (std::size_t length)
    {
        // Pads latestReply with trailing spaces to the given length without changing what it says.
        std::string reply (latestReply);
        reply.resize (length, ' ');
        return reply;
    };
    // With no Content-Length and the server repeating its last segment, this body never ends.
    const auto endlessHead = std::string ("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") + latestReply;

    const struct
    {
        const char* name;
        std::vector<std::string> segments;
        ScriptedServer::Ending ending;
        const char* title;
    } cases[] {
        { "exactly 64 KiB", { httpReply (padded (CallHome::longestReply)) }, ScriptedServer::Ending::close, "Perfect" },
        { "one byte more", { httpReply (padded (CallHome::longestReply + 1)) }, ScriptedServer::Ending::close, "Server is unavailable" },
        { "a reply without end", { endlessHead, std::string (8192, ' ') }, ScriptedServer::Ending::repeatLastSegment, "Server is unavailable" },
    };

    data.SetSerial ("LUM0001234");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        screen.boxes.clear();
        ScriptedServer server (c.segments, std::chrono::milliseconds (0), c.ending);
        pointAt (server.port());

        // The check ends although the server would go on sending for ever.
        runManualCheck();
        ASSERT_EQ (screen.boxes.size(), 1u);
        EXPECT_EQ (screen.boxes[0].options.getTitle(), c.title);

        // Once the check has let go of the connection the server cannot send more than the two
        // sides' socket buffers hold.
        ASSERT_TRUE (pumpMessagesUntil ([&server]
                                        { return server.isIdle(); }));
        // The bound is 32 MiB, that is 32 shifted left by 20.
        EXPECT_LT (server.bytesSent(), std::size_t { 32 } << 20);
    }

    // The automatic check gives up on such a reply without a word.
    ScriptedServer endless ({ endlessHead, std::string (8192, ' ') }, std::chrono::milliseconds (0), ScriptedServer::Ending::repeatLastSegment);
    pointAt (endless.port());
    screen.boxes.clear();
    // On the endless reply the automatic check sends one request and posts no box.
    runAutomaticCheck();
    EXPECT_EQ (endless.requests().size(), 1u);
    EXPECT_TRUE (screen.boxes.empty());
}

// Here the buttons are Download and Cancel, and downloadPath keeps the path taken from the reply.
TEST_F (UpdateCheck, ManualCheckOpensTheDownloadPageOnlyWhenAskedTo)
{
    ScriptedServer server ({ httpReply (updateReply) });
    pointAt (server.port());
    data.SetSerial ("LUM0001234");

    runManualCheck();
    ASSERT_EQ (screen.boxes.size(), 1u);
    EXPECT_EQ (screen.boxes[0].options.getButtonText (0), "Download");
    EXPECT_EQ (screen.boxes[0].options.getButtonText (1), "Cancel");
    EXPECT_EQ (CallHome::downloadPath.get(), "/Download/LumoraRC-1_5_5.zip");

    screen.boxes[0].answer (0);
    EXPECT_TRUE (screen.openedPages().empty());

    screen.boxes[0].answer (1);
    EXPECT_EQ (screen.openedPages(), std::vector<juce::String> { design.updateHost + "/Download/LumoraRC-1_5_5.zip" });
}

TEST_F (UpdateCheck, ManualCheckShowsNothingWithoutAConnection)
{
    {
        // The listener is bound and then closed again, which leaves a local port that nothing
        // listens on, so the connection is refused.
        auto listener = platform::TcpListener::listen (0x7f000001, 0, 1);
        pointAt (listener.localPort()); // closed again when the listener goes
    }
    data.SetSerial ("LUM0001234");

    runManualCheck();
    // Unlike an unreadable reply, a failed connection shows no box at all.
    EXPECT_TRUE (screen.boxes.empty());
}

TEST_F (UpdateCheck, StoppingTheWorkersEndsAStalledRequest)
{
    // On Windows closing a request's handle ends its blocked read; wine's WinINet keeps reading,
    // ignores the receive time-out, and the silent server would hold the test for ever.
    if (runsUnderWine())
        GTEST_SKIP() << "wine's WinINet cannot cancel a request that waits for its reply";

    SilentServer server;
    pointAt (server.port());
    data.SetSerial ("LUM0001234");

    // A manual and an automatic check both run on workers and both hang on the silent server;
    // stopping the workers has to end both.
    CallHome (&data, &design).ManualCheck (workers);
    workers.start ([check = CallHome (&data, &design)] (std::stop_token stop) mutable
                   { check.calling (stop); });
    ASSERT_TRUE (pumpMessagesUntil ([&server]
                                    { return server.wasConnected(); }));

    // Far below the request's own time-out: the stop cancels the connection.
    const auto started = std::chrono::steady_clock::now();
    workers.stop();
    // A third of requestTimeoutMs stays well below the request's own time-out, so only the
    // cancellation can finish in time.
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (CallHome::requestTimeoutMs / 3));

    dispatchPendingMessages();
    // A check ended by a stop posts no box.
    EXPECT_TRUE (screen.boxes.empty());
}
