#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws a rotary slider as one frame of a vertical film strip: frame 0 at the slider's minimum,
    the last frame at its maximum. */
class LookAndFeelSlider : public juce::LookAndFeel_V4
{
public:
    explicit LookAndFeelSlider (int frameCount);
    ~LookAndFeelSlider() override;

    /** Takes a shared reference to the strip. A null strip, or fewer than one frame, draws nothing. */
    void SetImage (const juce::Image& filmStrip, int frameCount);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosition, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    int getFrameCount() const noexcept { return frameCount; }
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

private:
    juce::Image filmStrip;
    int frameCount = 0;
    int frameWidth = 0;
    int frameHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelSlider)
};

/** The film-strip frame that shows value on the range minimum..maximum: the position times
    (frameCount - 1), truncated; values outside the range show the first or last frame. */
int filmStripFrame (double value, double minimum, double maximum, int frameCount) noexcept;
