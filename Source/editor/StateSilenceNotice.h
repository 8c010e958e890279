#pragma once

#include "EditorLayout.h"

#include "Globale module/GlobalData/GlobalData.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The main page's notice that changes made on the unit cannot reach this plug-in, and why: one
    line along the top of the front panel, above the first row of knobs, shown while the
    instance's receive tells of such a silence (GlobalData::stateSilence) and gone once the unit's
    state arrives again. */
class StateSilenceNotice
{
public:
    explicit StateSilenceNotice (GlobalData& globalData);

    juce::Label& getLabel() noexcept { return label; }

    /** On every frame: the notice follows the silence, and shows only where the main page does. */
    void follow (bool mainPageShown);

    void place (const EditorLayout& layout);

private:
    void fitFont();

    GlobalData& globalData;
    juce::Label label;
    StateSilence shownSilence = StateSilence::none;
    int shownPort = 0;

    JUCE_DECLARE_NON_COPYABLE (StateSilenceNotice)
};
