#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Source/PluginProcessor.h"
#include "Source/processor/StateSilenceWatch.h"
#include "Source/unit/StateMessage.h"
#include "support/ChildProgram.h"
#include "support/LoopbackUnit.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"
#include "support/ThreadedSuite.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <cstdio>
#if ! defined(_WIN32)
    #include <csignal>
    #include <unistd.h>
#endif
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace lumora;
using namespace lumora::test;
using namespace std::chrono_literals;

// Processes of one machine that take their units' state on one port: a host that runs each
// plug-in in a process of its own, two deliverables in one host, two hosts. Only one of them can
// bind the port; every one of them must hear its own unit.

namespace
{
using Clock = std::chrono::steady_clock;

/** The control a test turns, and the row that tells the units apart. */
constexpr int turnedControl = 1;
constexpr int markRow = 13;

/** How soon a turn of a unit must reach every process that listens to it. */
constexpr auto turnReachesEveryProcess = 2000ms;

/** A child lives no longer than this, even when its parent never ends it. */
constexpr auto childLifetime = 3 * patience;

/** An address of this machine for a second unit, other than 127.0.0.1; empty when there is none. */
std::string secondUnitAddress()
{
#if defined(_WIN32)
    // wine binds a UDP socket given a loopback address to the whole loopback interface, and its
    // datagrams leave from 127.0.0.1; an address of the runner's studio namespace stays the sender's.
    return juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("LUMORA_NETNS_STUDIO_IPS", {}), " ", {})[0].toStdString();
#else
    return "127.0.0.2";
#endif
}

/** What a state datagram of a test's unit tells: which unit sent it (the mark) and its control. */
struct UnitState
{
    int mark = 0;
    int value = 0;
    bool changed = false;

    /** Nothing for an empty text: no datagram came. */
    static std::optional<UnitState> of (const std::string& datagram)
    {
        if (datagram.empty())
            return std::nullopt;

        const auto rows = parseStateMessage (datagram).rows;
        return UnitState { static_cast<int> (rows[markRow][StateMessage::value]),
                           static_cast<int> (rows[turnedControl][StateMessage::value]),
                           rows[turnedControl][StateMessage::changed] != 0 };
    }

    bool isTurnTo (int turnedTo) const noexcept { return value == turnedTo && changed; }
};

/** What a host hears of the plug-in's parameters. */
struct HostEars : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        const std::scoped_lock lock (mutex);
        heard[index] = value;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::optional<float> lastValueOf (int index)
    {
        const std::scoped_lock lock (mutex);
        const auto found = heard.find (index);
        return found != heard.end() ? std::optional (found->second) : std::nullopt;
    }

    std::mutex mutex;
    std::map<int, float> heard;
};

/** A host of this process with one instance on the unit at 127.0.0.1, found at its stored address,
    which it hears through another process that holds the state port. */
struct HostOfThisProcess
{
    HostOfThisProcess()
    {
        writeText (juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})).getChildFile ("Quellmar/LumoraRC/1/IP.txt"), "127.0.0.1");
        processor = std::make_unique<LumoraRCProcessor>();
        processor->addListener (&ears);
    }

    ~HostOfThisProcess() { processor->removeListener (&ears); }

    /** The host's value of the knob of the unit's control 1 (LowBoost) shows the unit's value. */
    bool has (int unitValue)
    {
        const auto heard = ears.lastValueOf (0);
        return heard.has_value() && std::abs (*heard - static_cast<float> (unitValue) / 127.0f) < 0.001f;
    }

    /** First contact, and a turn of the unit that reaches the host. After first contact the
        instance sends the unit its own values back, in its first passes; a turn met by one of them
        on the unit is undone, so it is made again until it holds. */
    bool mirrors (sim::UnitSimulator& unit, int control)
    {
        if (! pumpMessagesUntil ([this]
                                 { return processor->isDeviceReady(); },
                                 patience))
            return false;

        for (int attempt = 0; attempt < 5; ++attempt)
        {
            unit.turn (control, 40);
            if (pumpMessagesUntil ([this]
                                   { return has (40); },
                                   2s))
                return true;
        }
        return false;
    }

    GlobalData& data() { return *processor->getGlobalData(); }

    HostEars ears;
    std::unique_ptr<LumoraRCProcessor> processor;
};

/** A child's kinds of task that hold the port. */
bool holdsThePort (const std::string& kind) { return kind == "hold" || kind == "hold-as-another-user"; }

/** What a child is asked to do until its parent ends it: "hold" the port and nothing else, as a
    host of the user's would, or as another user's would ("hold-as-another-user": with a home, and
    so a key, of its own); or "hear" its unit (by address and mark) turn the control to the value.
    It reports through files in the folder: "ready" once it holds the port or hears its unit,
    "heard" once it heard the turn, "stranger" when it took another unit's datagram for its own. */
struct ChildTask
{
    std::string kind;
    std::uint16_t port = 0;
    std::string unitAddress;
    int mark = 0;
    int value = 0;
    juce::File folder;

    std::string role() const
    {
        return kind + "," + std::to_string (port) + "," + unitAddress + "," + std::to_string (mark) + "," + std::to_string (value) + ","
               + folder.getFullPathName().toStdString();
    }

    static std::optional<ChildTask> fromRole (const std::string& role)
    {
        const auto parts = juce::StringArray::fromTokens (juce::String (role), ",", {});
        if (parts.size() < 6)
            return std::nullopt;

        ChildTask task;
        task.kind = parts[0].toStdString();
        task.port = static_cast<std::uint16_t> (parts[1].getIntValue());
        task.unitAddress = parts[2].toStdString();
        task.mark = parts[3].getIntValue();
        task.value = parts[4].getIntValue();
        // The folder comes last and may hold commas itself.
        juce::StringArray folderParts (parts);
        folderParts.removeRange (0, 5);
        task.folder = juce::File (folderParts.joinIntoString (","));
        return task;
    }

    juce::File report (const char* name) const { return folder.getChildFile (name); }
};

/** One plug-in instance's receive of its unit's state. */
struct Listener
{
    Listener (std::uint16_t port, const std::string& unitAddress)
    {
        data.devicePort = port;
        data.deviceIp.set (unitAddress);
    }

    ProductDesign design;
    GlobalData data { &design };
    Broadcast broadcast { "LUMORARC", &data };
};

struct StateAcrossProcesses : public ::testing::Test
{
    /** A unit on the address that sends its state, with its mark, to the port on its own address.
        It marks a turned control in as few messages as a unit does. */
    sim::UnitSimulator& addUnit (const std::string& address, int mark, std::uint16_t httpPort = 0)
    {
        auto config = loopbackUnitConfig (address);
        config.statePort = port;
        config.httpPort = httpPort;
        units.push_back (std::make_unique<sim::UnitSimulator> (config));
        auto& unit = *units.back();
        unit.setRow (markRow, { mark, 127, 0, 0, 0 });
        unit.setStateTarget (address);
        EXPECT_TRUE (unit.start()) << address;
        return unit;
    }

    /** Starts a child with the task; true once it is ready (it holds the port or hears its unit). */
    bool startChild (ChildTask task)
    {
        task.port = port;
        task.folder = juce::File::createTempFile ("child");
        task.folder.createDirectory();
        tasks.push_back (task);
        children.push_back (std::make_unique<ChildProgram> ("StateListenerProcess.DoesWhatItsParentAsks", task.role()));
        EXPECT_TRUE (children.back()->started());

        // A program's start takes long under wine.
        const bool ready = lumora::test::waitUntil ([&]
                                                    { return task.report ("ready").exists() || ! children.back()->isRunning(); },
                                                    childLifetime)
                           && task.report ("ready").exists();
        if (! ready)
            ADD_FAILURE() << "the child did not get ready: " << childOutput (children.size() - 1);
        return ready;
    }

    /** What a child wrote, once it has ended. */
    std::string childOutput (size_t index)
    {
        const auto ended = children[index]->waitForEnd (patience);
        return ended ? "exit " + std::to_string (ended->first) + "\n" + ended->second.toStdString() : "(still running)";
    }

    /** Listens until the own listener hears its unit's turn and every child with a "hear" task
        has heard its own; the time each took from now, or nothing for one that did not in time.
        Without the mark needed, any state that shows the value counts. */
    std::vector<std::optional<std::chrono::milliseconds>> awaitTurns (Listener& own, int mark, int value, bool markNeeded = true)
    {
        const auto turned = Clock::now();
        std::vector<std::optional<std::chrono::milliseconds>> heard (tasks.size() + 1);
        const auto since = [turned]
        { return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - turned); };
        const auto allHeard = [&]
        {
            for (size_t i = 0; i < tasks.size(); ++i)
                if (tasks[i].kind.starts_with ("hear") && ! heard[i + 1].has_value())
                    return false;
            return heard[0].has_value();
        };

        while (! allHeard() && Clock::now() < turned + patience)
        {
            // Each receive waits at most the state wait, 50 ms, so the children are seen soon.
            if (! heard[0].has_value())
            {
                const auto state = UnitState::of (own.broadcast.ReceiveFromDevice());
                EXPECT_TRUE (! state.has_value() || state->mark == mark) << "this process took another unit's datagram for its own's";
                if (state.has_value() && (markNeeded ? state->isTurnTo (value) : state->value == value))
                    heard[0] = since();
            }

            for (size_t i = 0; i < tasks.size(); ++i)
                if (! heard[i + 1].has_value() && tasks[i].report ("heard").exists())
                    heard[i + 1] = since();

            if (heard[0].has_value())
                std::this_thread::sleep_for (2ms);
        }

        for (const auto& task : tasks)
            EXPECT_FALSE (task.report ("stranger").exists()) << "a child took another unit's datagram for its own's";
        return heard;
    }

    /** Waits until the listener hears its unit at all. */
    static bool hearsItsUnit (Listener& listener, int mark)
    {
        return lumora::test::waitUntil ([&]
                                        {
            const auto state = UnitState::of (listener.broadcast.ReceiveFromDevice());
            return state.has_value() && state->mark == mark; });
    }

    /** Ends the children that still run and forgets them. */
    void endChildren()
    {
        children.clear();
        for (const auto& task : tasks)
            task.folder.deleteRecursively();
        tasks.clear();
    }

    ~StateAcrossProcesses() override { endChildren(); }

    std::uint16_t port = lumora::test::freeUdpPort();
    std::vector<std::unique_ptr<sim::UnitSimulator>> units;
    std::vector<ChildTask> tasks;
    std::vector<std::unique_ptr<ChildProgram>> children;
};
}

LUMORA_THREADED_SUITE (StateAcrossProcesses);

TEST_F (StateAcrossProcesses, EachProcessHearsATurnOfItsOwnUnitThoughOnlyOneCanBindThePort)
{
    struct Case
    {
        const char* what;
        bool twoUnits;
    };
    const Case cases[] { { "both on one unit", false }, { "each on its own unit, both units sending to one port", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        endChildren();
        units.clear();
        port = lumora::test::freeUdpPort();

        const auto childsAddress = c.twoUnits ? secondUnitAddress() : "127.0.0.1";
        if (childsAddress.empty())
        {
            ADD_FAILURE() << "no second address for a unit: run with the namespace runner's --units 1";
            continue;
        }

        auto& ownUnit = addUnit ("127.0.0.1", 1);
        auto& childsUnit = c.twoUnits ? addUnit (childsAddress, 2) : ownUnit;
        const int childsMark = c.twoUnits ? 2 : 1;

        // This process takes the port first; the child finds it bound.
        Listener own (port, "127.0.0.1");
        ASSERT_TRUE (hearsItsUnit (own, 1));
        ASSERT_TRUE (StatePort::forPort (port)->holdsPort());
        ASSERT_TRUE (startChild ({ "hear", 0, childsAddress, childsMark, 99, {} }));

        ownUnit.turn (turnedControl, c.twoUnits ? 98 : 99);
        childsUnit.turn (turnedControl, 99);
        const auto heard = awaitTurns (own, 1, c.twoUnits ? 98 : 99);

        ASSERT_TRUE (heard[0].has_value()) << "this process did not hear its unit";
        ASSERT_TRUE (heard[1].has_value()) << "the other process did not hear its unit: " << childOutput (0);
        EXPECT_LT (*heard[0], turnReachesEveryProcess);
        EXPECT_LT (*heard[1], turnReachesEveryProcess);
        std::printf ("[ figures  ] %s: this process heard the turn after %d ms, the other after %d ms\n", c.what, static_cast<int> (heard[0]->count()), static_cast<int> (heard[1]->count()));
    }
}

TEST_F (StateAcrossProcesses, TheOthersKeepHearingTheirUnitWhenTheProcessThatHoldsThePortEnds)
{
    auto& unit = addUnit ("127.0.0.1", 1);

    // A process that holds the port, and two that hear it through that one: this one and a child.
    ASSERT_TRUE (startChild ({ "hold", 0, "127.0.0.1", 1, 0, {} }));
    Listener own (port, "127.0.0.1");
    ASSERT_TRUE (hearsItsUnit (own, 1)) << "no datagram came through the process that holds the port";
    ASSERT_FALSE (StatePort::forPort (port)->holdsPort());
    ASSERT_TRUE (startChild ({ "hear-value", 0, "127.0.0.1", 1, 97, {} }));

    // It ends as abruptly as a host can: one of the others takes the port over. The unit's mark of
    // the turn may be over by the time they hear it again (the instances make up for that).
    children[0]->kill();
    unit.turn (turnedControl, 97);
    const auto heard = awaitTurns (own, 1, 97, false);

    ASSERT_TRUE (heard[0].has_value()) << "this process did not hear its unit again";
    ASSERT_TRUE (heard[2].has_value()) << "the other process did not hear its unit again: " << childOutput (1);
    EXPECT_LT (*heard[0], turnReachesEveryProcess);
    EXPECT_LT (*heard[2], turnReachesEveryProcess);
    std::printf ("[ figures  ] after the holder ended, this process heard the turn after %d ms, the other after %d ms\n",
                 static_cast<int> (heard[0]->count()),
                 static_cast<int> (heard[2]->count()));
}

TEST_F (StateAcrossProcesses, NeverBelievesTheHolderOfAnotherUserAndSaysSo)
{
    auto& unit = addUnit ("127.0.0.1", 1);

    // Another user's host holds the port: its plug-in passes state on, but with a key this user's
    // processes do not share.
    ASSERT_TRUE (startChild ({ "hold-as-another-user", 0, "127.0.0.1", 1, 0, {} }));
    Listener own (port, "127.0.0.1");
    const auto statePort = StatePort::forPort (port);
    ASSERT_FALSE (statePort->holdsPort());

    unit.turn (turnedControl, 96);
    const auto end = Clock::now() + 2s;
    while (Clock::now() < end)
        ASSERT_FALSE (UnitState::of (own.broadcast.ReceiveFromDevice()).has_value()) << "took state from another user's process";

    EXPECT_EQ (statePort->silenceCause(), StateSilence::portHolderNotBelieved);
}

TEST_F (StateAcrossProcesses, AHostTakesATurnMadeJustAfterTheProcessThatHeldThePortEnded)
{
    // The unit this process's instance finds at its stored address, on this machine's web port.
    auto& unit = addUnit ("127.0.0.1", 1, 80);

    // Another host of the user holds the port; this one hears its unit through that one.
    ASSERT_TRUE (startChild ({ "hold", 0, "127.0.0.1", 1, 0, {} }));
    HostOfThisProcess host;
    ASSERT_TRUE (host.mirrors (unit, turnedControl)) << "the unit did not reach the host through the other process";
    ASSERT_FALSE (StatePort::forPort (port)->holdsPort());

    // The holder ends; the unit is turned before anyone can have the port again.
    const auto killed = Clock::now();
    children[0]->kill();
    pumpMessagesFor (50ms);
    unit.turn (turnedControl, 99);
    const auto turned = Clock::now();

    std::optional<Clock::duration> tookOver;
    const bool reached = pumpMessagesUntil ([&]
                                            {
        if (! tookOver.has_value() && StatePort::forPort (port)->holdsPort())
            tookOver = Clock::now() - killed;
        return host.has (99); },
                                            turnReachesEveryProcess);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - turned);

    EXPECT_TRUE (reached) << "the host never took the turn made while nobody held the port";
    std::printf ("[ figures  ] the port was taken over %d ms after its holder ended; the host had the turn %d ms after it was made\n",
                 tookOver.has_value() ? static_cast<int> (std::chrono::duration_cast<std::chrono::milliseconds> (*tookOver).count()) : -1,
                 static_cast<int> (took.count()));
}

TEST_F (StateAcrossProcesses, AHostTellsWhileTheOneHoldingThePortStandsStillAndTakesTheTurnsOfThatSpell)
{
#if defined(_WIN32)
    GTEST_SKIP() << "stops a process as a debugger does, which is the test's own Linux call";
#else
    auto& unit = addUnit ("127.0.0.1", 1, 80);
    ASSERT_TRUE (startChild ({ "hold", 0, "127.0.0.1", 1, 0, {} }));
    const auto holder = tasks.back().report ("process").loadFileAsString().getIntValue();
    ASSERT_GT (holder, 0);
    HostOfThisProcess host;
    ASSERT_TRUE (host.mirrors (unit, turnedControl));

    // The host that holds the port stops, as in a debugger or behind a crash dialog: its socket stays
    // bound, nothing comes through it. The user is told; a turn made meanwhile waits.
    ASSERT_EQ (::kill (holder, SIGSTOP), 0);
    unit.turn (turnedControl, 70);
    const auto stopped = Clock::now();
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return host.data().stateSilence != StateSilence::none; },
                                    StateSilenceWatch::silenceToTell + 3s))
        << "the silence was not told";
    EXPECT_EQ (host.data().stateSilence.load(), StateSilence::portHolderSilent);
    EXPECT_FALSE (host.has (70));
    std::printf ("[ figures  ] the stopped holder was told after %d ms\n",
                 static_cast<int> (std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - stopped).count()));

    // It goes on: the turn of the spell reaches the host, its mark long gone, and the notice goes.
    ASSERT_EQ (::kill (holder, SIGCONT), 0);
    EXPECT_TRUE (pumpMessagesUntil ([&]
                                    { return host.has (70) && host.data().stateSilence == StateSilence::none; },
                                    patience))
        << "the turn made while the holder stood still never reached the host (it has the unit's "
        << host.ears.lastValueOf (0).value_or (-1.0f) * 127.0f << "), or the notice stayed";
#endif
}

// The child's side of the tests above; it runs only when one of them starts it.
TEST (StateListenerProcess, DoesWhatItsParentAsks)
{
    const auto role = childRole();
    if (! role.has_value())
        GTEST_SKIP() << "runs only as the child of a test of StateAcrossProcesses";

    const auto task = ChildTask::fromRole (*role);
    ASSERT_TRUE (task.has_value()) << *role;
    const auto end = Clock::now() + childLifetime;

    if (holdsThePort (task->kind))
    {
        if (task->kind == "hold-as-another-user")
            setDataHome (task->folder.getChildFile ("another-user"));

        const auto port = StatePort::forPort (task->port);
        ASSERT_TRUE (port != nullptr && port->holdsPort());
#if ! defined(_WIN32)
        task->report ("process").replaceWithText (juce::String (static_cast<int> (::getpid())));
#endif
        task->report ("ready").create();
        lumora::test::waitUntil ([]
                                 { return false; },
                                 childLifetime); // until the parent ends it
        return;
    }

    // It goes on listening after the turn, as a host would, until the parent ends it: by then it
    // may hold the port for the others.
    Listener listener (task->port, task->unitAddress);
    bool ready = false, heard = false;
    while (Clock::now() < end)
    {
        const auto state = UnitState::of (listener.broadcast.ReceiveFromDevice());
        if (! state.has_value())
            continue;

        if (state->mark != task->mark)
        {
            task->report ("stranger").create();
            FAIL() << "took the datagram of the unit with the mark " << state->mark << " for its own's";
        }

        if (! std::exchange (ready, true))
            task->report ("ready").create();

        const bool turned = task->kind == "hear-value" ? state->value == task->value : state->isTurnTo (task->value);
        if (turned && ! std::exchange (heard, true))
            task->report ("heard").create();
    }
    EXPECT_TRUE (heard) << "did not hear its unit turn the control";
}
