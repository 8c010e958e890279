/*
 * Opens the plug-in's editor in a real top-level window on the X display and drives it like a user
 * would. The constructor builds a fresh home folder with a settings file and points HOME and
 * XDG_DATA_HOME at it, starts the simulated units, then loads and prepares the plug-in and wraps
 * its editor in a Holder window. Every wait goes through runUntil, which stands in for the host:
 * it feeds the plug-in audio blocks, wakes each X client and dispatches JUCE messages until a
 * condition holds. Input goes through xdotool child processes, and screenshots are read back from
 * the display with xdisplay::grab.
 */
#include "WindowSession.h"

#include "GuiSettingsText.h"
#include "NetworkIsolation.h"
#include "UnitSimulator.h"
#include "XDisplay.h"

#include <cstdlib>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace lumora::harness
{
namespace
{
    using namespace std::chrono_literals;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int windowX = 20;
    constexpr int windowY = 20;

    // Knob index to the unit's control number.
    constexpr int controlOf[] { 1, 3, 5, 7, 9, 2, 4, 6, 8 };

    /** A fresh home per session, holding the preferences file with the size to show and the
        serial number known from earlier sessions. */
    juce::File makeHome (float sizeSetting, const std::string& serial)
    {
        // getNonexistentChildFile gives each session its own folder, so a session never sees
        // settings left by an earlier one.
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("lumora-window", {}, false);
        const auto data = home.getChildFile ("data");
        data.createDirectory();
        // The environment is changed for the whole process, and this runs before loadPlugin, so
        // the plug-in loaded in this process reads its settings from this fresh folder.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);

        GuiSettingsValues values;
        values.size = sizeSetting;
        values.serial = serial;
        // The settings file goes in this folder under the data home, where the plug-in looks for
        // it at its start.
        const auto folder = data.getChildFile ("Quellmar/LumoraRC/1");
        folder.createDirectory();
        folder.getChildFile ("GuiSettings.txt").replaceWithText (makeGuiSettingsText (values));
        return home;
    }

    bool isPlain (juce::Colour c)
    {
        return c == juce::Colours::black || c == juce::Colours::white;
    }
}

/** The host's top-level window around the plug-in's editor; it follows the editor's size. */
class WindowSession::Holder : public juce::Component, private juce::ComponentListener
{
public:
    // Builds the window around the editor and puts it on the desktop as a real X top-level window.
    // Captures and xdotool clicks act on that window, so it also takes the editor's current size.
    explicit Holder (juce::AudioProcessorEditor& editorToHold)
        : editor (editorToHold)
    {
        addAndMakeVisible (editor);
        editor.addComponentListener (this);
        setTopLeftPosition (windowX, windowY);
        setSize (editor.getWidth(), editor.getHeight());
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
        toFront (true);
    }

    // The session owns the editor and deletes it after this window. Removing the listener and the
    // child first keeps the editor from pointing at a window that is gone.
    ~Holder() override
    {
        editor.removeComponentListener (this);
        removeChildComponent (&editor);
    }

    // Puts the editor back at the top left each time the window changes size, so the editor fills
    // the window exactly.
    void resized() override { editor.setTopLeftPosition (0, 0); }

private:
    // Only size changes matter here. When the editor resizes itself (for example, after a new size
    // setting), the window takes the same size, and resized then places the editor back at 0, 0.
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            setSize (editor.getWidth(), editor.getHeight());
    }

    juce::AudioProcessorEditor& editor;
};

void prepareDisplayForWindows()
{
    xdisplay::prepare();
}

bool hasDisplay()
{
    return xdisplay::available();
}

WindowSession::WindowSession (juce::AudioPluginFormat& format, const juce::String& path, const Options& sessionOptions, CheckReport& checkReport)
    : report (checkReport), options (sessionOptions)
{
    home = makeHome (options.sizeSetting, options.storedSerial);
    if (options.prepareHome)
        options.prepareHome (home);

    // std::max makes at least one unit start when withUnit is set, even with unitCount at 0 or
    // below. Link 2, for example, gets the serial "LUMORARC02".
    if (options.withUnit)
        for (int link = 1; link <= std::max (1, options.unitCount); ++link)
            addUnit (link, "LUMORARC0" + std::to_string (link));

    // Runs once the units serve but before the plug-in exists, so this hook can change what the
    // plug-in finds on first contact.
    if (options.beforeLoading)
        options.beforeLoading (*this);

    juce::PluginDescription description;
    plugin = loadPlugin (format, path, description, report);
    if (plugin == nullptr)
        return;

    plugin->enableAllBuses();
    // Two inputs and two outputs at 48 kHz in blocks of 512, which matches the buffer that
    // runUntil hands to processBlock.
    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    editor.reset (plugin->createEditorIfNeeded());
    report.expect (editor != nullptr, "the plug-in gives the host its window");
    if (editor == nullptr)
        return;

    holder = std::make_unique<Holder> (*editor);
    // Gives the window a moment to map and paint before any scenario looks at it.
    runFor (50ms);
}

// The teardown order matters. The window goes first, then the editor is deleted after
// editorBeingDeleted, and pending messages get 20 ms to run. Only then are the plug-in's resources
// released and the plug-in destroyed. The units stop only after that, so the plug-in never talks
// to a unit that has already stopped, and the home folder is deleted last.
WindowSession::~WindowSession()
{
    holder.reset();
    if (editor != nullptr && plugin != nullptr)
        plugin->editorBeingDeleted (editor.get());
    editor.reset();
    runFor (20ms);

    if (plugin != nullptr)
        plugin->releaseResources();
    plugin.reset();

    for (auto& unit : units)
        unit->stop();
    home.deleteRecursively();
}

std::string WindowSession::unitAddress (int link)
{
    return "10.201." + std::to_string (link) + ".2";
}

sim::UnitSimulator* WindowSession::addUnit (int link, const std::string& serial)
{
    const auto namespaces = lumora::tools::runnerUnitNamespaces();
    report.expect (static_cast<int> (namespaces.size()) >= link, "unit namespace " + juce::String (link) + " from the runner");
    // A link below 1 also ends here, without a failed expectation.
    if (link < 1 || static_cast<int> (namespaces.size()) < link)
        return nullptr;

    sim::UnitConfig config;
    config.address = unitAddress (link);
    // Namespaces are counted from 0 and links from 1.
    config.networkNamespace = namespaces[static_cast<size_t> (link - 1)];
    config.firmware = options.firmware;
    config.serial = serial;
    config.mac = "02:00:00:00:00:0" + std::to_string (link);
    auto unit = std::make_unique<sim::UnitSimulator> (config);
    // Knob k gets 14 * (k + 1) at its control number, so the nine knobs start at 14, 28, and so on
    // up to 126, all different and all within 0 to 127.
    for (int knob = 0; knob < 9; ++knob)
        unit->setRow (controlOf[knob], { 14 * (knob + 1), 127, 0, 0, 0 });
    for (int control : { 0, 10, 11, 12 })
        unit->setRow (control, { control == 11 ? 1 : 0, 1, 0, 0, 0 });
    unit->setRow (13, { 0, 127, 0, 0, 0 });
    report.expect (unit->start(), "simulated unit serves at " + juce::String (config.address));

    units.push_back (std::move (unit));
    return units.back().get();
}

// Finds the unit by its address, which follows from the link alone. The first match wins, and null
// is returned when no unit was started there.
sim::UnitSimulator* WindowSession::getUnit (int link) noexcept
{
    for (auto& unit : units)
        if (unit->config().address == unitAddress (link))
            return unit.get();
    return nullptr;
}

bool WindowSession::hostFollows (sim::UnitSimulator& unit, int knob, int value, std::chrono::milliseconds limit)
{
    if (plugin == nullptr || knob < 0 || knob >= 9)
        return false;

    // The knob is turned again now and then: a turn made while the plug-in still takes over the
    // unit's panel on first contact can be overwritten by what the plug-in sends back.
    const auto expected = static_cast<float> (value) / 127.0f;
    auto* parameter = plugin->getParameters()[knob];
    const auto follows = [&]
    { return std::abs (parameter->getValue() - expected) <= 0.006f; };

    // Each pass turns the knob and then waits up to 2 s. The whole call can therefore run up to 2
    // s past limit, and the last check below still counts.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        unit.turn (controlOf[knob], value);
        if (runUntil (follows, 2s))
            return true;
    }
    return follows();
}

// Both sizes are 0 while no window was opened.
int WindowSession::getWidth() const { return holder != nullptr ? holder->getWidth() : 0; }
int WindowSession::getHeight() const { return holder != nullptr ? holder->getHeight() : 0; }

// The condition is checked before any work, so a condition that already holds returns true without
// processing a block. False comes only once the deadline has passed.
bool WindowSession::runUntil (const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto nextBlock = std::chrono::steady_clock::now();
    auto nextWake = nextBlock;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    while (! condition())
    {
        const auto now = std::chrono::steady_clock::now();
        if (now > deadline)
            return false;

        // The host's audio thread, played here: parameter changes travel with the blocks.
        if (plugin != nullptr && now >= nextBlock)
        {
            buffer.clear();
            plugin->processBlock (buffer, midi);
            // A block roughly every 10 ms, whatever the loop's own pace.
            nextBlock = now + 10ms;
        }

        // Input that the plug-in's painting read off its X connection is handed on once the
        // connection has something new to read.
        if (now >= nextWake)
        {
            xdisplay::wakeEveryClient();
            nextWake = now + 50ms;
        }

        // When no message is pending, the loop sleeps 2 ms, so it waits instead of spinning.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (2ms);
    }
    return true;
}

void WindowSession::runFor (std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    runUntil ([deadline]
              { return std::chrono::steady_clock::now() >= deadline; },
              duration + 1s);
}

juce::Image captureScreen (juce::Rectangle<int> area)
{
    const auto pixels = xdisplay::grab (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    // A grab that fails comes back empty, which this size check catches. Callers then get an
    // invalid image.
    if (pixels.size() != static_cast<size_t> (area.getWidth()) * static_cast<size_t> (area.getHeight()))
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            bitmap.setPixelColour (x, y, juce::Colour (pixels[static_cast<size_t> (y * area.getWidth() + x)]));
    return image;
}

juce::Image WindowSession::capture()
{
    return holder != nullptr ? captureScreen (holder->getScreenBounds()) : juce::Image();
}

juce::Point<int> WindowSession::getScreenPosition() const
{
    return holder != nullptr ? holder->getScreenPosition() : juce::Point<int>();
}

juce::Colour WindowSession::pixelAt (int x, int y)
{
    const auto image = capture();
    if (! image.isValid() || x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
        return {};
    return image.getPixelAt (x, y);
}

juce::Image WindowSession::saveShot (const juce::String& name)
{
    return save (name, capture());
}

juce::Image WindowSession::saveScreenShot (const juce::String& name, juce::Rectangle<int> screenArea)
{
    return save (name, captureScreen (screenArea));
}

juce::Image WindowSession::save (const juce::String& name, const juce::Image& image)
{
    // With no shot folder set, the image is only returned and nothing is written.
    if (! image.isValid() || options.shotFolder == juce::File())
        return image;

    options.shotFolder.createDirectory();
    const auto file = options.shotFolder.getChildFile (name + ".png");
    // The file is removed first because FileOutputStream writes after any existing content, which
    // would leave an old image inside the new file.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    report.expect (stream.openedOk() && png.writeImageToStream (image, stream), "screenshot " + file.getFullPathName());
    return image;
}

bool WindowSession::isWindowShowing (const juce::String& title)
{
    return xdisplay::findWindow (title.toStdString()).has_value();
}

std::optional<juce::Rectangle<int>> WindowSession::waitForWindowTitled (const juce::String& title, std::chrono::milliseconds limit)
{
    // The window counts once it has shown at one place for a moment, so that it is drawn before it
    // is looked at; a busy machine can map a window late, or show one that is replaced at once.
    const auto samePlace = [] (const xdisplay::WindowArea& a, const xdisplay::WindowArea& b)
    { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; };

    std::optional<xdisplay::WindowArea> found;
    auto since = std::chrono::steady_clock::now();
    if (! runUntil ([&]
                    {
                        const auto now = std::chrono::steady_clock::now();
                        const auto look = xdisplay::findWindow (title.toStdString());
                        // Any change resets the clock: a window that vanishes, moves or changes
                        // size must again stay put for 300 ms.
                        if (! look || ! found || ! samePlace (*look, *found))
                        {
                            found = look;
                            since = now;
                            return false;
                        }
                        return now - since >= 300ms; },
                    limit))
        return std::nullopt;

    return juce::Rectangle<int> (found->x, found->y, found->width, found->height);
}

bool WindowSession::waitForMainPage (std::chrono::milliseconds limit)
{
    // A point of the front panel that no knob, switch or label covers.
    return runUntil ([this]
                     {
                         const auto image = capture();
                         if (! image.isValid())
                             return false;
                         // The probe point is given for a window 800 pixels wide and is scaled to
                         // the real width. At 1200 wide, for example, the scale is 1.5 and the
                         // probe is at 30, 202.
                         const auto scale = static_cast<float> (image.getWidth()) / 800.0f;
                         const auto probe = image.getPixelAt (static_cast<int> (20.0f * scale), static_cast<int> (135.0f * scale));
                         return ! isPlain (probe) && probe.getAlpha() == 255; },
                     limit);
}

bool WindowSession::waitForNotFoundPage (std::chrono::milliseconds limit)
{
    return runUntil ([this]
                     {
                         const auto image = capture();
                         // Both probes must be white: the corner at 3, 3 and the right edge at
                         // mid-height. For an 800 by 600 window, the second probe is 796, 300.
                         return image.isValid() && image.getPixelAt (3, 3) == juce::Colours::white
                                && image.getPixelAt (image.getWidth() - 4, image.getHeight() / 2) == juce::Colours::white; },
                     limit);
}

bool WindowSession::runXdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    juce::StringArray command ("xdotool");
    command.addArray (arguments);
    if (! process.start (command, 0))
    {
        report.expect (false, "xdotool runs");
        return false;
    }

    // Keep the host's loop going while the input arrives: the plug-in answers it on that loop.
    runUntil ([&process]
              { return ! process.isRunning(); },
              patience);
    return process.getExitCode() == 0;
}

void WindowSession::click (int x, int y, int button)
{
    // Coordinates are relative to the window. Without a window they are used as screen
    // coordinates. --sync makes xdotool wait until the pointer has arrived before it clicks.
    const auto origin = holder != nullptr ? holder->getScreenPosition() : juce::Point<int>();
    runXdotool ({ "mousemove", "--sync", juce::String (origin.x + x), juce::String (origin.y + y), "click", juce::String (button) });
    runFor (100ms);
}

void WindowSession::clickToType (int x, int y)
{
    click (x, y);
    // Polls the X focus on the host's loop, because the plug-in moves the focus only while that
    // loop runs.
    report.expect (runUntil (xdisplay::keyboardFollowsPointer, patience), "the keyboard goes to the field clicked at " + juce::String (x) + ", " + juce::String (y));
}

void WindowSession::clickOnScreen (juce::Point<int> position)
{
    // The pointer rests first: a menu marks the entry under it on its own timer, and a click
    // chooses the entry it marked.
    runXdotool ({ "mousemove", "--sync", juce::String (position.x), juce::String (position.y) });
    runFor (250ms);
    runXdotool ({ "click", "1" });
    runFor (100ms);
}

void WindowSession::doubleClick (int x, int y)
{
    const auto origin = holder != nullptr ? holder->getScreenPosition() : juce::Point<int>();
    // Two clicks of button 1, 80 ms apart, at the window-relative point.
    runXdotool ({ "mousemove", "--sync", juce::String (origin.x + x), juce::String (origin.y + y), "click", "--repeat", "2", "--delay", "80", "1" });
    runFor (100ms);
}

void WindowSession::typeText (const juce::String& text)
{
    runXdotool ({ "type", "--delay", "30", text });
    runFor (100ms);
}

void WindowSession::pressKey (const juce::String& keyName)
{
    runXdotool ({ "key", keyName });
    runFor (100ms);
}
}
