// lumora-window-bench: the plug-in window in a real top-level window on an X display, with a
// simulated unit in the runner's first unit namespace. Prints, without judging them:
//   - window open to its first painted frame, and to the main page with the unit already found
//     (the first window of the process, which decodes the pictures, and a later one)
//   - CPU time per second with the window open and the unit connected, at the default frame rate,
//     with the window closed, and with a bare framework window of the same size in its place (what
//     any window of the framework costs on this display), the simulated unit's threads taken out,
//     each also by thread
//   - resident memory with one window open and with eight instances each showing its window
//   - CPU time of a drag of the size setting in 12 steps, one a frame, until the knobs show frames
//     of the last size, and how many knob strip decodes it started and ran to their end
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
#include <cstring>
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

struct DragFigure
{
    double cpuSeconds = -1.0; // from the first step to the end of the last knob strip decode
    int decodesStarted = 0;
    int decodesEnded = 0; // ran to their end with a strip
    bool sharp = false; // the knobs show frames of the last size
};

/** Moves the size setting of an open window in steps, one a frame, as the preferences' slider
    does while it is dragged, and measures until the window's knob strip is of the last size and
    no knob strip decode has run for a second. */
DragFigure dragSizeSetting (Instance& instance, const std::vector<float>& sizes)
{
    struct Decodes
    {
        std::atomic<int> started { 0 }, ended { 0 }, inside { 0 };
        std::atomic<std::clock_t> lastEndCpu { 0 };
        std::atomic<Clock::time_point> lastActivity { Clock::now() };
    };
    auto decodes = std::make_shared<Decodes>();
    const juce::SharedResourcePointer<EditorPictures> pictures;
    pictures->setFilmStripDecoder ([decodes] (const char* name, EditorPictures::FrameSize drawn, int side, std::stop_token stop)
                                   {
        if (std::strcmp (name, "knobFilmStrip") != 0)
            return EditorPictures::decodeFilmStrip (name, drawn, side, stop);
        ++decodes->started;
        ++decodes->inside;
        decodes->lastActivity = Clock::now();
        auto strip = EditorPictures::decodeFilmStrip (name, drawn, side, stop);
        if (strip.isValid())
            ++decodes->ended;
        decodes->lastEndCpu = std::clock();
        decodes->lastActivity = Clock::now();
        --decodes->inside;
        return strip; });

    auto& data = *instance.processor->getGlobalData();
    const auto cpuStart = std::clock();
    for (const auto size : sizes)
    {
        data.sizeFactor = size;
        data.relayoutRequest.raise();
        waitFor ([&]
                 { return ! data.relayoutRequest.isRaised(); },
                 5s);
    }

    const auto sharp = [&]
    {
        return onMessageThread ([&]
                                {
                                    auto& editor = instance.window->getEditor();
                                    return editor.getKnobStrip().getWidth() == editor.getLayout().knobs[0].getWidth(); });
    };
    const auto settled = [&]
    { return decodes->inside == 0 && Clock::now() - decodes->lastActivity.load() > 1s; };

    DragFigure figure;
    waitFor ([&]
             { return settled() && sharp(); },
             120s);
    figure.sharp = sharp();
    figure.cpuSeconds = static_cast<double> (decodes->lastEndCpu.load() - cpuStart) / CLOCKS_PER_SEC;
    figure.decodesStarted = decodes->started;
    figure.decodesEnded = decodes->ended;
    pictures->setFilmStripDecoder ({});
    return figure;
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

    // "Plugin size" dragged from the default 0.1 to 0.7 in a window of its own, then set back; last
    // of the window's figures, since the large strips it decodes leave the process's heap larger.
    {
        auto& dragged = instances.front();
        onMessageThread ([&]
                         {
                             dragged.processor = std::make_unique<LumoraRCProcessor>();
                             return 0; });
        openWindow (dragged, 0);
        std::vector<float> dragSizes;
        for (int step = 1; step <= 12; ++step)
            dragSizes.push_back (0.1f + 0.05f * static_cast<float> (step));
        const auto drag = dragSizeSetting (dragged, dragSizes);
        dragSizeSetting (dragged, { 0.1f });
        closeWindow (dragged);
        onMessageThread ([&]
                         {
                             dragged.processor.reset();
                             return 0; });

        std::printf ("%-52s %8.2f s (%d knob strip decodes started, %d ran to their end%s)\n",
                     "CPU, a 12-step drag of the size setting",
                     drag.cpuSeconds,
                     drag.decodesStarted,
                     drag.decodesEnded,
                     drag.sharp ? "" : "; the knobs show frames of another size");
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
