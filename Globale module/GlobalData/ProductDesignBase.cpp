/*
 * Bounds-checked readers for the design record's tables. All of them rest on one helper that
 * answers a value-initialised entry, an empty text or a zero rectangle, for an index outside the
 * table.
 */
#include "ProductDesignBase.h"

namespace
{
template <typename Table>
auto entryOrEmpty (const Table& table, int index) -> typename Table::value_type
{
    // Each reader checks against its own table: 40 entries for knobLabels and 20 for the others. A
    // negative index is caught before it is cast to size_t.
    if (index < 0 || index >= static_cast<int> (table.size()))
        return {};
    return table[static_cast<size_t> (index)];
}
}

// The defaults leave every table empty and every number zero until a product's constructor writes
// over them.
ProductDesignBase::ProductDesignBase() = default;
ProductDesignBase::~ProductDesignBase() = default;

std::string ProductDesignBase::getKnobLabel (int index) const { return entryOrEmpty (knobLabels, index); }
std::string ProductDesignBase::getStatusText (int index) const { return entryOrEmpty (statusTexts, index); }
std::string ProductDesignBase::getOkName (int index) const { return entryOrEmpty (okNames, index); }
DesignRect ProductDesignBase::getKnobRect (int index) const { return entryOrEmpty (knobRects, index); }
DesignRect ProductDesignBase::getMarkRect (int index) const { return entryOrEmpty (markRects, index); }
DesignRect ProductDesignBase::getStatusRect (int index) const { return entryOrEmpty (statusRects, index); }
DesignRect ProductDesignBase::getOkRect (int index) const { return entryOrEmpty (okRects, index); }
DesignRect ProductDesignBase::getIpRect (int index) const { return entryOrEmpty (ipRects, index); }
