#include "Source/editor/dialogs/DeviceChoiceDialog.h"

#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "support/UnitNetwork.h"

#include <gtest/gtest.h>

namespace
{
using Kind = DeviceChoiceDialog::Kind;

/** Three units of this kind as a discovery leaves them: the addresses in the answer list, the
    serial texts in the instance's discovery lists, and for the check's units of another serial
    their "/dinfo" names and found serials. */
struct ThreeUnits
{
    ThreeUnits()
    {
        const char* const addresses[] { "10.201.1.2", "10.201.2.2", "10.201.3.2" };
        Broadcast::DiscoveryResult heard;
        for (int i = 1; i <= 3; ++i)
        {
            const std::string address = addresses[i - 1];
            const auto serial = "LUMORARC0" + std::to_string (i);
            data.SetFoundName (i, address);
            heard.ips[static_cast<size_t> (i)] = address;
            heard.names[static_cast<size_t> (i)] = serial;
            data.SetFoundSerial (i, serial);
            data.deviceNames.set (i - 1, "Studio " + std::to_string (i));
        }
        heard.count = 3;
        broadcast.setAnswers (heard);
        data.answerCount = 3;
    }

    DeviceChoiceDialog make (Kind kind) const { return DeviceChoiceDialog::make (kind, design.productName, data, broadcast); }

    ProductDesign design;
    GlobalData data { &design };
    Broadcast broadcast { "LUMORARC", &data };
};
}

TEST (DeviceChoiceDialog, ShowsEachKindWithItsTextsButtonsAndOwner)
{
    const juce::String missingMessage = "The LumoraRC which you normally take couldn't be found, but there are were more than those found. Do you want to connect with one of them? ";
    const juce::StringArray addresses { "10.201.1.2", "10.201.2.2", "10.201.3.2" };
    const juce::StringArray described { "Device Name : Studio 1 Serial : LUMORARC01 Ip : 10.201.1.2",
                                        "Device Name : Studio 2 Serial : LUMORARC02 Ip : 10.201.2.2",
                                        "Device Name : Studio 3 Serial : LUMORARC03 Ip : 10.201.3.2" };
    struct Case
    {
        Kind kind;
        juce::String title, message;
        juce::StringArray entries;
        bool hasCancel, usesOkLook;
        int owner;
    };
    const Case cases[] {
        { Kind::severalDevices, "More then one device found", "More then one device was found, please choose one", addresses, false, true, DeviceChoiceDialog::firstOwner },
        { Kind::usualDeviceMissing, "Where is my LumoraRC", missingMessage, described, true, false, DeviceChoiceDialog::secondOwner },
        { Kind::presetDeviceMissing, "Where is my LumoraRC", missingMessage, described, true, false, DeviceChoiceDialog::secondOwner },
        { Kind::allOccupied, "More then one device found", "All LumoraRC are occupied, but if u want u can connect again on one of these :", addresses, false, false, DeviceChoiceDialog::firstOwner },
    };

    const ThreeUnits lists;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title + " / " + juce::String (static_cast<int> (c.kind)));
        const auto dialog = lists.make (c.kind);
        EXPECT_EQ (dialog.title, c.title);
        EXPECT_EQ (dialog.message, c.message);
        EXPECT_EQ (dialog.entries, c.entries);
        EXPECT_EQ (dialog.hasCancel, c.hasCancel);
        EXPECT_EQ (dialog.usesOkLook, c.usesOkLook);
        EXPECT_EQ (dialog.owner, c.owner);

        // Each entry stands for the unit it shows, serial text included.
        ASSERT_EQ (dialog.units.size(), 3u);
        EXPECT_EQ (dialog.unitAt (2), (DeviceChoiceDialog::Unit { "10.201.2.2", "LUMORARC02" }));
    }
}

TEST (DeviceChoiceDialog, KeepsWhatItShowedWhenTheListsChangeLater)
{
    ThreeUnits lists;
    const auto dialog = lists.make (Kind::severalDevices);

    // A discovery after the dialog opened rewrites the lists: the entries keep their units.
    lists.data.SetFoundName (2, "10.201.9.9");
    lists.broadcast.setIp (2, "10.201.9.9");
    lists.data.answerCount = 0;

    EXPECT_EQ (dialog.unitAt (2)->address, "10.201.2.2");
    EXPECT_EQ (dialog.entries[1], "10.201.2.2");
}

TEST (DeviceChoiceDialog, ChoosesOnlyPositionsThatTheListHolds)
{
    const ThreeUnits lists;
    const auto dialog = lists.make (Kind::allOccupied);

    const std::pair<int, const char*> cases[] { { -1, nullptr }, { 0, nullptr }, { 1, "10.201.1.2" }, { 3, "10.201.3.2" }, { 4, nullptr }, { 99, nullptr } };
    for (auto [position, address] : cases)
    {
        SCOPED_TRACE (position);
        const auto unit = dialog.unitAt (position);
        ASSERT_EQ (unit.has_value(), address != nullptr);
        if (unit)
        {
            EXPECT_EQ (unit->address, address);
        }
    }
}

TEST (DeviceChoiceDialog, ListsOnlyWhatTheCountAndTheListsAllow)
{
    ThreeUnits lists;

    // An empty list chooses nothing.
    lists.data.answerCount = 0;
    auto dialog = lists.make (Kind::severalDevices);
    EXPECT_TRUE (dialog.entries.isEmpty());
    EXPECT_FALSE (dialog.unitAt (1).has_value());

    // A count beyond the lists stops at their end; entries nobody filled choose nothing.
    lists.data.answerCount = 5000;
    dialog = lists.make (Kind::severalDevices);
    EXPECT_EQ (dialog.entries.size(), GlobalData::listSize - 1);
    EXPECT_TRUE (dialog.unitAt (3).has_value());
    EXPECT_FALSE (dialog.unitAt (4).has_value());

    lists.data.answerCount = -7;
    EXPECT_TRUE (lists.make (Kind::allOccupied).entries.isEmpty());
}

TEST (DeviceChoiceDialog, ShowsTheUnitsOwnSerialAndMarksBytesThatAreNoText)
{
    ThreeUnits lists;

    // A search that met one unit leaves an earlier search's serial in the found list.
    lists.data.answerCount = 1;
    lists.data.SetFoundSerial (1, "LUMORARC77");
    lists.data.deviceNames.set (0, std::string ("Stu\xff"
                                                "dio"));
    auto dialog = lists.make (Kind::presetDeviceMissing);
    EXPECT_EQ (dialog.entries[0], "Device Name : Stu?dio Serial : LUMORARC01 Ip : 10.201.1.2");

    // A unit the instance did not hear itself (a master's offer): no serial text, the found one shown.
    lists.broadcast.setIp (1, {});
    dialog = lists.make (Kind::usualDeviceMissing);
    EXPECT_EQ (dialog.entries[0], "Device Name : Stu?dio Serial : LUMORARC77 Ip : 10.201.1.2");
    EXPECT_EQ (dialog.unitAt (1), (DeviceChoiceDialog::Unit { "10.201.1.2", "" }));
}

// After real discoveries, against the simulated units in the runner's unit namespaces ------

namespace
{
using DeviceChoiceDialogAfterDiscovery = lumora::test::UnitNetwork;
}

TEST_F (DeviceChoiceDialogAfterDiscovery, ListsTheLatestDiscoverysUnitsEachWithItsOwnSerial)
{
    // Three units, two of them behind one address; the last one answers twice from its address.
    // None serves pages here: several share an address.
    auto& first = addUnit (1, "LUMORARC01", 0);
    auto& third = addUnit (1, "LUMORARC03", 0);
    addUnit (2, "LUMORARC02", 0);
    addUnit (2, "LUMORARC02", 0);
    auto& instance = addInstance();
    auto& data = instance.data;
    data.SetSerial ("LUMORARC09");

    // A search met the three and accepted none: its unit checks named each beside its answer.
    instance.broadcast.BroadcastToAllInterfaces();
    ASSERT_EQ (instance.broadcast.getCount(), 3);
    for (int i = 1; i <= 3; ++i)
    {
        const auto serial = instance.broadcast.getName (i).toStdString();
        data.SetFoundSerial (i, serial);
        data.deviceNames.set (i - 1, "Studio of " + serial);
    }

    // The periodic check's discovery before the window asks the user: only one unit is left.
    first.setSilent (true);
    third.setSilent (true);
    instance.broadcast.BroadcastToAllInterfaces();
    ASSERT_EQ (instance.broadcast.getCount(), 1);

    const auto secondUnit = DeviceChoiceDialog::Unit { unitAddress (2), "LUMORARC02" };
    auto dialog = DeviceChoiceDialog::make (Kind::usualDeviceMissing, instance.design.productName, data, instance.broadcast);
    ASSERT_EQ (dialog.entries.size(), 1);
    EXPECT_EQ (dialog.entries[0], juce::String ("Device Name :  Serial : LUMORARC02 Ip : " + unitAddress (2)));
    EXPECT_EQ (dialog.unitAt (1), secondUnit); // what the window adopts for this entry

    // A master offers a unit this instance's latest discovery did not hear: no serial text goes
    // with it, so adopting it keeps the stored serial instead of another unit's.
    data.SetFoundName (1, unitAddress (2));
    data.SetFoundName (2, unitAddress (1));
    data.answerCount = 2;
    dialog = DeviceChoiceDialog::make (Kind::allOccupied, instance.design.productName, data, instance.broadcast);
    EXPECT_EQ (dialog.unitAt (1), secondUnit);
    ASSERT_TRUE (dialog.unitAt (2).has_value());
    EXPECT_EQ (dialog.unitAt (2)->address, unitAddress (1));
    EXPECT_EQ (dialog.unitAt (2)->serial, "");
}
