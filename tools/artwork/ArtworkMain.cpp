// Draws every picture the plug-in embeds and writes them as PNG or JPEG files.
// Usage: lumora_artwork <output folder> <regular font file> <bold font file>
// The build runs it and embeds what it writes; the output depends on nothing but these arguments.

#include "Artwork.h"

#include "Globale module/GlobalData/ProductDesign.h"
#include "Source/editor/EditorLayout.h"
#include "Source/editor/EditorPictures.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <vector>

namespace
{
struct Picture
{
    const char* fileName;
    std::function<juce::Image()> draw;
};

// The largest pictures are written in parts cut top to bottom, "knobFilmStrip1.png" and on, so
// the plug-in can decode them side by side and stop between parts: film strips in parts of this
// many whole frames, the front panel in bands of this many rows, each a few milliseconds' work.
// Small parts also decode faster in all: a part of 30 frames (7.5 MB decoded) took several times
// as long as ten parts of 3 frames, its buffers too large to stay in the cache.
constexpr int framesPerStripPart = 3;
constexpr int frontPanelRowsPerPart = 75;

// The strips' frames drawn ahead for the default size setting come in parts of this many frames.
constexpr int framesPerDrawnPart = 30;

juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.isEmpty())
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

/** Writes beside the target and moves it over, so a build never embeds a half-written file. */
bool writeFile (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write)
{
    const auto partial = file.getSiblingFile (file.getFileName() + ".partial");
    partial.deleteFile();
    {
        juce::FileOutputStream stream (partial);
        if (! stream.openedOk() || ! write (stream))
            return false;
    }
    return partial.moveFileTo (file);
}

bool writePicture (const juce::Image& image, const juce::File& file)
{
    return writeFile (file, [&] (juce::OutputStream& stream)
                      {
                          const bool jpeg = file.hasFileExtension ("jpg");
                          juce::PNGImageFormat png;
                          juce::JPEGImageFormat jpg;
                          jpg.setQuality (0.88f);
                          juce::ImageFileFormat& format = jpeg ? static_cast<juce::ImageFileFormat&> (jpg) : png;
                          return format.writeImageToStream (image, stream); });
}

bool writeInParts (const juce::Image& picture, int rowsPerPart, const juce::File& folder, const juce::String& name)
{
    for (int top = 0, part = 1; top < picture.getHeight(); top += rowsPerPart, ++part)
    {
        const auto rows = std::min (rowsPerPart, picture.getHeight() - top);
        if (! writePicture (picture.getClippedImage ({ 0, top, picture.getWidth(), rows }), folder.getChildFile (name + juce::String (part) + ".png")))
            return false;
    }
    return true;
}

/** A film strip's frames as the window holds them at the default size setting, drawn from its
    parts as the plug-in decodes them and with the plug-in's own drawing, so the window needs
    neither the whole strip nor the drawing there: name + "AtDefaultSize1.frames" and on. */
bool writeFramesDrawnAhead (const juce::File& folder, const juce::String& name, int embeddedSide, juce::Rectangle<int> drawnIn)
{
    const auto held = EditorPictures::heldFrameSize ({ drawnIn.getWidth(), drawnIn.getHeight() }, embeddedSide);
    std::vector<juce::Image> pending;
    int pendingFrames = 0;
    int written = 0;
    const auto writePending = [&]
    {
        const auto file = folder.getChildFile (name + "AtDefaultSize" + juce::String (++written) + ".frames");
        const bool ok = writeFile (file, [&] (juce::OutputStream& stream)
                                   { return EditorPictures::writeHeldFrames (pending, held, stream); });
        pending.clear();
        pendingFrames = 0;
        return ok;
    };

    for (int n = 1;; ++n)
    {
        const auto partFile = folder.getChildFile (name + juce::String (n) + ".png");
        if (! partFile.existsAsFile())
            break;
        juce::FileInputStream stream (partFile);
        const auto frames = EditorPictures::drawFramesAt (juce::PNGImageFormat().decodeImage (stream), held);
        if (! frames.isValid())
            return false;
        pending.push_back (frames);
        pendingFrames += frames.getHeight() / held.height;
        if (pendingFrames >= framesPerDrawnPart && ! writePending())
            return false;
    }
    return (pending.empty() || writePending()) && written > 0;
}
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: lumora_artwork <output folder> <regular font file> <bold font file>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    const juce::File outputFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const ArtworkFonts fonts { loadTypeface (juce::File (argv[2])), loadTypeface (juce::File (argv[3])) };
    if (fonts.regular == nullptr || fonts.bold == nullptr)
    {
        std::cerr << "lumora_artwork: cannot load the fonts " << argv[2] << " and " << argv[3] << "\n";
        return 1;
    }

    if (! outputFolder.createDirectory())
    {
        std::cerr << "lumora_artwork: cannot create " << outputFolder.getFullPathName() << "\n";
        return 1;
    }

    const Picture pictures[] {
        { "notFound.png", [&]
          { return drawNotFoundPicture (fonts); } },
        { "meterBezel.png", []
          { return drawMeterBezel(); } },
        { "lampUnlit.png", []
          { return drawLamp (false); } },
        { "lampLit.png", []
          { return drawLamp (true); } },
        { "leverDown.png", []
          { return drawLever (true); } },
        { "leverUp.png", []
          { return drawLever (false); } },
        { "aboutLogo.png", [&]
          { return drawAboutLogo (fonts); } },
        { "presetPage.jpg", []
          { return drawPresetPageBackground(); } },
        { "folderIcon.png", []
          { return drawFolderIcon(); } },
    };

    for (const auto& picture : pictures)
    {
        const auto file = outputFolder.getChildFile (picture.fileName);
        if (! writePicture (picture.draw(), file))
        {
            std::cerr << "lumora_artwork: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }

    const auto knobStrip = drawKnobFilmStrip();
    const auto loadingStrip = drawLoadingFilmStrip();
    const struct
    {
        const char* name;
        juce::Image picture;
        int rowsPerPart;
    } picturesInParts[] {
        { "frontPanel", drawFrontPanel (fonts), frontPanelRowsPerPart },
        { "knobFilmStrip", knobStrip, knobStrip.getWidth() * framesPerStripPart },
        { "loadingFilmStrip", loadingStrip, loadingStrip.getWidth() * framesPerStripPart },
    };

    for (const auto& inParts : picturesInParts)
    {
        if (! writeInParts (inParts.picture, inParts.rowsPerPart, outputFolder, inParts.name))
        {
            std::cerr << "lumora_artwork: cannot write the parts of " << inParts.name << "\n";
            return 1;
        }
    }

    const auto plan = computeEditorLayout (EditorLayout::defaultSize, ProductDesign());
    if (! writeFramesDrawnAhead (outputFolder, "knobFilmStrip", EditorPictures::knobFrameSide, plan.knobs[0])
        || ! writeFramesDrawnAhead (outputFolder, "loadingFilmStrip", EditorPictures::loadingFrameSide, plan.loadingKnob))
    {
        std::cerr << "lumora_artwork: cannot write the film strips' frames drawn ahead\n";
        return 1;
    }

    return 0;
}
