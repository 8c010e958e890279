#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

class Broadcast;
class GlobalData;

/** What one of the window's device-choice dialogs shows, and the unit behind each of its entries.
    It is a copy taken when the dialog opens: the lists it comes from change with every discovery,
    so the unit the user picks is the one the entry showed. */
struct DeviceChoiceDialog
{
    enum class Kind
    {
        severalDevices, // several units answered and none was accepted, or a master offered several
        usualDeviceMissing, // the stored unit is missing and several units of this kind answered
        presetDeviceMissing, // the stored unit is missing and one unit of this kind answered
        allOccupied // every unit is in use; the master offers them all again
    };

    /** A unit that can be chosen: its address and, when the instance's own discovery heard it, the
        serial text of its answer. */
    struct Unit
    {
        std::string address;
        std::string serial;

        bool operator== (const Unit&) const = default;
    };

    static constexpr int firstOwner = 0; // several units, all occupied
    static constexpr int secondOwner = 1; // the two device-missing dialogs

    Kind kind = Kind::severalDevices;
    juce::String title;
    juce::String message;
    juce::StringArray entries; // the "device" list, in the order of the units
    std::vector<Unit> units;
    bool hasCancel = false;
    bool usesOkLook = false; // drawn with the look of the window's "OK" buttons
    int owner = firstOwner;

    /** The content for a dialog of this kind from the lists as they stand now. */
    static DeviceChoiceDialog make (Kind kind, const std::string& productName, const GlobalData& globalData, const Broadcast& broadcast);

    /** The unit at a position counted from 1 (the first entry gives 1); nothing outside the list. */
    std::optional<Unit> unitAt (int position) const;
};
