#include "DeviceChoiceDialog.h"

#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/GlobalData/GlobalData.h"

#include <algorithm>

namespace
{
/** Names and serials come from the units' replies: bytes that are no UTF-8 show as '?'. */
juce::String displayText (const std::string& text)
{
    if (juce::CharPointer_UTF8::isValidString (text.data(), static_cast<int> (text.size())))
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));

    std::string plain (text);
    for (auto& character : plain)
        if (static_cast<unsigned char> (character) >= 0x80)
            character = '?';
    return juce::String (plain);
}

/** The serial text of the answer from this address in the instance's latest discovery, if that
    discovery heard it. */
std::string discoverySerialOf (const std::string& address, const Broadcast::DiscoveryResult& heard)
{
    if (address.empty())
        return {};

    for (int i = 1; i <= std::min (heard.count, Broadcast::maxAnswers); ++i)
        if (heard.ips[static_cast<size_t> (i)] == address)
            return heard.names[static_cast<size_t> (i)].toStdString();

    return {};
}
}

DeviceChoiceDialog DeviceChoiceDialog::make (Kind kind, const std::string& productName, const GlobalData& globalData, const Broadcast& broadcast)
{
    DeviceChoiceDialog dialog;
    dialog.kind = kind;

    const auto product = displayText (productName);
    const bool missing = kind == Kind::usualDeviceMissing || kind == Kind::presetDeviceMissing;

    switch (kind)
    {
        case Kind::severalDevices:
            dialog.title = "More then one device found";
            dialog.message = "More then one device was found, please choose one";
            dialog.usesOkLook = true;
            break;

        case Kind::usualDeviceMissing:
        case Kind::presetDeviceMissing:
            dialog.title = "Where is my " + product;
            dialog.message = "The " + product + " which you normally take couldn't be found, but there are were more than those found. Do you want to connect with one of them? ";
            dialog.hasCancel = true;
            dialog.owner = secondOwner;
            break;

        case Kind::allOccupied:
            dialog.title = "More then one device found";
            dialog.message = "All " + product + " are occupied, but if u want u can connect again on one of these :";
            break;
    }

    // The lists are used from entry 1; a count from elsewhere never reaches past their end.
    const auto count = std::clamp (globalData.answerCount.load(), 0, GlobalData::listSize - 1);
    const auto heard = broadcast.latestAnswers();

    for (int k = 0; k < count; ++k)
    {
        const auto address = globalData.answerIps.get (k + 1);
        const auto serial = discoverySerialOf (address, heard);

        // The serial shown is that unit's own answer; the found list is only a fallback, as a search
        // that met a single unit leaves there what an earlier search stored.
        if (missing)
            dialog.entries.add ("Device Name : " + displayText (globalData.deviceNames.get (k))
                                + " Serial : " + displayText (serial.empty() ? globalData.foundSerials.get (k + 1) : serial)
                                + " Ip : " + displayText (address));
        else
            dialog.entries.add (displayText (address));

        dialog.units.push_back ({ address, serial });
    }

    return dialog;
}

std::optional<DeviceChoiceDialog::Unit> DeviceChoiceDialog::unitAt (int position) const
{
    if (position < 1 || position > static_cast<int> (units.size()))
        return std::nullopt;

    const auto& unit = units[static_cast<size_t> (position - 1)];
    if (unit.address.empty())
        return std::nullopt;

    return unit;
}
