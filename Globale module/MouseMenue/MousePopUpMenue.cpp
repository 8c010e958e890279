#include "MousePopUpMenue.h"

MousePopUpMenue::MousePopUpMenue (GlobalData* globalDataToUse, const ProductDesign* productDesignToUse)
    : globalData (globalDataToUse), productDesign (productDesignToUse)
{
    startTimer (20);
}

MousePopUpMenue::~MousePopUpMenue()
{
    stopTimer();
}

void MousePopUpMenue::mouseDown (const juce::MouseEvent&)
{
}

void MousePopUpMenue::timerCallback()
{
}
