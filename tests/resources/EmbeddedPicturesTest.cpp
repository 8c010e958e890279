/*
 * Checks the pictures compiled into the program. Each picture must decode with its format and
 * size. Large pictures split into numbered PNG parts must rejoin into the full image. Film strips
 * held at the drawn size must match what drawing the whole strip gives. The artwork must also keep
 * the properties the editor relies on: an opaque panel, clear knob corners, a seamless loading
 * loop, a clear meter window, and lamps and levers that differ as named. Two tests write preview
 * sheets into the working directory for a person to look at. Helpers decode through the image
 * cache and compare images pixel by pixel.
 */
#include "Source/PluginProcessor.h"
#include "Source/editor/EditorLayout.h"
#include "Source/editor/EditorPictures.h"
#include "Source/editor/widgets/LookAndFeelSlider.h"
#include "support/PanelPreview.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// One row of the table below: where the bytes are, the format name the decoder should report, the
// expected dimensions, and whether an alpha channel must survive decoding.
struct EmbeddedPicture
{
    const char* role;
    const char* data;
    int size;
    const char* format;
    int width, height;
    // Checked only when set; a picture without it may still decode with alpha.
    bool needsAlpha;
};

// Sizes the window, switches, about box and preset page rely on; the pictures embedded in parts
// follow below.
const EmbeddedPicture embeddedPictures[] {
    { "unit not found", BinaryData::notFound_png, BinaryData::notFound_pngSize, "PNG", 300, 300, false },
    { "meter bezel", BinaryData::meterBezel_png, BinaryData::meterBezel_pngSize, "PNG", 709, 709, true },
    { "lamp unlit", BinaryData::lampUnlit_png, BinaryData::lampUnlit_pngSize, "PNG", 236, 236, true },
    { "lamp lit", BinaryData::lampLit_png, BinaryData::lampLit_pngSize, "PNG", 236, 236, true },
    { "lever down", BinaryData::leverDown_png, BinaryData::leverDown_pngSize, "PNG", 150, 150, true },
    { "lever up", BinaryData::leverUp_png, BinaryData::leverUp_pngSize, "PNG", 150, 150, true },
    { "about logo", BinaryData::aboutLogo_png, BinaryData::aboutLogo_pngSize, "PNG", 230, 80, false },
    { "preset page", BinaryData::presetPage_jpg, BinaryData::presetPage_jpgSize, "JPEG", 2560, 1600, false },
    { "folder icon", BinaryData::folderIcon_png, BinaryData::folderIcon_pngSize, "PNG", 1600, 1600, true },
};

juce::Image decode (const char* data, int size)
{
    // Decoding through the image cache lets repeated decodes of the same bytes reuse the first
    // result.
    return juce::ImageCache::getFromMemory (data, size);
}

/** Frame k of a vertical film strip whose frames are as high as the strip is wide. */
juce::Image frameOf (const juce::Image& strip, int frame)
{
    // A frame's top row is its index times the strip width, so frame 3 of a strip 250 wide spans
    // rows 750 to 999.
    const auto side = strip.getWidth();
    return strip.getClippedImage ({ 0, frame * side, side, side });
}

/** Mean absolute difference of two equally sized images over all four channels, 0..255. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    // Samples every second row and column, a quarter of the pixels, to keep the comparison fast.
    for (int y = 0; y < a.getHeight(); y += 2)
        for (int x = 0; x < a.getWidth(); x += 2)
        {
            const auto p = first.getPixelColour (x, y);
            const auto q = second.getPixelColour (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue())
                   + std::abs (p.getAlpha() - q.getAlpha());
        }
    // Divides by the number of samples times four channels. (w + 1) / 2 counts the even indices
    // below w, so w = 9 gives 5.
    return sum / (4.0 * ((a.getWidth() + 1) / 2) * ((a.getHeight() + 1) / 2));
}

/** The direction (0 = up, clockwise, radians) in which the ring at the given radius is brightest. */
float brightestDirection (const juce::Image& image, juce::Point<float> centre, float radius)
{
    // The best brightness starts below any real value, so the first sample always wins.
    float bestAngle = 0.0f, bestBrightness = -1.0f;
    // Steps of 2 degrees give 180 samples round the ring, so the result is only as fine as that
    // step.
    for (int step = 0; step < 360; step += 2)
    {
        const auto angle = juce::degreesToRadians (static_cast<float> (step));
        // getPointOnCircumference measures from up, clockwise, in JUCE's y-down coordinates, which
        // matches the convention stated above.
        const auto point = centre.getPointOnCircumference (radius, angle).roundToInt();
        const auto brightness = image.getPixelAt (point.x, point.y).getPerceivedBrightness();
        if (brightness > bestBrightness)
        {
            bestBrightness = brightness;
            bestAngle = angle;
        }
    }
    return bestAngle;
}

float angleBetween (float a, float b)
{
    // remainder wraps the difference into -pi..pi, so 350 and 10 degrees come out 20 degrees
    // apart, not 340.
    const auto difference = std::remainder (a - b, juce::MathConstants<float>::twoPi);
    return std::abs (difference);
}
}

TEST (EmbeddedPictures, DecodeWithTheirSizeAndType)
{
    for (const auto& picture : embeddedPictures)
    {
        SCOPED_TRACE (picture.role);
        // The false flag makes the stream read the embedded bytes in place instead of keeping a
        // copy.
        juce::MemoryInputStream stream (picture.data, static_cast<size_t> (picture.size), false);
        // The format is found from the bytes themselves, so bytes under a misleading resource name
        // are still caught.
        auto* format = juce::ImageFileFormat::findImageFormatForStream (stream);
        ASSERT_NE (format, nullptr);
        EXPECT_EQ (format->getFormatName(), picture.format);

        const auto image = decode (picture.data, picture.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
        if (picture.needsAlpha)
        {
            EXPECT_TRUE (image.hasAlphaChannel());
        }
    }
}

TEST (EmbeddedPictures, LargePicturesComeInPartsThatJoinToOnePictureOfTheirSize)
{
    const struct
    {
        const char* name;
        int width;
        int height;
        int rowsOfAFrame; // a part holds whole frames; 1 for a picture without frames
        bool needsAlpha;
    } pictures[] {
        { "frontPanel", 2465, 450, 1, false },
        { "knobFilmStrip", 250, 45000, 250, true },
        { "loadingFilmStrip", 300, 45000, 300, true },
    };
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.name);
        int parts = 0, rows = 0;
        std::vector<juce::Image> pieces;
        // Parts are named name1_png, name2_png and so on. The loop counts them up to the first
        // number that has no resource.
        for (int size = 0;; ++parts)
        {
            // size receives the byte count of the resource that was found.
            const auto* data = BinaryData::getNamedResource ((juce::String (picture.name) + juce::String (parts + 1) + "_png").toRawUTF8(), size);
            if (data == nullptr)
                break;
            juce::MemoryInputStream stream (data, static_cast<size_t> (size), false);
            EXPECT_TRUE (juce::PNGImageFormat().canUnderstand (stream));
            const auto part = decode (data, size);
            ASSERT_TRUE (part.isValid());
            EXPECT_EQ (part.getWidth(), picture.width);
            // Checked for each part, so that no film-strip frame is split across two parts.
            EXPECT_EQ (part.getHeight() % picture.rowsOfAFrame, 0) << "part " << parts + 1 << " cuts a frame";
            rows += part.getHeight();
            pieces.push_back (part);
        }
        // At least two parts must exist, or the picture was never split at all.
        EXPECT_GT (parts, 1);
        EXPECT_EQ (rows, picture.height);

        const auto whole = EditorPictures::decodeInParts (picture.name);
        ASSERT_TRUE (whole.isValid());
        EXPECT_EQ (whole.getWidth(), picture.width);
        EXPECT_EQ (whole.getHeight(), picture.height);
        if (picture.needsAlpha)
        {
            EXPECT_TRUE (whole.hasAlphaChannel());
        }

        // Each part lies where it belongs: a diagonal of its pixels is found in the whole.
        int top = 0;
        // Parts stack from top to bottom in number order, and top tracks where the current part
        // starts within the whole.
        for (const auto& piece : pieces)
        {
            for (int y = 0; y < piece.getHeight(); y += 37)
            {
                // A row step of 37 and a column of 7y mod width scatter the samples across the
                // part instead of testing one column.
                const auto x = (y * 7) % piece.getWidth();
                ASSERT_EQ (whole.getPixelAt (x, top + y).getARGB(), piece.getPixelAt (x, y).getARGB()) << "row " << top + y;
            }
            top += piece.getHeight();
        }
    }
    // A name with no parts gives an invalid image, not an empty or partial one.
    EXPECT_FALSE (EditorPictures::decodeInParts ("noSuchPicture").isValid());

    // A decode told to stop gives nothing rather than a picture with parts missing.
    std::stop_source stopped;
    // The token is stopped before the call, so the decode must give up at once.
    stopped.request_stop();
    EXPECT_FALSE (EditorPictures::decodeInParts ("knobFilmStrip", stopped.get_token()).isValid());
}

namespace
{
/** The window behind a knob with the knob drawn from a strip as its look draws it, showing that
    frame; into the window's picture at the knob's place, or, as when the knob repaints itself,
    into a picture of the knob's bounds alone. */
juce::Image drawKnob (const juce::Image& strip, const juce::Image& window, juce::Rectangle<int> knobBounds, int frame, bool knobAlone)
{
    // Frames are square, so a strip 250 wide and 45000 high holds 180 of them.
    const auto frames = strip.getHeight() / strip.getWidth();
    LookAndFeelSlider look (frames);
    look.SetImage (strip, frames);
    juce::Slider knob;
    knob.setRange (0.0, 1.0, 0.0);
    // Sets value × (frames − 1) to frame + 0.5, so frame 10 of 180 gets 10.5 / 179. The last frame
    // takes 1.0 so the value stays in range.
    knob.setValue (frame < frames - 1 ? (frame + 0.5) / (frames - 1) : 1.0, juce::dontSendNotification);

    // Alone means a copy of only the window area under the knob, as a component repaint would
    // have. Otherwise the whole window is used, with the clip and origin moved to the knob below.
    auto canvas = knobAlone ? window.getClippedImage (knobBounds).createCopy() : window.createCopy();
    juce::Graphics g (canvas);
    if (! knobAlone)
    {
        g.reduceClipRegion (knobBounds);
        g.setOrigin (knobBounds.getPosition());
    }
    look.drawRotarySlider (g, 0, 0, knobBounds.getWidth(), knobBounds.getHeight(), 0.0f, 0.0f, 0.0f, knob);
    // Both ways the result is cropped to the knob's bounds, so the two modes give images of the
    // same size to compare.
    return knobAlone ? canvas : canvas.getClippedImage (knobBounds).createCopy();
}

/** How many pixels differ, and by how much at most in any channel. */
std::pair<int, int> differences (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    int count = 0, largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = first.getPixelColour (x, y);
            const auto q = second.getPixelColour (x, y);
            // Equal pixels are skipped, so largest reflects only the pixels that differ.
            if (p == q)
                continue;
            ++count;
            for (const auto d : { p.getAlpha() - q.getAlpha(), p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
                largest = std::max (largest, std::abs (d));
        }
    return { count, largest };
}
}

TEST (EmbeddedPictures, FilmStripsHeldAtTheDrawnSizeShowTheSamePixelsAsTheWholeStrips)
{
    struct Strip
    {
        const char* name;
        int side;
        bool knob; // else the loading knob
    };
    const Strip strips[] { { "knobFilmStrip", EditorPictures::knobFrameSide, true }, { "loadingFilmStrip", EditorPictures::loadingFrameSide, false } };

    const auto panel = EditorPictures::decodeInParts ("frontPanel");
    ASSERT_TRUE (panel.isValid());

    for (const auto& strip : strips)
    {
        const auto whole = EditorPictures::decodeInParts (strip.name);
        ASSERT_TRUE (whole.isValid());
        const auto frames = whole.getHeight() / whole.getWidth();

        // The smallest size setting, a slightly larger one, and the largest.
        for (const auto size : { 0.0f, 0.1f, 1.0f })
        {
            SCOPED_TRACE (juce::String (strip.name) + " at size " + juce::String (size));
            const auto plan = computeEditorLayout (size, ProductDesign());
            // These are the bounds the window draws this strip into at this size.
            const auto bounds = strip.knob ? plan.knobs[0] : plan.loadingKnob;

            const auto held = EditorPictures::decodeFilmStrip (strip.name, { bounds.getWidth(), bounds.getHeight() }, strip.side);
            ASSERT_EQ (held.getWidth(), bounds.getWidth());
            // The height is the frame height times the frame count, so 180 frames of 66 pixels
            // give 11880 rows.
            ASSERT_EQ (held.getHeight(), bounds.getHeight() * frames);

            // Every frame over the front panel: as a knob repainting itself shows it, pixel for
            // pixel. Drawn in a repaint of the whole window, where the knob's place enters the
            // resampling's arithmetic, the whole strip itself lands a level or two away in a few pixels.
            // Every fifth frame and the last: a stride prime to the frames per embedded part meets
            // every place a frame can have within its part, in parts all along the strip, at a
            // fifth of the cost (the whole set outgrew the time limit under the address sanitizer
            // on two busy cores).
            const auto window = panel.rescaled (plan.window.getWidth(), plan.window.getHeight());
            std::vector<int> sampled;
            for (int frame = 0; frame < frames; frame += 5)
                sampled.push_back (frame);
            // A stride of 5 from 0 stops at the last multiple of 5 below the count, so the last
            // frame is added when missed: for 180 frames, 175 and then 179.
            if (sampled.back() != frames - 1)
                sampled.push_back (frames - 1);

            int nearlySame = 0;
            for (const auto frame : sampled)
            {
                SCOPED_TRACE (frame);
                // Repainted alone, the held strip and the whole strip must match exactly.
                EXPECT_EQ (differences (drawKnob (whole, window, bounds, frame, true), drawKnob (held, window, bounds, frame, true)).first, 0);

                const auto [count, largest] = differences (drawKnob (whole, window, bounds, frame, false), drawKnob (held, window, bounds, frame, false));
                // In a repaint of the whole window, no channel may stray by more than 2 levels.
                EXPECT_LE (largest, 2);
                nearlySame += count;
            }
            // Fewer than one percent of the pixels across the sampled frames may differ at all.
            EXPECT_LT (nearlySame, static_cast<int> (sampled.size()) * bounds.getWidth() * bounds.getHeight() / 100);
        }
    }

    // Drawn as large as the embedded frames or larger, a strip is held as it is embedded.
    EXPECT_EQ (EditorPictures::heldFrameSize ({ 250, 250 }, 250), (EditorPictures::FrameSize { 250, 250 }));
    // The held size never exceeds the embedded side: a larger or empty request falls back to 250,
    // and a smaller one keeps its own size.
    EXPECT_EQ (EditorPictures::heldFrameSize ({ 360, 360 }, 250), (EditorPictures::FrameSize { 250, 250 }));
    EXPECT_EQ (EditorPictures::heldFrameSize ({}, 250), (EditorPictures::FrameSize { 250, 250 }));
    EXPECT_EQ (EditorPictures::heldFrameSize ({ 66, 66 }, 250), (EditorPictures::FrameSize { 66, 66 }));
}

TEST (EmbeddedPictures, FrontPanelIsOpaque)
{
    const auto panel = EditorPictures::decodeInParts ("frontPanel");
    const juce::Image::BitmapData pixels (panel, juce::Image::BitmapData::readOnly);
    int translucent = 0;
    for (int y = 0; y < panel.getHeight(); ++y)
        for (int x = 0; x < panel.getWidth(); ++x)
            translucent += pixels.getPixelColour (x, y).getAlpha() != 255 ? 1 : 0;
    // Any pixel with alpha below 255 would let whatever lies behind the editor show through the
    // panel.
    EXPECT_EQ (translucent, 0);
}

TEST (EmbeddedPictures, KnobStripHasADistinctFrameForEveryStepWithClearCorners)
{
    const auto strip = EditorPictures::decodeInParts ("knobFilmStrip");
    // 180 square frames, one for each step of the knob.
    ASSERT_EQ (strip.getHeight() / strip.getWidth(), 180);

    for (int frame = 0; frame < 180; ++frame)
    {
        SCOPED_TRACE (frame);
        const auto image = frameOf (strip, frame);
        const auto last = image.getWidth() - 1;
        for (auto corner : { juce::Point<int> (0, 0), { last, 0 }, { 0, last }, { last, last } })
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0);
        if (frame > 0)
        {
            // A mean difference above 0.05 on the 0..255 scale shows that neighbouring frames are
            // not duplicates.
            EXPECT_GT (meanDifference (frameOf (strip, frame - 1), image), 0.05);
        }
    }
}

TEST (EmbeddedPictures, LoadingStripLoopsWithoutAJump)
{
    const auto strip = EditorPictures::decodeInParts ("loadingFilmStrip");
    // The loading strip holds 150 square frames.
    ASSERT_EQ (strip.getHeight() / strip.getWidth(), 150);

    double largestStep = 0.0;
    for (int frame = 1; frame < 150; ++frame)
    {
        const auto step = meanDifference (frameOf (strip, frame - 1), frameOf (strip, frame));
        EXPECT_GT (step, 0.0) << "frame " << frame << " repeats the one before";
        largestStep = std::max (largestStep, step);
    }

    // The wrap from the last frame back to the first may be at most 20% larger than the largest
    // step within the strip.
    EXPECT_LE (meanDifference (frameOf (strip, 149), frameOf (strip, 0)), largestStep * 1.2);
    // Halfway round, the frame must differ by more than five of the largest steps, so the small
    // steps add up to real movement.
    EXPECT_GT (meanDifference (frameOf (strip, 0), frameOf (strip, 75)), largestStep * 5.0);
}

TEST (EmbeddedPictures, MeterBezelWindowIsClearWhereverTheNeedleCanLie)
{
    // The needle is 37 units long and turns about (614.5, 58) by its value / pi over the meter
    // table's range; the bezel's 709 pixels cover the 100 units from (564, -5).
    const auto bezel = decode (BinaryData::meterBezel_png, BinaryData::meterBezel_pngSize);
    const juce::Point<float> pivot { 614.5f, 58.0f }, bezelOrigin { 564.0f, -5.0f };
    const auto pixelsPerUnit = static_cast<float> (bezel.getWidth()) / 100.0f;
    // One unit spans 7.09 bezel pixels. A point maps by subtracting the bezel origin and scaling,
    // so the pivot (614.5, 58) lands at (358, 446) after truncation.
    const auto bezelPixel = [&] (juce::Point<float> unit)
    { return ((unit - bezelOrigin) * pixelsPerUnit).toInt(); };

    int covered = 0;
    // Values run from -2.05 to about 1.9 in steps of 0.05. Points run along the needle from 6
    // units out to its tip, so the part nearest the pivot is left out.
    for (float value = -2.05f; value <= 1.9f; value += 0.05f)
        for (float along = 6.0f; along <= 37.0f; along += 0.5f)
        {
            // The angle in radians is the value divided by pi, as the meter turns the needle.
            const auto point = bezelPixel (pivot.getPointOnCircumference (along, value / juce::MathConstants<float>::pi));
            covered += bezel.getPixelAt (point.x, point.y).getAlpha() != 0 ? 1 : 0;
        }
    EXPECT_EQ (covered, 0);

    // The frame around the window is solid: beside it and over the needle's pivot.
    for (auto unit : { juce::Point<float> (574.0f, 35.0f), { 655.0f, 35.0f }, pivot.translated (0.0f, 2.0f), { 614.5f, 10.0f } })
    {
        SCOPED_TRACE (unit.toString());
        const auto point = bezelPixel (unit);
        EXPECT_EQ (bezel.getPixelAt (point.x, point.y).getAlpha(), 255);
    }
}

TEST (EmbeddedPictures, LitLampIsClearlyBrighterThanTheUnlitOne)
{
    const auto unlit = decode (BinaryData::lampUnlit_png, BinaryData::lampUnlit_pngSize);
    const auto lit = decode (BinaryData::lampLit_png, BinaryData::lampLit_pngSize);
    const auto centre = unlit.getBounds().getCentre();
    // The lit lamp must be brighter by 0.4 on JUCE's 0..1 perceived-brightness scale.
    EXPECT_GT (lit.getPixelAt (centre.x, centre.y).getPerceivedBrightness(),
               unlit.getPixelAt (centre.x, centre.y).getPerceivedBrightness() + 0.4f);
}

TEST (EmbeddedPictures, LeversPointTheWayTheirNamesSay)
{
    const auto down = decode (BinaryData::leverDown_png, BinaryData::leverDown_pngSize);
    const auto up = decode (BinaryData::leverUp_png, BinaryData::leverUp_pngSize);
    // Counts the rows in a band where the centre column is nearly opaque, with alpha over 200.
    const auto opaqueRows = [] (const juce::Image& image, int from, int to)
    {
        int count = 0;
        for (int y = from; y < to; ++y)
            count += image.getPixelAt (image.getWidth() / 2, y).getAlpha() > 200 ? 1 : 0;
        return count;
    };
    // Near the top edge only the raised lever is drawn, near the bottom only the lowered one.
    EXPECT_GT (opaqueRows (up, 10, 30), 10);
    EXPECT_EQ (opaqueRows (down, 10, 30), 0);
    EXPECT_GT (opaqueRows (down, 120, 140), 10);
    EXPECT_EQ (opaqueRows (up, 120, 140), 0);
}

TEST (EmbeddedPictures, CompositePanelShowsEachKnobAtItsValueAndTheLampsByState)
{
    // Knob 0 at the minimum (frame 0), knob 1 at the maximum (frame 179), knob 2 in the middle.
    PanelPreview::Settings settings;
    settings.sizeFactor = 1.0f;
    settings.knobValues = { 0.0, 1.0, 0.5, 0.2, 0.8, 0.1, 0.35, 0.65, 0.9 };
    settings.switchStates = { 0, 1, 1, 0, 0 }; // state 0 shows the lit lamp
    settings.needleValue = 0.3f;
    settings.changedKnobs = { 2, 6 };

    PanelPreview preview (settings);
    const auto composite = preview.render();
    ASSERT_EQ (composite.getWidth(), 1600);
    ASSERT_EQ (composite.getHeight(), 290);

    // The pointer is searched for on a ring at a fifth of the knob's width from its centre.
    const auto pointerRadius = static_cast<float> (preview.knobBounds (0).getWidth()) * 0.2f;
    const auto direction = [&] (int knob)
    { return brightestDirection (composite, preview.knobBounds (knob).toFloat().getCentre(), pointerRadius); };
    // The knob's travel ends 135 degrees either side of up: the minimum points at -3/4 pi, the
    // maximum at +3/4 pi, and the middle straight up. A tolerance of 0.15 rad is about 8.6
    // degrees.
    const auto travelEnd = 0.75f * juce::MathConstants<float>::pi;
    EXPECT_LT (angleBetween (direction (0), -travelEnd), 0.15f);
    EXPECT_LT (angleBetween (direction (1), travelEnd), 0.15f);
    EXPECT_LT (angleBetween (direction (2), 0.0f), 0.15f);

    // Every pair of the nine knobs must differ, so no two knobs render identically.
    for (int first = 0; first < 9; ++first)
        for (int second = first + 1; second < 9; ++second)
        {
            SCOPED_TRACE (juce::String (first) + " / " + juce::String (second));
            EXPECT_GT (meanDifference (composite.getClippedImage (preview.knobBounds (first)),
                                       composite.getClippedImage (preview.knobBounds (second)).createCopy()),
                       1.0);
        }

    const auto lampBrightness = [&] (int switchIndex)
    {
        const auto centre = preview.switchBounds (switchIndex).getCentre();
        return composite.getPixelAt (centre.x, centre.y).getPerceivedBrightness();
    };
    // Switches 0 and 3 are in state 0, showing the lit lamp, and their neighbours 1 and 2 are in
    // state 1.
    EXPECT_GT (lampBrightness (0), lampBrightness (1) + 0.4f);
    EXPECT_GT (lampBrightness (3), lampBrightness (2) + 0.4f);
}

TEST (EmbeddedPictures, CompositeAtBothSizesIsWrittenForALook)
{
    // The picture a person checks the artwork by: size settings 0 and 1 one above the other.
    PanelPreview::Settings settings;
    settings.knobValues = { 0.0, 0.25, 0.5, 0.75, 1.0, 0.1, 0.4, 0.6, 0.9 };
    settings.switchStates = { 0, 1, 0, 1, 0 };
    settings.needleValue = -0.5f;
    settings.changedKnobs = { 1, 7 };

    // small is built before the size and states change below, so it uses the default size factor.
    PanelPreview small (settings);
    settings.sizeFactor = 1.0f;
    settings.switchStates = { 1, 0, 1, 0, 1 };
    settings.needleValue = 1.1f;
    PanelPreview large (settings);

    // As wide as the large preview, with both previews stacked and a 10-pixel gap between them.
    juce::Image sheet (juce::Image::RGB, large.getWidth(), small.getHeight() + 10 + large.getHeight(), true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colours::grey);
        g.drawImageAt (small.render(), 0, 0);
        g.drawImageAt (large.render(), 0, small.getHeight() + 10);
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("artwork-preview.png");
    // The old file is deleted first because FileOutputStream appends to an existing file.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, stream));
}

TEST (EmbeddedPictures, OtherPicturesAreWrittenAsShownForALook)
{
    // The about box's band with the logo, the not-found page, the preset page's background, the
    // loading animation on black and on white, and folder icons at their 15-pixel size.
    juce::Image sheet (juce::Image::RGB, 1200, 460, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colours::grey);

        g.setColour (juce::Colours::white);
        g.fillRect (0, 0, 300, 300);
        g.setColour (juce::Colour (0xff07305c));
        g.fillRect (0, 0, 300, 150);
        g.drawImage (decode (BinaryData::aboutLogo_png, BinaryData::aboutLogo_pngSize), { 35.0f, 35.0f, 230.0f, 80.0f });

        g.setColour (juce::Colours::white);
        g.fillRect (310, 0, 400, 145);
        // The not-found picture is drawn at x = 310 + 360 − 300 = 370, scaled down to 80 pixels.
        g.drawImage (decode (BinaryData::notFound_png, BinaryData::notFound_pngSize), { 310.0f + 360.0f - 300.0f, 10.0f, 80.0f, 80.0f });

        {
            const juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (0, 310, 800, 145);
            g.setOrigin (0, 310);
            g.fillAll (juce::Colour (0xff07305c));
            g.setOpacity (0.5f);
            // The background is drawn at half size, shifted 4 pixels up and left, at half opacity
            // over the dark blue.
            g.drawImage (decode (BinaryData::presetPage_jpg, BinaryData::presetPage_jpgSize), { -4.0f, -4.0f, 1280.0f, 800.0f });
        }

        const auto loading = EditorPictures::decodeInParts ("loadingFilmStrip");
        for (int i = 0; i < 4; ++i)
        {
            g.setColour (i % 2 == 0 ? juce::Colours::black : juce::Colours::white);
            g.fillRect (720 + 120 * (i % 4), 0, 110, 110);
            // Frames 0, 37, 74 and 111, on alternating black and white backgrounds.
            g.drawImage (frameOf (loading, i * 37), { 725.0f + 120.0f * static_cast<float> (i), 5.0f, 100.0f, 100.0f });
        }

        const auto folder = decode (BinaryData::folderIcon_png, BinaryData::folderIcon_pngSize);
        g.setColour (juce::Colours::white);
        g.fillRect (820, 310, 200, 145);
        for (int row = 0; row < 4; ++row)
            g.drawImage (folder, { 830.0f, 320.0f + 22.0f * static_cast<float> (row), 15.0f, 15.0f });
        g.drawImage (folder, { 900.0f, 320.0f, 100.0f, 100.0f });
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("artwork-pages.png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, stream));
}

TEST (EmbeddedPictures, ProcessorSwitchesShowTheUnlitLampAsOnAndTheLeverDownAsOn)
{
    LumoraRCProcessor processor;
    const auto lampUnlit = decode (BinaryData::lampUnlit_png, BinaryData::lampUnlit_pngSize);
    const auto lampLit = decode (BinaryData::lampLit_png, BinaryData::lampLit_pngSize);
    const auto leverDown = decode (BinaryData::leverDown_png, BinaryData::leverDown_pngSize);
    const auto leverUp = decode (BinaryData::leverUp_png, BinaryData::leverUp_pngSize);

    const struct
    {
        MyImageButton* button;
        juce::Image on, off;
    } switches[] {
        { processor.getBypassButton(), lampUnlit, lampLit },
        { processor.getHz60Button(), lampUnlit, lampLit },
        { processor.getHz120Button(), lampUnlit, lampLit },
        { processor.getEqCompButton(), lampUnlit, lampLit },
        { processor.getDeactivateButton(), leverDown, leverUp },
    };

    for (const auto& entry : switches)
    {
        SCOPED_TRACE (entry.button->GetId());
        // State 1 is on: the lamps then show the unlit picture and the lever shows the lowered
        // one.
        entry.button->SetState (1);
        // juce::Image compares the shared pixel object, not pixel values, so the button must hold
        // the very image that decode returns for these bytes.
        EXPECT_TRUE (entry.button->currentImage() == entry.on);
        entry.button->SetState (0);
        EXPECT_TRUE (entry.button->currentImage() == entry.off);
    }
}

namespace
{
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Format and size must match before the row bytes can be compared.
    if (a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < first.height; ++y)
        if (std::memcmp (first.getLinePointer (y), second.getLinePointer (y), static_cast<size_t> (first.width * first.pixelStride)) != 0)
            return false;
    return true;
}
}

TEST (EmbeddedPictures, FramesDrawnAheadForTheDefaultSizeAreTheFramesTheWindowWouldDraw)
{
    const auto plan = computeEditorLayout (EditorLayout::defaultSize, ProductDesign());
    const struct
    {
        const char* name;
        int side;
        juce::Rectangle<int> drawnIn;
    } strips[] { { "knobFilmStrip", EditorPictures::knobFrameSide, plan.knobs[0] }, { "loadingFilmStrip", EditorPictures::loadingFrameSide, plan.loadingKnob } };

    for (const auto& strip : strips)
    {
        SCOPED_TRACE (strip.name);
        const EditorPictures::FrameSize drawn { strip.drawnIn.getWidth(), strip.drawnIn.getHeight() };

        // They are there, at the size the window holds the frames at.
        int size = 0;
        // The held frames are stored under the name followed by AtDefaultSize1_frames, and only
        // this first part is read, for its frame size.
        const auto* first = BinaryData::getNamedResource ((juce::String (strip.name) + "AtDefaultSize1_frames").toRawUTF8(), size);
        ASSERT_NE (first, nullptr);
        juce::MemoryInputStream stream (first, static_cast<size_t> (size), false);
        const auto held = EditorPictures::heldFramesIn (stream);
        ASSERT_TRUE (held.has_value());
        // The stored frame size must be the one heldFrameSize picks for the default layout.
        EXPECT_EQ (held->frameSize, EditorPictures::heldFrameSize (drawn, strip.side));

        // Every pixel is the one the window would draw from the embedded strip itself.
        const auto drawnHere = EditorPictures::drawFramesAt (EditorPictures::decodeInParts (strip.name), held->frameSize);
        ASSERT_TRUE (drawnHere.isValid());
        // The embedded frames' bytes must equal those decodeFilmStrip gives at the drawn size.
        EXPECT_TRUE (samePixels (EditorPictures::decodeFilmStrip (strip.name, drawn, strip.side), drawnHere));
    }
}

TEST (EmbeddedPictures, HeldFramesComeBackWithExactlyTheirPixelsOrNotAtAll)
{
    // Premultiplied pixels that a PNG's unpremultiplied form would not give back: colour as
    // strong as the alpha, and faint alphas.
    juce::Image frames (juce::Image::ARGB, 3, 4, true);
    frames.setPixelAt (0, 0, juce::Colour::fromRGBA (255, 255, 255, 254));
    frames.setPixelAt (1, 1, juce::Colour::fromRGBA (200, 10, 90, 3));
    frames.setPixelAt (2, 3, juce::Colour::fromRGBA (17, 250, 128, 128));
    {
        const juce::Image::BitmapData pixels (frames, juce::Image::BitmapData::readWrite);
        auto* p = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (0, 2));
        // Written straight into the bitmap, so the premultiplied value is set as it stands instead
        // of being converted from a colour.
        p->setARGB (254, 254, 254, 254);
    }

    juce::MemoryOutputStream written;
    // Frames of 3 × 2, so the image's four rows hold two frames.
    ASSERT_TRUE (EditorPictures::writeHeldFrames ({ frames }, { 3, 2 }, written));

    const auto readBack = [&written] (size_t bytes, int width, int height)
    {
        juce::Image target (juce::Image::ARGB, width, height, true);
        const juce::Image::BitmapData pixels (target, juce::Image::BitmapData::writeOnly);
        juce::MemoryInputStream stream (written.getData(), bytes, false);
        // Reads into a fresh image and gives an invalid image when the read fails, so the checks
        // below test only validity.
        return EditorPictures::readHeldFrames (stream, pixels, 0) ? target : juce::Image();
    };

    EXPECT_TRUE (samePixels (readBack (written.getDataSize(), 3, 4), frames));
    // Half the bytes, a wider target and a target one row short must each be refused.
    EXPECT_FALSE (readBack (written.getDataSize() / 2, 3, 4).isValid()) << "cut short";
    EXPECT_FALSE (readBack (written.getDataSize(), 4, 4).isValid()) << "another width";
    EXPECT_FALSE (readBack (written.getDataSize(), 3, 3).isValid()) << "too few rows";

    juce::MemoryInputStream notFrames (BinaryData::notFound_png, static_cast<size_t> (BinaryData::notFound_pngSize), false);
    // An ordinary embedded PNG is not taken for held frames.
    EXPECT_FALSE (EditorPictures::heldFramesIn (notFrames).has_value());
}
