/*
 * Maps a slider's value to one frame of a vertical film strip and draws that frame stretched over
 * the slider. SetImage keeps the strip and sets each frame's size: the strip's width, and its
 * height divided by the frame count.
 */
#include "LookAndFeelSlider.h"

#include <cmath>

int filmStripFrame (double value, double minimum, double maximum, int frameCount) noexcept
{
    if (frameCount < 1)
        return 0;

    const auto span = static_cast<float> (maximum - minimum);
    const auto position = span != 0.0f ? static_cast<float> (value - minimum) / span : 0.0f;
    const auto frame = position * static_cast<float> (frameCount - 1);

    // Written as a negation so that a NaN frame, which fails every comparison, also gives frame 0,
    // as negative positions do.
    if (! (frame > 0.0f)) // also a position that is not a number
        return 0;

    // Example: value 0.5 on 0..1 with 64 frames gives 0.5 x 63 = 31.5, truncated to frame 31; a
    // value above the maximum is clamped to 63.
    return std::min (static_cast<int> (frame), frameCount - 1);
}

LookAndFeelSlider::LookAndFeelSlider (int) {}

LookAndFeelSlider::~LookAndFeelSlider() = default;

void LookAndFeelSlider::SetImage (const juce::Image& strip, int frames)
{
    filmStrip = strip;

    if (strip.isValid() && frames >= 1)
    {
        frameCount = frames;
        frameWidth = strip.getWidth();
        // Integer division: leftover rows at the bottom of a strip whose height is not a multiple
        // of frames are never shown.
        frameHeight = strip.getHeight() / frames;
    }
    else
    {
        frameCount = 0;
    }
}

void LookAndFeelSlider::drawRotarySlider (juce::Graphics& g, int, int, int width, int height, float, float, float, juce::Slider& slider)
{
    if (frameCount == 0 || ! filmStrip.isValid())
        return;

    const auto frame = filmStripFrame (slider.getValue(), slider.getMinimum(), slider.getMaximum(), frameCount);
    const auto sourceTop = static_cast<int> (static_cast<float> (frame) * static_cast<float> (frameHeight));

    g.drawImage (filmStrip, 0, 0, width, height, 0, sourceTop, frameWidth, frameHeight);
}
