// The preset page must open at once on a folder of a thousand presets, and scrolling a long folder
// must not scale the large folder picture for every cell it shows.
//
//   build/release/tools/bench/lumora_preset_page_bench [rounds]
//
// It makes no processor and opens no socket; its presets live in a folder of this run.

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/PresetPage/MainComponent.h"
#include "RunHome.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace
{
constexpr int presetCount = 1000;

double millisecondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

/** The processor time of the work: on a busy machine the clock on the wall also counts the time
    the program waited for a core. */
double cpuMillisecondsOf (const std::function<void()>& work)
{
    const auto start = std::clock();
    work();
    return 1000.0 * static_cast<double> (std::clock() - start) / CLOCKS_PER_SEC;
}

double median (std::vector<double> times)
{
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

void writeFiles (const juce::File& folder, int count)
{
    folder.createDirectory();
    for (int i = 0; i < count; ++i)
        folder.getChildFile ("Preset " + juce::String (i) + ".fxb").replaceWithText ("<Root><Knob0>0.5</Knob0></Root>");
}

void makeFolders (const juce::File& folder, int count)
{
    for (int i = 0; i < count; ++i)
        folder.getChildFile ("Folder " + juce::String (i)).createDirectory();
}

/** The page as the editor makes and places it at the default size, with the pictures that the
    editor's image-loading job decoded, painted once. */
std::unique_ptr<PresetMain> openPage (const ProductDesign& design, GlobalData& data, const PresetPictures& pictures)
{
    auto page = std::make_unique<PresetMain> (&design, &data);
    page->SetPictures (pictures);
    page->SetSizeFactor (0.1f);
    page->setBounds (0, 0, PresetMain::scaled (800.0f, 0.1f), PresetMain::scaled (219.0f, 0.1f));
    page->createComponentSnapshot (page->getLocalBounds());
    return page;
}
}

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 20;

    const RunHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    ProductDesign design;
    GlobalData data { &design };

    const auto root = home.folder().getChildFile ("Documents/Quellmar/Presets/LumoraRC");
    writeFiles (root, presetCount);
    writeFiles (root.getChildFile ("Many"), presetCount);
    makeFolders (root.getChildFile ("Folders"), presetCount);

    // The editor's image-loading job decodes the pictures off the message thread.
    PresetPictures pictures;
    const auto decoding = millisecondsOf ([&]
                                          { pictures = PresetMain::decodePictures(); });

    // The window has drawn text before the user opens the page: the system's fonts are found then.
    const auto fonts = millisecondsOf ([]
                                       {
                                           juce::Label label ({}, "Presets");
                                           label.setSize (100, 20);
                                           label.createComponentSnapshot (label.getLocalBounds()); });

    // The page opened on the root, which holds the thousand presets, to its first painted frame.
    std::vector<double> opening, openingCpu;
    for (int i = 0; i < rounds; ++i)
        opening.push_back (millisecondsOf ([&]
                                           { openingCpu.push_back (cpuMillisecondsOf ([&]
                                                                                      { openPage (design, data, pictures); })); }));

    // A folder of a thousand presets opened from the first column, to its first painted frame.
    auto page = openPage (design, data, pictures);
    std::vector<double> folderOpening;
    for (int i = 0; i < rounds; ++i)
        folderOpening.push_back (millisecondsOf ([&]
                                                 {
                                                     page->getPresetList().SelectFolder (root.getChildFile ("Many").getFullPathName(), 0);
                                                     page->tick();
                                                     page->createComponentSnapshot (page->getLocalBounds()); }));

    // Scrolling a folder of a thousand folders row by row, each frame full of folder icons.
    page->getPresetList().SelectFolder (root.getChildFile ("Folders").getFullPathName(), 0);
    page->tick();
    auto& table = page->getColumn (1)->getTable();
    std::vector<double> scrolling;
    for (int row = 0; row < 200; ++row)
        scrolling.push_back (millisecondsOf ([&]
                                             {
                                                 table.getViewport()->setViewPosition (0, row * table.getRowHeight());
                                                 page->createComponentSnapshot (page->getLocalBounds()); }));

    std::printf ("preset page, %d presets per folder (ms)\n", presetCount);
    std::printf ("  decode the pictures (image-loading job)      %8.2f\n", decoding);
    std::printf ("  find the fonts (the window's first text)     %8.2f\n", fonts);
    std::printf ("  open the page on them, first in the process  %8.2f   (goal: under 100)\n", opening.front());
    std::printf ("  the same in processor time                   %8.2f\n", openingCpu.front());
    std::printf ("  open the page on them again (median)         %8.2f\n", median (opening));
    std::printf ("  open such a folder to its first frame        %8.2f   (median)\n", median (folderOpening));
    std::printf ("  one scrolled frame of folder rows            %8.2f   (median of 200)\n", median (scrolling));

    page.reset();
    return 0;
}
