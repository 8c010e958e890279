/*
 * Tests windows that belong to one plugin instance. Each instance gets an id from its shared state
 * record. Windows opened under that id close when the record is destroyed, when closed one at a
 * time, or all at once. Once a record is gone, opening windows or showing boxes under its id does
 * nothing. The screen recorder notes each window shown, each focus request and each message box,
 * so the tests can count what reached the screen.
 */
#include "Globale module/Helpers/InstanceWindows.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "support/ScreenRecorder.h"

#include <gtest/gtest.h>

using namespace lumora::test;

namespace
{
std::unique_ptr<juce::ResizableWindow> makeWindow (const juce::String& title)
{
    // Not added to the desktop here; opening it under an id is what puts it on screen.
    auto window = std::make_unique<juce::DocumentWindow> (title, juce::Colours::white, juce::DocumentWindow::allButtons, false);
    window->setSize (200, 100);
    return window;
}

struct OwnWindows : public ::testing::Test
{
    ScreenRecorder screen;
    ProductDesign design;
    // Two records sharing one design stand for two instances of the plugin.
    std::unique_ptr<GlobalData> first = std::make_unique<GlobalData> (&design);
    std::unique_ptr<GlobalData> second = std::make_unique<GlobalData> (&design);
};
}

TEST_F (OwnWindows, CloseWithTheInstanceTheyWereOpenedFor)
{
    const auto firstId = InstanceWindows::idOf (first.get());
    const auto secondId = InstanceWindows::idOf (second.get());
    ASSERT_NE (firstId, secondId);

    // SafePointer turns null when its window is deleted, which is how each test sees a close.
    const juce::Component::SafePointer<juce::Component> a (InstanceWindows::open (firstId, makeWindow ("a"), false));
    const juce::Component::SafePointer<juce::Component> b (InstanceWindows::open (firstId, makeWindow ("b"), true));
    const juce::Component::SafePointer<juce::Component> c (InstanceWindows::open (secondId, makeWindow ("c"), false));
    ASSERT_TRUE (a != nullptr && b != nullptr && c != nullptr);
    EXPECT_EQ (screen.windows.size(), 3u);
    // The third argument of open is recorded as the focus request: only window b asked for focus.
    EXPECT_EQ (screen.focusRequests, (std::vector<bool> { false, true, false }));

    // Destroying the first record closes both of its windows and leaves the other instance's
    // window open.
    first.reset();
    EXPECT_TRUE (a == nullptr);
    EXPECT_TRUE (b == nullptr);
    EXPECT_TRUE (c != nullptr);
    EXPECT_EQ (InstanceWindows::count (firstId), 0);
    EXPECT_EQ (InstanceWindows::count (secondId), 1);

    second.reset();
    EXPECT_TRUE (c == nullptr);
}

TEST_F (OwnWindows, OfAGoneInstanceAreNeitherOpenedNorShown)
{
    const auto goneId = InstanceWindows::idOf (first.get());
    first.reset();

    // A new record may take the old one's address; it still gets an id of its own.
    auto successor = std::make_unique<GlobalData> (&design);
    EXPECT_NE (InstanceWindows::idOf (successor.get()), goneId);

    EXPECT_FALSE (InstanceWindows::isAlive (goneId));
    EXPECT_EQ (InstanceWindows::open (goneId, makeWindow ("late"), false), nullptr);
    // A box for a gone instance is dropped, as the empty box list below shows.
    InstanceWindows::showMessageBox (goneId, juce::MessageBoxOptions().withTitle ("late"), {});

    EXPECT_TRUE (screen.windows.empty());
    EXPECT_TRUE (screen.boxes.empty());
    EXPECT_EQ (InstanceWindows::count (goneId), 0);
}

TEST_F (OwnWindows, EndThemselvesOneByOneOrAllTogether)
{
    const auto id = InstanceWindows::idOf (first.get());
    const juce::Component::SafePointer<juce::Component> a (InstanceWindows::open (id, makeWindow ("a"), false));
    const juce::Component::SafePointer<juce::Component> b (InstanceWindows::open (id, makeWindow ("b"), false));
    const juce::Component::SafePointer<juce::Component> c (InstanceWindows::open (InstanceWindows::idOf (second.get()), makeWindow ("c"), false));

    InstanceWindows::close (a.getComponent());
    EXPECT_TRUE (a == nullptr);
    EXPECT_TRUE (b != nullptr);

    juce::DocumentWindow stranger ("not kept", juce::Colours::white, 0, false);
    // close acts only on windows opened through open; any other window stays open.
    InstanceWindows::close (&stranger); // not kept here: left alone

    // closeAll reaches the windows of every instance, not only those of one id.
    InstanceWindows::closeAll();
    EXPECT_TRUE (b == nullptr);
    EXPECT_TRUE (c == nullptr);
}
