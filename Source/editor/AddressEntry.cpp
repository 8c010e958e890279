#include "AddressEntry.h"

#include "ComponentSetup.h"

#include "Globale module/DeviceFinder/DeviceFinder.h"
#include "Globale module/Helpers/Workers.h"
#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/Load&Safe/WriteLog.h"

#include "platform/Sockets.h"

using ComponentSetup::black;
using ComponentSetup::setVisibility;
using ComponentSetup::transparent;
using ComponentSetup::white;

AddressEntry::AddressEntry (GlobalData& globalDataToUse,
                            const ProductDesign& productDesignToUse,
                            TCPIP& tcpipToUse,
                            Broadcast& broadcastToUse,
                            Workers& workersToUse,
                            PageControl& pagesToUse,
                            juce::LookAndFeel& okLook,
                            juce::Button::Listener& buttonListener)
    : globalData (globalDataToUse)
    , productDesign (productDesignToUse)
    , tcpip (tcpipToUse)
    , broadcast (broadcastToUse)
    , workers (workersToUse)
    , pages (pagesToUse)
{
    for (size_t i = 0; i < 5; ++i)
    {
        auto& label = statusLabels[i];
        label = std::make_unique<juce::Label> ("new label", productDesign.getStatusText (static_cast<int> (i)));
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colour (black));
        label->setColour (juce::TextEditor::textColourId, juce::Colour (black));
        label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (transparent));
    }

    for (auto& field : ipEditors)
    {
        field = std::make_unique<juce::TextEditor> ("IPAdresse");
        field->setMultiLine (false);
        field->setReturnKeyStartsNewLine (false);
        field->setReadOnly (false);
        field->setScrollbarsShown (true);
        field->setCaretVisible (true);
        field->setPopupMenuEnabled (true);
        field->setColour (juce::TextEditor::textColourId, juce::Colour (black));
        field->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x40000000));
        field->setColour (juce::TextEditor::outlineColourId, juce::Colour (black));
        field->setColour (juce::TextEditor::shadowColourId, juce::Colour (0x38000000));
        field->setColour (juce::TextEditor::backgroundColourId, juce::Colour (white));
        field->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (3, "0123456789"), true);
        field->setColour (juce::CaretComponent::caretColourId, juce::Colour (black));
        field->setText ({});
    }

    for (size_t i = 0; i < okButtons.size(); ++i)
    {
        okButtons[i] = std::make_unique<juce::TextButton> (productDesign.getOkName (static_cast<int> (i)));
        okButtons[i]->setButtonText ("OK");
        okButtons[i]->setLookAndFeel (&okLook);
        okButtons[i]->addListener (&buttonListener);
    }
}

bool AddressEntry::okClicked()
{
    // One search at a time: a click while one runs (a double click, the instance's own search)
    // would only start a second search that writes the same results.
    if (globalData.searchBusy != 0)
    {
        LUMORA_LOG (35, "OK ignored: a device search is running", productDesign.productName);
        return false;
    }

    juce::StringArray octets;
    for (auto& field : ipEditors)
        octets.add (field->getText());

    showAddressEntryStatus ({});

    if (! octets.contains ({}))
    {
        // The fields take three digits each, so "001" is typed for 1: leading zeros are decimal.
        // What is still no address (an octet above 255) is refused before anything is stored, and
        // the last good address stays in "IP.txt".
        const auto typed = octets.joinIntoString (".").toStdString();
        const auto parsed = platform::parseIpv4 (typed, platform::LeadingZeros::decimal);
        if (! parsed)
        {
            LUMORA_LOG (35, "The address typed is no IPv4 address: " + juce::String (typed), productDesign.productName);
            showAddressEntryStatus (noAddressText);
            return false;
        }

        const auto address = platform::formatIpv4 (*parsed);
        globalData.SetIP (address);
        SafeAndLoad (&globalData, &productDesign).SafeFiles ("IP", address);

        pages.goToPage (GuiPage::start);
        globalData.deviceConnected = false;
        globalData.deviceFinderRunning = true;
        pages.goToPage (GuiPage::connecting);
        SearchDevice();
    }
    else if (globalData.isMaster)
    {
        globalData.deviceConnected = false;
        globalData.deviceFinderRunning = true;
        pages.goToPage (GuiPage::connecting);
        SearchDevice();
    }
    else
    {
        // A slave runs no search of its own: it asks the master for its units.
        globalData.askMasterForDevicesRequest.raise();
        globalData.deviceConnected = false;
        globalData.deviceFinderRunning = true;
        pages.goToPage (GuiPage::connecting);
    }

    return true;
}

void AddressEntry::showAddressEntryStatus (const juce::String& text)
{
    // The status label the address entry shows keeps its own text, unless a word about the typed
    // address replaces it.
    const auto entry = pageVisibility (GuiPage::notFound);
    const auto index = entry.has_value() ? entry->shownStatusLabel : -1;
    if (index < 0 || index >= static_cast<int> (statusLabels.size()) || statusLabels[static_cast<size_t> (index)] == nullptr)
        return;

    const auto shown = text.isNotEmpty() ? text : juce::String (productDesign.getStatusText (index));
    statusLabels[static_cast<size_t> (index)]->setText (shown, juce::dontSendNotification);
}

void AddressEntry::SearchDevice()
{
    // The search runs on the instance's workers with the instance's own objects, so closing the
    // window never waits for it. A search that found no unit and asked nothing (the only unit that
    // answered was not right, say) has ended: the window leaves the connecting page for the
    // address entry.
    workers.reapFinished();
    if (! DeviceFinder::StartSearch (workers, &productDesign, &tcpip, &broadcast, &globalData, DeviceFinder::FailedSearch::ends))
        globalData.SetDeviceFinderDone(); // the instance is going: no search, no unit
}

void AddressEntry::setNotFoundPicture (const juce::Image& picture)
{
    notFoundPicture = std::make_unique<juce::DrawableImage>();
    notFoundPicture->setImage (picture);
}

void AddressEntry::drawNotFoundPicture (juce::Graphics& g, juce::Rectangle<float> area) const
{
    if (notFoundPicture != nullptr)
        notFoundPicture->drawWithin (g, area, juce::RectanglePlacement::stretchToFit, 1.0f);
}

void AddressEntry::applyVisibility (const PageVisibility& plan)
{
    for (size_t i = 0; i < statusLabels.size(); ++i)
        setVisibility (statusLabels[i].get(), static_cast<int> (i) == plan.shownStatusLabel ? Visibility::shown : plan.statusLabels);
    for (size_t i = 0; i < okButtons.size(); ++i)
        setVisibility (okButtons[i].get(), i == 0 && plan.firstOkShown ? Visibility::shown : plan.okButtons);
    for (auto& field : ipEditors)
        setVisibility (field.get(), plan.ipEditors);
}

void AddressEntry::place (size_t i, const EditorLayout& layout)
{
    if (i < statusLabels.size() && statusLabels[i] != nullptr)
        statusLabels[i]->setBounds (layout.statusLabels[i]);

    if (i < ipEditors.size())
    {
        // Text keeps its old font unless it is set again after the font changed.
        auto& field = *ipEditors[i];
        const auto text = field.getText();
        field.clear();
        field.setBounds (layout.ipEditors[i]);
        field.setFont (field.getFont().withHeight (layout.ipEditorFontHeight));
        field.setText (text, false);
    }

    if (i < okButtons.size())
        okButtons[i]->setBounds (layout.okButtons[i]);
}
