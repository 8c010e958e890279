#include "PresetWindowSession.h"

#include "NetworkIsolation.h"
#include "UnitSimulator.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace juce
{
// The framework's own step of its message loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace lumora::harness
{
namespace
{
    using namespace std::chrono_literals;

    // Knob index to the unit's control number.
    constexpr int controlOf[] { 1, 3, 5, 7, 9, 2, 4, 6, 8 };

    // The preset the user loads: knob i at (i + 1) / 10.
    float presetValue (int knob) { return static_cast<float> (knob + 1) / 10.0f; }

    /** The window at the default size setting 0.1: a length v lies at trunc (v * 1.1). */
    int at (float v) { return static_cast<int> (v * 0.1f + v); }

    /** The middle of the preset column in place slot (0 to 2) and of its row: each column is inset
        by 8, its table has a 1 pixel outline, a 28 pixel header, 22 pixel rows and an icon column
        before the names. */
    juce::Point<int> presetRow (int slot, int row)
    {
        const int columnX[] { at (7), at (170), at (340) };
        return { columnX[slot] + 8 + 1 + at (15) + 40, at (5) + 8 + 1 + 28 + 22 * row + 11 };
    }

    int quietXErrors (Display*, XErrorEvent*) { return 0; }

    /** Runs the host's message loop, where the plug-in's window lives, until the condition holds. */
    bool pumpUntil (std::chrono::milliseconds limit, const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::sleep_for (5ms);
        }
        return true;
    }

    void pumpFor (std::chrono::milliseconds duration)
    {
        pumpUntil (duration, []
                   { return false; });
    }

    bool run (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        return process.start (command, 0) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
    }

    /** Mouse and keyboard through the X server, as a user's hands. */
    struct Hands
    {
        bool click (juce::Point<int> p, int count = 1)
        {
            const bool done = run ({ "xdotool", "mousemove", "--sync", juce::String (p.x), juce::String (p.y), "click", "--repeat", juce::String (count), "--delay", "120", "1" });
            pumpFor (300ms);
            return done;
        }

        bool key (const juce::String& keys)
        {
            const bool done = run ({ "xdotool", "key", "--delay", "60", keys });
            pumpFor (200ms);
            return done;
        }

        bool type (const juce::String& text)
        {
            const bool done = run ({ "xdotool", "type", "--delay", "60", text });
            pumpFor (200ms);
            return done;
        }
    };

    /** Screenshots of the whole display, numbered in the order taken. */
    struct Camera
    {
        juce::Image take (const juce::String& name)
        {
            const auto file = folder.getChildFile (juce::String (++count).paddedLeft ('0', 2) + "-" + name + ".png");
            file.deleteFile();
            if (! run ({ "import", "-window", "root", file.getFullPathName() }))
                return {};
            return juce::ImageFileFormat::loadFrom (file);
        }

        juce::File folder;
        int count = 0;
    };

    /** The preset page's dark blue fills the window's right half while the page is shown. */
    bool showsPresetPage (const juce::Image& screen)
    {
        if (! screen.isValid())
            return false;
        const auto c = screen.getPixelAt (at (560), at (60));
        return c.getBlue() > c.getRed() + 40 && c.getBlue() > 80;
    }

    /** A column in the place shows a table, not the page's blue, in the middle of its rows. */
    bool showsColumn (const juce::Image& screen, int slot)
    {
        if (! screen.isValid())
            return false;
        const auto c = screen.getPixelAt (presetRow (slot, 3).x + 30, presetRow (slot, 3).y);
        return std::abs (c.getBlue() - c.getRed()) < 40;
    }

    juce::String presetText()
    {
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Root>\r\n");
        for (int knob = 0; knob < 9; ++knob)
            text << "  <Knob" << knob << ">" << presetValue (knob) << "</Knob" << knob << ">\r\n";
        return text + "</Root>\r\n";
    }

    /** A host's window around the plug-in's editor, without decoration, at the display's top left. */
    class HostWindow : public juce::Component
    {
    public:
        explicit HostWindow (juce::AudioProcessorEditor& editor)
        {
            addAndMakeVisible (editor);
            setSize (editor.getWidth(), editor.getHeight());
            setTopLeftPosition (0, 0);
            addToDesktop (0);
            setVisible (true);
            toFront (true);
        }

        // The editor leaves while the window is still on the display: the framework's embedding of
        // the plug-in's window gives up its keyboard focus through the window's peer.
        ~HostWindow() override
        {
            removeAllChildren();
            removeFromDesktop();
        }
    };
}

void prepareXlibForWindows()
{
    XInitThreads();
    XSetErrorHandler (quietXErrors);
}

void runPresetWindowSession (juce::AudioPluginFormat& format, const juce::String& path, const juce::File& screenshots, CheckReport& report)
{
    std::cout << "== preset page in a window: " << path << std::endl;

    const auto units = lumora::tools::runnerUnitNamespaces();
    if (units.empty() || juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        report.expect (false, "a unit namespace from the runner and an X display");
        return;
    }

    // Presets, settings and logs of this run go to a folder of their own.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumora-presets-" + juce::String (juce::Time::currentTimeMillis()));
    home.getChildFile ("data").createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);

    const auto root = home.getChildFile ("Documents/Quellmar/Presets/LumoraRC");
    root.getChildFile ("Drums").createDirectory();
    root.getChildFile ("Bass").createDirectory();
    root.getChildFile ("Drums/Kick.fxb").replaceWithText (presetText());

    screenshots.createDirectory();
    Camera camera { screenshots };
    Hands hands;

    sim::UnitConfig config;
    config.address = "10.201.1.2";
    config.networkNamespace = units[0];
    sim::UnitSimulator unit (config);
    for (int knob = 0; knob < 9; ++knob)
        unit.setRow (controlOf[knob], { 64, 127, 0, 0, 0 });
    for (int control : { 0, 10, 11, 12 })
        unit.setRow (control, { 0, 1, 0, 0, 0 });
    unit.setRow (13, { 0, 127, 0, 0, 0 });
    report.expect (unit.start(), "simulated unit serves at " + juce::String (config.address));

    juce::PluginDescription description;
    auto plugin = loadPlugin (format, path, description, report);
    if (plugin == nullptr)
        return;

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        report.expect (editor != nullptr, "the plug-in opens its window");
        if (editor == nullptr)
            return;

        HostWindow window (*editor);
        const auto& parameters = plugin->getParameters();

        // The window finds the unit and shows its front panel; "Presets" opens the preset page.
        const bool contact = pumpUntil (20s, [&]
                                        { return std::abs (parameters[0]->getValue() - 64.0f / 127.0f) < 0.006f; });
        report.expect (contact, "the plug-in took over the unit's values");
        pumpFor (1s);
        camera.take ("main-page");

        const juce::Point<int> presetsButton { at (745) + at (50) / 2, at (5) + at (15) / 2 };
        bool opened = false;
        for (int attempt = 0; attempt < 20 && ! opened; ++attempt)
        {
            hands.click (presetsButton);
            pumpFor (500ms);
            opened = showsPresetPage (camera.take ("presets"));
        }
        report.expect (opened, "\"Presets\" opens the preset page");

        // Column 0 lists Bass and Drums; a press on Drums opens it in the second column.
        hands.click (presetRow (0, 1));
        bool folderShown = false;
        pumpUntil (5s, [&]
                   { return folderShown = showsColumn (camera.take ("folder-opened"), 1); });
        report.expect (folderShown, "a press on \"Drums\" opens it in the second column");

        // A press on Kick.fxb loads it: the knobs and then the unit take its values.
        hands.click (presetRow (1, 0));
        const auto unitHasPreset = [&]
        {
            for (int knob = 0; knob < 9; ++knob)
                if (std::abs (unit.getRow (controlOf[knob]).value - static_cast<int> (presetValue (knob) * 127.0f)) > 1)
                    return false;
            return true;
        };
        const bool loaded = pumpUntil (10s, unitHasPreset);
        camera.take ("preset-loaded");
        report.expect (loaded, "the unit received the preset's nine values");
        report.expect (std::abs (parameters[8]->getValue() - presetValue (8)) < 0.006f, "the host sees the preset's values");

        // Save under a new name: the name field, then "Save"; the file lands beside the preset.
        hands.click ({ at (641) + 60, at (145 - 45) + at (15) / 2 });
        hands.key ("ctrl+a");
        hands.type ("Snare");
        camera.take ("name-typed");
        hands.click ({ at (641) + 60, at (145 - 25) + at (15) / 2 });
        const auto saved = root.getChildFile ("Drums/Snare.fxb");
        const bool written = pumpUntil (5s, [&]
                                        { return saved.existsAsFile(); });
        report.expect (written, "\"Save\" writes Drums/Snare.fxb");
        if (written)
        {
            pumpFor (300ms);
            const auto document = juce::XmlDocument::parse (saved);
            report.expect (document != nullptr && std::abs (document->getChildElementAllSubText ("Knob8", {}).getFloatValue() - presetValue (8)) < 0.01f,
                           "the saved preset holds the loaded values");
        }
        pumpFor (500ms);
        camera.take ("saved");

        // Rename in place: a double click edits the name, Return commits it.
        hands.click (presetRow (1, 1), 2);
        hands.key ("ctrl+a");
        hands.type ("Clap.fxb");
        camera.take ("renaming");
        hands.key ("Return");
        const auto renamed = root.getChildFile ("Drums/Clap.fxb");
        const bool done = pumpUntil (5s, [&]
                                     { return renamed.existsAsFile() && ! saved.exists(); });
        pumpFor (500ms);
        camera.take ("renamed");
        report.expect (done, "the double-clicked Snare.fxb is renamed to Clap.fxb");
        report.expect (root.getChildFile ("Drums/Kick.fxb").existsAsFile(), "Kick.fxb is still there");
    }

    plugin.reset();
    unit.stop();
    home.deleteRecursively();
}
}
