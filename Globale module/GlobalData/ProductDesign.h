#pragma once

#include "ProductDesignBase.h"

/** The LumoraRC product: an EQ and compressor unit with nine knobs. */
class ProductDesign : public ProductDesignBase
{
public:
    ProductDesign();
};
