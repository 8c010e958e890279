#pragma once

#include "PluginChecks.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumora::sim
{
class UnitSimulator;
}

namespace lumora::harness
{
/** The plug-in's window opened in a real top-level window of the harness, as a host shows it,
    with the host's message loop running. It needs an X display (Xvfb inside the namespace
    runner). Clicks and keys go through xdotool, as a user's would; screenshots are read back from
    the display, so they show what a user sees, the embedded plug-in window included. */
class WindowSession
{
public:
    struct Options
    {
        float sizeSetting = 0.1f;
        bool withUnit = true; // a simulated unit in the runner's first unit namespace
        std::string firmware = "1.4.017";
        std::string storedSerial; // the serial number "GuiSettings.txt" holds; empty: none known
        int unitCount = 1; // with withUnit: units on the runner's links 1 .. unitCount
        std::function<void (WindowSession&)> beforeLoading; // after the units start, before the plug-in loads
        juce::File shotFolder;
        std::function<void (const juce::File& home)> prepareHome; // files the plug-in finds at its start
    };

    /** The address of the simulated unit on the runner's unit link (from 1). */
    static std::string unitAddress (int link);

    WindowSession (juce::AudioPluginFormat& format, const juce::String& path, const Options& options, CheckReport& report);
    ~WindowSession();

    bool isOpen() const noexcept { return editor != nullptr; }
    juce::AudioPluginInstance& getPlugin() noexcept { return *plugin; }
    const juce::File& getHome() const noexcept { return home; }
    /** The simulated unit on the runner's unit link (from 1); null when none was started there. */
    sim::UnitSimulator* getUnit (int link = 1) noexcept;

    /** Starts a further simulated unit, with the same front panel, on the runner's unit link (from 1). */
    sim::UnitSimulator* addUnit (int link, const std::string& serial);

    /** Waits until the host's parameter of a knob follows a turn of that knob on the unit. */
    bool hostFollows (sim::UnitSimulator& unit, int knob, int value, std::chrono::milliseconds limit);

    /** Runs the host's message loop (and its audio callback) until condition holds or the time is up. */
    bool runUntil (const std::function<bool()>& condition, std::chrono::milliseconds limit);
    void runFor (std::chrono::milliseconds duration);

    /** What the display shows of the window now. */
    juce::Image capture();

    /** Window-relative pixel of a fresh capture. */
    juce::Colour pixelAt (int x, int y);

    /** Writes a capture to the shot folder as <name>.png and answers it. */
    juce::Image saveShot (const juce::String& name);

    /** The same for a rectangle of the screen, where the plug-in's menus and other windows show. */
    juce::Image saveScreenShot (const juce::String& name, juce::Rectangle<int> screenArea);

    /** Where the window's top left corner lies on the screen. */
    juce::Point<int> getScreenPosition() const;

    /** The screen rectangle of the top-level window titled exactly so, once it shows (the plug-in's
        dialogs are windows of their own). */
    std::optional<juce::Rectangle<int>> waitForWindowTitled (const juce::String& title, std::chrono::milliseconds limit);

    /** Whether a top-level window with this title shows now. */
    bool isWindowShowing (const juce::String& title);

    /** Waits until the window shows the main page: the front panel drawn where the connection
        pages are plain black or white. */
    bool waitForMainPage (std::chrono::milliseconds limit);

    /** Waits until the window shows the white address-entry page. */
    bool waitForNotFoundPage (std::chrono::milliseconds limit);

    // Input through xdotool, window-relative coordinates.
    void click (int x, int y, int button = 1);
    /** A click into a text field, then waits until the keys typed next go to it: the plug-in
        moves the keyboard to its window when it handles the click, which a busy machine delays. */
    void clickToType (int x, int y);
    void clickOnScreen (juce::Point<int> position);
    void doubleClick (int x, int y);
    void typeText (const juce::String& text);
    void pressKey (const juce::String& keyName);

    int getWidth() const;
    int getHeight() const;

private:
    class Holder;

    bool runXdotool (const juce::StringArray& arguments);
    juce::Image save (const juce::String& name, const juce::Image& image);

    CheckReport& report;
    Options options;
    juce::File home;
    std::vector<std::unique_ptr<sim::UnitSimulator>> units;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Holder> holder;
};

/** Makes the X connection safe for the harness's own threads and keeps Xlib from ending the
    program on the errors a display without a window manager produces. Call before JUCE starts. */
void prepareDisplayForWindows();

/** True when an X display is there to open windows on. */
bool hasDisplay();

/** What the display shows in a rectangle of the screen. */
juce::Image captureScreen (juce::Rectangle<int> area);
}
