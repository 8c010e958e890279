#pragma once

#include <array>
#include <string>

/** A rectangle of the editor at size setting 0. */
struct DesignRect
{
    int x = 0, y = 0, w = 0, h = 0;

    bool operator== (const DesignRect&) const = default;
};

/** What makes a build of this code base a particular product: names, version text, knob labels and
    the places of the editor's knobs, lamps, status texts, OK buttons and address fields.
    Filled once by the constructor and never changed afterwards, so any thread may read it.
    The base carries empty tables; each product's record writes its own values over them. */
class ProductDesignBase
{
public:
    static constexpr int tableSize = 20;
    static constexpr int labelCount = 40;

    using RectTable = std::array<DesignRect, tableSize>;

    ProductDesignBase();
    ~ProductDesignBase();

    int editorHeight = 0;
    int knobCount = 0;
    RectTable knobRects {};
    std::array<std::string, labelCount> knobLabels {};
    RectTable markRects {};
    RectTable statusRects {};
    std::array<std::string, tableSize> statusTexts {};
    RectTable okRects {};
    std::array<std::string, tableSize> okNames {};
    RectTable ipRects {};
    std::string productName;
    std::string productNameCaps;
    std::string makerName;
    std::string versionText;
    std::string makerWebsite; // the about box's link
    std::string updateHost; // scheme and host (no path) of the update server, also the download pages' host

    /** Bounds-checked readers: an index outside the table gives an empty text or rectangle. */
    std::string getKnobLabel (int index) const;
    std::string getStatusText (int index) const;
    std::string getOkName (int index) const;
    DesignRect getKnobRect (int index) const;
    DesignRect getMarkRect (int index) const;
    DesignRect getStatusRect (int index) const;
    DesignRect getOkRect (int index) const;
    DesignRect getIpRect (int index) const;

    ProductDesignBase (const ProductDesignBase&) = delete;
    ProductDesignBase& operator= (const ProductDesignBase&) = delete;
};
