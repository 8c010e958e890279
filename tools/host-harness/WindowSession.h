#pragma once

#include "PluginChecks.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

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
        juce::File shotFolder;
    };

    WindowSession (juce::AudioPluginFormat& format, const juce::String& path, const Options& options, CheckReport& report);
    ~WindowSession();

    bool isOpen() const noexcept { return editor != nullptr; }
    juce::AudioPluginInstance& getPlugin() noexcept { return *plugin; }
    sim::UnitSimulator* getUnit() noexcept { return unit.get(); }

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

    /** Waits until the window shows the main page: the front panel drawn where the connection
        pages are plain black or white. */
    bool waitForMainPage (std::chrono::milliseconds limit);

    /** Waits until the window shows the white address-entry page. */
    bool waitForNotFoundPage (std::chrono::milliseconds limit);

    // Input through xdotool, window-relative coordinates.
    void click (int x, int y, int button = 1);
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
    std::unique_ptr<sim::UnitSimulator> unit;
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
