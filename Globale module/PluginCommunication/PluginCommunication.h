#pragma once

#include "MessageTable.h"
#include "OfferChoice.h"

#include "Globale module/Helpers/SharedClock.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class GlobalData;
class ProductDesignBase;
class SafeAndLoad;
class TCPIP;
class Workers;

/** One instance's place among the plug-in instances of its process. It registers the instance in
    the shared MessageTable, makes the first one the master and every further one a slave, and runs
    the mailbox protocol by which a slave announces itself, asks the master for units and reports
    the unit it took.

    Message numbers: 1 a slave announces itself, 3 and 4 a slave asks for units, 5 a slave reports
    its unit (all into the master's mailbox); 11 the master accepts a slave, 13 it offers the units
    nobody uses, 23 it offers all found units because none is free; 15 keeps the master's mailbox
    busy for one more tick.

    The slave's waits run on worker threads owned by the instance's Workers; each tries again
    whenever the table changes and ends as soon as the instance shuts down. The owner stops those workers before it
    destroys this object. Everything else runs on the message thread, in tick(). */
class PluginCommunication
{
public:
    static constexpr int timerPeriodMs = 200;

    PluginCommunication (GlobalData* globalData, TCPIP* tcpip, SafeAndLoad* safeAndLoad, const ProductDesignBase* productDesign, Workers& workers);
    ~PluginCommunication();

    /** Master or slave; a slave loads its own settings and starts announcing itself. Always 1. */
    int Register();

    /** One pass of the 200 ms timer: the own mailbox, the unit list and a pending ask for units. */
    void tick();

    /** Acts on one message of the own mailbox. Always 1. */
    int HandleMessage (int number, int sender);

    /** Posts into an empty mailbox; false when it is busy, outside the table or nobody's. */
    bool PostSlotMessage (int number, int target);

    /** A mailbox's waiting message, or -1 outside the table. */
    int ReadSlotMessage (int slot) const;
    /** The sender of the message in the own mailbox. */
    int ReadSlotSender() const;
    void ClearOwnMessage();

    int GetSlotNumber() const noexcept { return slot; }
    bool isInTable() const noexcept { return slot != MessageTable::noSlot; }
    std::uint8_t getOfferMode() const noexcept { return offerMode.load(); }

    GlobalData* getGlobalData() const noexcept { return globalData; }
    const ProductDesignBase* getProductDesign() const noexcept { return productDesign; }
    TCPIP* getTcpip() const noexcept { return tcpip; }
    SafeAndLoad* getSafeAndLoad() const noexcept { return safeAndLoad; }

    // The slave's worker jobs.
    static void delegatorSlaveRegister (PluginCommunication& self, std::stop_token stop);
    static void delegatorAcceptRegister (PluginCommunication& self, std::stop_token stop);
    static void delegatorReceiveIP (PluginCommunication& self, std::stop_token stop, std::uint8_t mode, std::vector<std::string> offer);

    /** Body of the registration job: posts message 1 once the master's mailbox is free, or takes
        over the master role when no master lives any more. */
    void SlaveRegister (std::stop_token stop);

private:
    int ownMailbox() const noexcept;
    void AcceptRegister (int sender);
    void RequestedIp (int requester);
    /** The master's own search has ended and found no unit: no periodic check will come. */
    bool searchEndedWithoutUnit() const;
    void IpSelected (int sender);
    void becomeMaster();
    void publishOrCopyUnits();
    void forgetUnitsOfGoneSlots();
    void startJob (void (*job) (PluginCommunication&, std::stop_token));
    void startReceiveJob (std::uint8_t mode);

    /** Takes the unit the decision names, or asks the user for one; the unit taken (empty for
        none), or nothing when the instance went while the user was asked. */
    std::optional<std::string> takeOffered (const OfferChoice::Decision& decision, std::stop_token stop);
    /** The search ends with a unit in use. */
    void endSearchWithUnit();
    /** Waits, as long as the instance lives, for the user's choice among several units. */
    bool waitForChoice (std::stop_token stop, bool allOccupied, const std::vector<std::string>& units);
    /** Takes an address: TCPIP and "IP.txt" get it. */
    void useAddress (const std::string& address);
    void log (int code, const juce::String& message, int line) const;

    std::atomic<std::uint8_t> offerMode { 0 };
    GlobalData* globalData;
    const ProductDesignBase* productDesign;
    TCPIP* tcpip;
    SafeAndLoad* safeAndLoad;
    int slot = MessageTable::noSlot;

    Workers& workers;
    MessageTable& table;
    MessageTable::Registration registration;
    std::atomic<bool> holdsMasterRole { false }; // read by the destructor, which may outlive GlobalData
    std::unique_ptr<SharedClock::Beat> beat; // the 200 ms tick

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginCommunication)
};
