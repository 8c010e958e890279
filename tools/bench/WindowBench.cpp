// lumora-window-bench: the plug-in window in a real top-level window on an X display, with a
// simulated unit in the runner's first unit namespace. Prints, without judging them:
//   - window open to its first painted frame, and to the main page with the unit already found
//     (the first window of the process, which decodes the pictures, and a later one)
//   - CPU time per second with the window open and the unit connected, at the default frame rate,
//     with the window closed, and with a bare framework window of the same size in its place (what
//     any window of the framework costs on this display), the simulated unit's threads taken out,
//     each also by thread
//   - resident memory with one window open and with eight instances each showing its window
//
//   tools/netns/run-in-netns.sh --units 1 -- tools/gui/with-xvfb.sh build/release/tools/bench/lumora-window-bench

#include "Measures.h"
#include "NetworkIsolation.h"
#include "RunHome.h"
#include "Source/PluginProcessor.h"
#include "Source/editor/ZentavoEditor.h"
#include "UnitSimulator.h"
#include "XDisplay.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using bench::Clock;
using bench::IdleFigure;
using bench::residentKilobytes;
using bench::waitFor;
using namespace std::chrono_literals;

constexpr int controlOf[] { 1, 3, 5, 7, 9, 2, 4, 6, 8 };
constexpr int instancesForMemory = 8;

double millisecondsSince (Clock::time_point from)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - from).count();
}

/** Runs f on the message thread and waits for its result. */
template <typename Function>
auto onMessageThread (Function f)
{
    std::packaged_task<decltype (f())()> task (std::move (f));
    auto result = task.get_future();
    juce::MessageManager::callAsync ([&task]
                                     { task(); });
    return result.get();
}

/** The host's top-level window around one editor; notes when it was first painted. */
class HostWindow : public juce::Component
{
public:
    HostWindow (juce::AudioProcessorEditor* editorToShow, int index)
        : editor (editorToShow)
    {
        addAndMakeVisible (*editor);
        setTopLeftPosition (10, 10 + 170 * index);
        setSize (editor->getWidth(), editor->getHeight());
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }

    ~HostWindow() override
    {
        if (auto* processor = &editor->processor)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    void paintOverChildren (juce::Graphics&) override
    {
        if (firstPaint.load() == Clock::time_point())
            firstPaint = Clock::now();
    }

    ZentavoEditor& getEditor() { return *dynamic_cast<ZentavoEditor*> (editor.get()); }

    std::atomic<Clock::time_point> firstPaint { Clock::time_point() };

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** A top-level window of the framework's own, as large as the plug-in's, with nothing in it but a
    fill: what any window of the framework costs on this display, the plug-in's window's floor. */
class BareWindow : public juce::Component
{
public:
    explicit BareWindow (juce::Rectangle<int> bounds)
    {
        setBounds (bounds);
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

struct Instance
{
    std::unique_ptr<LumoraRCProcessor> processor;
    std::unique_ptr<HostWindow> window;
};

struct OpenTimes
{
    double firstFrameMs = -1.0;
    double mainPageMs = -1.0;
};

/** Opens the window of an instance whose unit is found, as a host does, and times it. */
OpenTimes openWindow (Instance& instance, int index)
{
    OpenTimes times;
    const auto start = Clock::now();
    onMessageThread ([&]
                     {
                         instance.window = std::make_unique<HostWindow> (instance.processor->createEditorIfNeeded(), index);
                         return 0; });

    if (waitFor ([&]
                 { return instance.window->firstPaint.load() != Clock::time_point(); },
                 10s))
        times.firstFrameMs = std::chrono::duration<double, std::milli> (instance.window->firstPaint.load() - start).count();

    const auto onMainPage = [&]
    {
        return onMessageThread ([&]
                                {
                                    auto& editor = instance.window->getEditor();
                                    return ! editor.areImagesLoading() && editor.getPage() == GuiPage::main && ! editor.isPageApplyPending(); });
    };
    if (waitFor (onMainPage, 20s))
        times.mainPageMs = millisecondsSince (start);
    return times;
}

void closeWindow (Instance& instance)
{
    onMessageThread ([&]
                     {
                         instance.window.reset();
                         return 0; });
}

int runBench()
{
    const auto units = lumora::tools::runnerUnitNamespaces();
    if (units.empty())
    {
        std::cerr << "lumora-window-bench: run it with tools/netns/run-in-netns.sh --units 1 or more" << std::endl;
        return 2;
    }

    const RunHome home; // settings, logs and presets of this run only

    lumora::sim::UnitConfig config;
    config.address = "10.201.1.2";
    config.networkNamespace = units[0];
    lumora::sim::UnitSimulator unit (config);
    for (int knob = 0; knob < 9; ++knob)
        unit.setRow (controlOf[knob], { 20 + 10 * knob, 127, 0, 0, 0 });
    for (int control : { 0, 10, 11, 12 })
        unit.setRow (control, { 0, 1, 0, 0, 0 });
    unit.setRow (13, { 60, 127, 0, 0, 0 });
    if (! unit.start())
    {
        std::cerr << "lumora-window-bench: the simulated unit could not start" << std::endl;
        return 1;
    }

    const auto rssBefore = residentKilobytes();

    std::vector<Instance> instances (instancesForMemory);
    auto& first = instances.front();
    onMessageThread ([&]
                     {
                         first.processor = std::make_unique<LumoraRCProcessor>();
                         return 0; });
    if (! waitFor ([&]
                   { return first.processor->isDeviceReady(); },
                   30s))
    {
        std::cerr << "lumora-window-bench: the instance did not find the unit" << std::endl;
        return 1;
    }
    std::this_thread::sleep_for (1s);

    const auto cold = openWindow (first, 0);
    std::printf ("%-52s %8.1f ms\n", "first window of the process: first painted frame", cold.firstFrameMs);
    std::printf ("%-52s %8.1f ms\n", "first window of the process: main page shown", cold.mainPageMs);
    closeWindow (first);

    const auto warm = openWindow (first, 0);
    std::printf ("%-52s %8.1f ms\n", "a later window: first painted frame", warm.firstFrameMs);
    std::printf ("%-52s %8.1f ms\n", "a later window: main page shown", warm.mainPageMs);

    std::this_thread::sleep_for (2s);
    const auto withWindow = IdleFigure::measure (10s);
    const auto rssOneWindow = residentKilobytes();
    const auto windowBounds = onMessageThread ([&]
                                               { return first.window->getBounds(); });

    closeWindow (first);
    std::this_thread::sleep_for (1s);
    const auto windowClosed = IdleFigure::measure (10s);

    std::unique_ptr<BareWindow> bare;
    onMessageThread ([&]
                     {
                         bare = std::make_unique<BareWindow> (windowBounds);
                         return 0; });
    std::this_thread::sleep_for (2s);
    const auto bareWindow = IdleFigure::measure (10s);
    onMessageThread ([&]
                     {
                         bare.reset();
                         return 0; });

    onMessageThread ([&]
                     {
                         first.processor.reset();
                         return 0; });

    withWindow.printWithoutUnit ("CPU, window open, unit connected, default frames");
    windowClosed.printWithoutUnit ("CPU, the same with the window closed");
    bareWindow.printWithoutUnit ("CPU, window closed, a bare framework window open");

    // Eight instances in one process, each showing its window.
    for (int i = 0; i < instancesForMemory; ++i)
    {
        auto& instance = instances[static_cast<size_t> (i)];
        onMessageThread ([&]
                         {
                             instance.processor = std::make_unique<LumoraRCProcessor>();
                             return 0; });
        openWindow (instance, i);
    }
    std::this_thread::sleep_for (2s);
    const auto rssEight = residentKilobytes();

    std::printf ("%-52s %8ld kB (process before: %ld kB)\n", "resident memory, one window open", rssOneWindow, rssBefore);
    std::printf ("%-52s %8ld kB (%.1f MB per further window)\n",
                 "resident memory, 8 instances with windows open",
                 rssEight,
                 static_cast<double> (rssEight - rssOneWindow) / 1024.0 / (instancesForMemory - 1));

    for (auto& instance : instances)
    {
        closeWindow (instance);
        onMessageThread ([&]
                         {
                             instance.processor.reset();
                             return 0; });
    }

    // Decoding each picture once more, as the first window of a process does on its workers; the
    // film strips at the size the window draws them at the default size setting, and whole.
    {
        EditorPictures pictures;
        const auto plan = computeEditorLayout (0.1f, ProductDesign());
        const EditorPictures::FrameSize knobFrame { plan.knobs[0].getWidth(), plan.knobs[0].getHeight() };
        const EditorPictures::FrameSize loadingFrame { plan.loadingKnob.getWidth(), plan.loadingKnob.getHeight() };
        const auto time = [] (const char* what, auto decode)
        {
            const auto started = Clock::now();
            const auto image = decode();
            std::printf ("%-52s %8.1f ms (%d x %d)\n", what, millisecondsSince (started), image.getWidth(), image.getHeight());
        };
        time ("decode: loading strip, as drawn", [&]
              { return pictures.loadingStrip (loadingFrame); });
        time ("decode: front panel", [&]
              { return pictures.frontPanel(); });
        time ("decode: grey front panel", [&]
              { return pictures.frontPanelGrey(); });
        time ("decode: knob strip, as drawn", [&]
              { return pictures.knobStrip (knobFrame); });
        time ("decode: not-found picture", [&]
              { return pictures.notFound(); });
        time ("decode: loading strip, whole", []
              { return EditorPictures::decodeInParts ("loadingFilmStrip"); });
        time ("decode: knob strip, whole", []
              { return EditorPictures::decodeInParts ("knobFilmStrip"); });
    }

    unit.stop();
    return 0;
}
}

int main()
{
    lumora::tools::refuseToStartUnlessIsolated ("lumora-window-bench");
    lumora::harness::xdisplay::prepare();
    if (! lumora::harness::xdisplay::available())
    {
        std::cerr << "lumora-window-bench needs an X display (run it through tools/gui/with-xvfb.sh)" << std::endl;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    int result = 0;
    std::thread bench ([&]
                       {
                           result = runBench();
                           juce::MessageManager::getInstance()->stopDispatchLoop(); });

    juce::MessageManager::getInstance()->runDispatchLoop();
    bench.join();
    return result;
}
