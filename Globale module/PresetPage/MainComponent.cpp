#include "MainComponent.h"

PresetMain::PresetMain (const ProductDesign* productDesignToUse, GlobalData* globalDataToUse)
    : productDesign (productDesignToUse), globalData (globalDataToUse)
{
}

PresetMain::~PresetMain() = default;

void PresetMain::SetSizeFactor (float size)
{
    sizeFactor = size;
}
