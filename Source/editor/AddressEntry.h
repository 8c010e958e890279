#pragma once

#include "EditorLayout.h"
#include "PageControl.h"
#include "PageVisibility.h"

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class Broadcast;
class TCPIP;
class Workers;

/** The page that reports a unit not found: the not-found picture, the status texts, the four
    fields of the unit's address and "OK", which starts a search for the typed address (or, with
    a field empty, for any unit: in the master its own search, in a slave the master's units). It
    makes these parts; the window adds them in its own order, places them and routes the clicks. */
class AddressEntry
{
public:
    /** What the address entry says when the typed address is no IPv4 address. */
    static constexpr const char* noAddressText = "That's no IP address I know. Each number goes from 0 to 255.";

    AddressEntry (GlobalData& globalData,
                  const ProductDesign& productDesign,
                  TCPIP& tcpip,
                  Broadcast& broadcast,
                  Workers& workers,
                  PageControl& pages,
                  juce::LookAndFeel& okLook,
                  juce::Button::Listener& buttonListener);

    /** Status label i (0..4; the others stay empty slots), field i (0..3), OK button i (0..1). */
    juce::Label* getStatusLabel (int index) noexcept { return statusLabels[static_cast<size_t> (index)].get(); }
    juce::TextEditor& getIpEditor (int index) noexcept { return *ipEditors[static_cast<size_t> (index)]; }
    juce::TextButton& getOkButton (int index) noexcept { return *okButtons[static_cast<size_t> (index)]; }

    /** The first "OK" was clicked; true when the window now shows another page. */
    bool okClicked();

    /** The device search with the instance's own objects, on its workers. */
    void SearchDevice();

    void setNotFoundPicture (const juce::Image& picture);
    void drawNotFoundPicture (juce::Graphics& g, juce::Rectangle<float> area) const;

    void applyVisibility (const PageVisibility& plan);
    /** Places status label, field and OK button i of the layout, as far as they exist. */
    void place (size_t index, const EditorLayout& layout);

private:
    void showAddressEntryStatus (const juce::String& text);

    GlobalData& globalData;
    const ProductDesign& productDesign;
    TCPIP& tcpip;
    Broadcast& broadcast;
    Workers& workers;
    PageControl& pages;

    std::array<std::unique_ptr<juce::Label>, 10> statusLabels;
    std::array<std::unique_ptr<juce::TextEditor>, 4> ipEditors;
    std::array<std::unique_ptr<juce::TextButton>, 2> okButtons;
    std::unique_ptr<juce::DrawableImage> notFoundPicture; // drawn by paint, never a child

    JUCE_DECLARE_NON_COPYABLE (AddressEntry)
};
