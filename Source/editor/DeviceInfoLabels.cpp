/*
 * Builds the four address-octet labels and the six MAC labels with their starting texts, and
 * rewrites only the MAC labels, from the unit's "/dinfo" reply. ShowDeviceInfo starts the read on
 * a worker. The reply reaches the message thread through callAsync and a weak reference, and
 * showMacAddress writes the labels there. place sets bounds and the font together, because the
 * font height grows with the size setting.
 */
#include "DeviceInfoLabels.h"

#include "ComponentSetup.h"

#include "Globale module/Helpers/Workers.h"
#include "Globale module/TCPIP/TCP & IP.h"
#include "Globale module/TCPIP/UnitReplies.h"

namespace
{
using ComponentSetup::transparent;
using ComponentSetup::white;

void setUpAddressLabel (juce::Label& label)
{
    // This 7-point font holds only until place sets the height that the layout gives.
    label.setFont (juce::Font ("Courier New", 7.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colour (white));
    label.setColour (juce::Label::outlineColourId, juce::Colour (0x00ffffff));
    label.setColour (juce::TextEditor::textColourId, juce::Colour (white));
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (transparent));
}
}

DeviceInfoLabels::DeviceInfoLabels (GlobalData& globalDataToUse, TCPIP& tcpipToUse, Workers& workersToUse)
    : globalData (globalDataToUse)
    , tcpip (tcpipToUse)
    , workers (workersToUse)
{
    const char* const ipTexts[] { "1 9 2\n", "1 6 8\n", "1 7 8\n", "1 0 1" };
    for (size_t i = 0; i < ipLabels.size(); ++i)
    {
        ipLabels[i] = std::make_unique<juce::Label> ("new label", ipTexts[i]);
        setUpAddressLabel (*ipLabels[i]);
    }

    const char* const macTexts[] { "A B", "C D\n", "E F", "G H", "I J", "K L" };
    for (size_t i = 0; i < macLabels.size(); ++i)
    {
        macLabels[i] = std::make_unique<juce::Label> ("new label", macTexts[i]);
        setUpAddressLabel (*macLabels[i]);
    }
}

void DeviceInfoLabels::ShowDeviceInfo()
{
    // Returns at once unless the request's take() yields true; each call that gets true starts one
    // read.
    if (! globalData.deviceInfoRequest.take())
        return;

    // The request runs on a worker; the labels change when its reply comes back.
    juce::WeakReference<DeviceInfoLabels> self (this);
    auto* client = &tcpip;
    workers.reapFinished();
    workers.start ([self, client] (std::stop_token stop)
                   {
        auto answer = client->FetchSite ("/dinfo", true, stop);
        // A stopped read, or any result other than 1, leaves the labels as they are.
        if (stop.stop_requested() || answer.result != 1)
            return;
        juce::MessageManager::callAsync ([self, reply = std::move (answer.reply)] {
            if (auto* labels = self.get())
                labels->showMacAddress (reply); }); });
}

void DeviceInfoLabels::showMacAddress (const std::string& reply)
{
    const auto mac = UnitReplies::readMacAddress (reply);
    // Seventeen characters is the least that lets the last label read index 3 x 5 + 1 = 16.
    if (! mac || mac->size() < 17)
        return;

    // Label j shows the characters at 3j and 3j+1 and skips every third one; label 2, for example,
    // shows characters 6 and 7 with a space between them.
    for (size_t j = 0; j < macLabels.size(); ++j)
    {
        const auto first = (*mac)[3 * j];
        const auto second = (*mac)[3 * j + 1];
        macLabels[j]->setText (juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (first))) + " "
                                   + juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (second))),
                               juce::dontSendNotification);
    }
}

void DeviceInfoLabels::applyVisibility (const PageVisibility& plan)
{
    // An unchanged entry leaves all ten labels alone; otherwise all ten take one shown or hidden
    // state.
    if (plan.addressLabels == Visibility::unchanged)
        return;

    for (auto& label : ipLabels)
        label->setVisible (plan.addressLabels == Visibility::shown);
    for (auto& label : macLabels)
        label->setVisible (plan.addressLabels == Visibility::shown);
}

void DeviceInfoLabels::place (const EditorLayout& layout)
{
    for (size_t i = 0; i < ipLabels.size(); ++i)
        ipLabels[i]->setBounds (layout.ipLabels[i]);
    for (size_t i = 0; i < macLabels.size(); ++i)
        macLabels[i]->setBounds (layout.macLabels[i]);

    // At the default size 0.1 this height is 6.6.
    const juce::Font addressFont ("Courier New", layout.addressLabelFontHeight, juce::Font::plain);
    for (auto& label : macLabels)
        label->setFont (addressFont);
    for (auto& label : ipLabels)
        label->setFont (addressFont);
}
