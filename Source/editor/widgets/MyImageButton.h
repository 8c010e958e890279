#pragma once

#include "Globale module/GlobalData/GlobalData.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A two-state image switch of the front panel. A click (any mouse button) toggles it and writes
    the new state, with its request flag, into GlobalData, where the processor's synchronisation
    sends it to the unit. The processor owns the five switches, so they outlive every editor. */
class MyImageButton : public juce::Component
{
public:
    enum Id
    {
        bypassId = 1,
        deactivateId = 2,
        hz60Id = 3,
        hz120Id = 4,
        eqCompId = 5
    };

    /** The source rectangle every switch image is drawn through. */
    static constexpr int sourceSize = 236;

    /** A picture embedded in the plug-in, decoded when a switch first draws it. */
    struct EmbeddedPicture
    {
        const void* data = nullptr;
        int size = 0;
    };

    MyImageButton (const juce::Image& onImage, const juce::Image& offImage, GlobalData* globalData, int id);

    /** The same with embedded pictures: an instance that is never drawn never decodes them. */
    MyImageButton (EmbeddedPicture onPicture, EmbeddedPicture offPicture, GlobalData* globalData, int id);
    ~MyImageButton() override;

    /** Sets the state without writing anything into GlobalData. 1 is on; any other value is off. */
    void SetState (int newState);
    int GetState() const noexcept { return state; }
    int GetId() const noexcept { return id; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The image paint() draws for the current state and deactivation. */
    const juce::Image& currentImage() const;

private:
    class GreyCopies;

    const juce::Image& picture (bool on) const;

    std::atomic<int> state { 0 };
    const int id;
    EmbeddedPicture onSource, offSource;
    mutable juce::Image onImage, offImage;

    // Made when first drawn, and only once per picture in a process: a host's scan makes many
    // short-lived instances that are never drawn, and every instance shows the same pictures.
    juce::SharedResourcePointer<GreyCopies> greyCopies;
    mutable juce::Image onImageGrey, offImageGrey;

    GlobalData* globalData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyImageButton)
};
