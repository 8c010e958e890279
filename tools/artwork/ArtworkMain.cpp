// Draws every picture the plug-in embeds and writes them as PNG or JPEG files.
// Usage: lumora_artwork <output folder> <regular font file> <bold font file>
// The build runs it and embeds what it writes; the output depends on nothing but these arguments.

#include "Artwork.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <functional>
#include <iostream>

namespace
{
struct Picture
{
    const char* fileName;
    std::function<juce::Image()> draw;
};

// Film strips are written in parts of this many whole frames, "knobFilmStrip1.png" and on, so the
// plug-in can decode them side by side: one 45000-row picture keeps a single core busy too long.
constexpr int framesPerStripPart = 30;

juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.isEmpty())
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

bool writePicture (const juce::Image& image, const juce::File& file)
{
    const bool jpeg = file.hasFileExtension ("jpg");
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpg;
    jpg.setQuality (0.88f);
    juce::ImageFileFormat& format = jpeg ? static_cast<juce::ImageFileFormat&> (jpg) : png;

    // Write beside the target and move it over, so a build never embeds a half-written file.
    const auto partial = file.getSiblingFile (file.getFileName() + ".partial");
    partial.deleteFile();
    {
        juce::FileOutputStream stream (partial);
        if (! stream.openedOk() || ! format.writeImageToStream (image, stream))
            return false;
    }
    return partial.moveFileTo (file);
}

bool writeFilmStripParts (const juce::Image& strip, const juce::File& folder, const juce::String& name)
{
    const auto partHeight = strip.getWidth() * framesPerStripPart;
    for (int top = 0, part = 1; top < strip.getHeight(); top += partHeight, ++part)
    {
        const auto rows = std::min (partHeight, strip.getHeight() - top);
        if (! writePicture (strip.getClippedImage ({ 0, top, strip.getWidth(), rows }), folder.getChildFile (name + juce::String (part) + ".png")))
            return false;
    }
    return true;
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
        { "frontPanel.png", [&]
          { return drawFrontPanel (fonts); } },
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

    for (const auto& [name, draw] : { std::pair { "knobFilmStrip", &drawKnobFilmStrip }, std::pair { "loadingFilmStrip", &drawLoadingFilmStrip } })
    {
        if (! writeFilmStripParts (draw(), outputFolder, name))
        {
            std::cerr << "lumora_artwork: cannot write the parts of " << name << "\n";
            return 1;
        }
    }

    return 0;
}
