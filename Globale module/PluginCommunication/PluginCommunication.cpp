#include "PluginCommunication.h"

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesignBase.h"
#include "Globale module/Helpers/StopAwareWait.h"
#include "Globale module/Helpers/Workers.h"
#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/Load&Safe/StringConversions.h"
#include "Globale module/Load&Safe/WriteLog.h"
#include "Globale module/TCPIP/TCP & IP.h"

#include <algorithm>

namespace
{
using namespace std::chrono_literals;

// How often a slave looks whether its own search runs before it examines an offer of free units.
constexpr auto finderPoll = 5ms;

// A waiting thread tries again on every change of the table and when its instance takes the master
// role, and the shutdown's stop request ends it; this only bounds each single wait.
constexpr auto tableRecheck = 1000ms;

/** Tries a step on the table until it succeeds, waiting for the table to change between tries;
    false when the instance shuts down first. */
template <typename Step>
bool retryOnTableChange (const MessageTable& table, std::stop_token stop, const std::atomic<bool>& exiting, Step&& step)
{
    for (;;)
    {
        if (stop.stop_requested() || exiting.load())
            return false;

        const auto seen = table.changes();
        if (step())
            return true;

        table.waitForChange (seen, tableRecheck, stop);
    }
}

constexpr std::uint8_t freeUnitsOffer = 1;
constexpr std::uint8_t allUnitsOffer = 0;

/** Entries 1 .. count of a list; empty entries are left out, so nobody is ever offered a blank unit. */
template <typename List>
std::vector<std::string> nonEmptyEntries (const List& list, int count)
{
    std::vector<std::string> entries;
    for (int i = 1; i <= std::min (count, List::size - 1); ++i)
        if (auto text = list.get (i); ! text.empty())
            entries.push_back (std::move (text));
    return entries;
}
}

PluginCommunication::PluginCommunication (GlobalData* data, TCPIP* client, SafeAndLoad* files, const ProductDesignBase* design, Workers& owner)
    : globalData (data)
    , productDesign (design)
    , tcpip (client)
    , safeAndLoad (files)
    , workers (owner)
    , table (MessageTable::shared())
    , registration (table.registerInstance())
{
    beat = std::make_unique<SharedClock::Beat> (std::chrono::milliseconds (timerPeriodMs), [this]
                                                { tick(); });
    slot = registration.slot;
    globalData->usedIpSlotCount = slot;
    Register();
}

PluginCommunication::~PluginCommunication()
{
    beat.reset();
    table.unregisterInstance (slot, holdsMasterRole);
}

void PluginCommunication::log (int code, const juce::String& message, int line) const
{
    WriteLog (code, message, __FILE__, line, productDesign->productName);
}

int PluginCommunication::Register()
{
    log (35, "Plugin Count ist : " + juce::String (IntToString (registration.count)), __LINE__);

    if (registration.master)
    {
        holdsMasterRole = true;
        globalData->isMaster = true;
        log (35, "Me is master", __LINE__);
        return 1;
    }

    globalData->isMaster = false;
    // A slave keeps its settings in a folder of its own, named by its slot.
    globalData->settingsFolderNumber = isInTable() ? slot : registration.count;
    safeAndLoad->LoadFiles();

    if (isInTable())
        startJob (&PluginCommunication::delegatorSlaveRegister);
    else
        log (35, "No free slot in the plugin table", __LINE__);

    return 1;
}

int PluginCommunication::ownMailbox() const noexcept
{
    return globalData->isMaster ? MessageTable::masterMailbox : slot;
}

void PluginCommunication::tick()
{
    if (! isInTable())
        return;

    workers.reapFinished();

    // A master that ended without answering (a host's short-lived instance) leaves nobody to serve
    // the slaves' messages: the first slave to notice becomes the master and searches itself.
    if (! globalData->isMaster && table.takeOverFromGoneMaster (slot))
        becomeMaster();

    const auto mailbox = ownMailbox();
    if (const auto number = table.read (mailbox); number != 0)
        HandleMessage (number, table.readSender (mailbox));

    publishOrCopyUnits();

    // The ask waits while the master's mailbox is busy: it never replaces an unread message.
    if (globalData->askMasterForDevicesRequest.isRaised() && PostSlotMessage (4, MessageTable::masterMailbox))
        globalData->askMasterForDevicesRequest.clear();
}

void PluginCommunication::publishOrCopyUnits()
{
    if (globalData->isMaster)
    {
        std::vector<std::string> units;
        const auto count = std::clamp (globalData->foundIpCount.load(), 0, GlobalData::listSize - 1);
        for (int i = 1; i <= count; ++i)
            units.push_back (globalData->foundIps.get (i));
        table.publishUnits (units);
        forgetUnitsOfGoneSlots();
        return;
    }

    const auto units = table.readUnits();
    for (size_t i = 0; i < units.size(); ++i)
        globalData->SetFoundIp (static_cast<int> (i) + 1, units[i]);
    globalData->foundIpCount = static_cast<int> (units.size());
}

void PluginCommunication::forgetUnitsOfGoneSlots()
{
    // Entry 1 is the master's own unit; a slave's entry goes with the slave.
    for (int other = MessageTable::masterMailbox + 1; other < MessageTable::slotCount; ++other)
        if (other != slot && ! table.isHeld (other) && ! globalData->usedIps.get (other).empty())
            globalData->SetUsedIp (other, {});
}

int PluginCommunication::HandleMessage (int number, int sender)
{
    switch (number)
    {
        case 1:
            AcceptRegister (sender);
            break;

        case 3:
        case 4:
            RequestedIp (sender);
            break;

        case 5:
            IpSelected (sender);
            break;

        case 11:
            table.clearIf (ownMailbox(), 11);
            startJob (&PluginCommunication::delegatorAcceptRegister);
            break;

        case 13:
            startReceiveJob (freeUnitsOffer);
            break;

        case 15:
            table.clearIf (ownMailbox(), 15);
            break;

        case 23:
            startReceiveJob (allUnitsOffer);
            break;

        default:
            break;
    }

    return 1;
}

bool PluginCommunication::PostSlotMessage (int number, int target)
{
    return table.post (number, target, slot);
}

int PluginCommunication::ReadSlotMessage (int mailbox) const
{
    return table.read (mailbox);
}

int PluginCommunication::ReadSlotSender() const
{
    return table.readSender (ownMailbox());
}

void PluginCommunication::ClearOwnMessage()
{
    table.clearIf (ownMailbox(), table.read (ownMailbox()));
}

void PluginCommunication::AcceptRegister (int sender)
{
    // A slave whose mailbox is still busy is answered at a later tick: the message thread never waits.
    if (table.answer (ownMailbox(), 11, sender, slot) == MessageTable::Answer::posted)
        log (slot, "Accept Register", __LINE__);
}

void PluginCommunication::RequestedIp (int requester)
{
    // While the periodic check runs, or before the first one has ended, the request stays: the offer
    // always reflects a finished check, never the empty lists of one that has not run yet. A master
    // whose own search ended without a unit runs no check at all; what it knows then (no unit) is
    // the answer, and the slave's search ends as its own did.
    if (! globalData->deviceCheckIdle || ! (globalData->deviceCheckFinished || searchEndedWithoutUnit()))
        return;

    std::vector<std::string> ips;
    std::vector<std::string> names;
    int answer = 0;

    if (globalData->freeIpCount == 0)
    {
        const auto count = std::clamp (globalData->devicesFoundCount.load(), 0, GlobalData::listSize - 1);
        for (int i = 1; i <= count; ++i)
        {
            if (auto ip = globalData->broadcastIps.get (i); ! ip.empty())
            {
                ips.push_back (std::move (ip));
                names.push_back (globalData->foundSerials.get (i));
            }
        }
        answer = 23;
    }
    else
    {
        const auto found = globalData->broadcastIps.getAll();
        for (auto& ip : nonEmptyEntries (globalData->freeIps, globalData->freeIpCount))
        {
            // The name that belongs to this address in the list of the last check.
            const auto position = std::find (found.begin() + 1, found.end(), ip);
            names.push_back (position != found.end() ? globalData->foundSerials.get (static_cast<int> (position - found.begin())) : std::string());
            ips.push_back (std::move (ip));
        }
        answer = 13;
    }

    if (table.answerWithOffer (ownMailbox(), answer, requester, slot, ips, names) == MessageTable::Answer::posted)
        log (slot, "IP's zur abgabe bereit, geht an : " + juce::String (IntToString (requester)) + " Message num : " + juce::String (IntToString (answer)), __LINE__);
}

bool PluginCommunication::searchEndedWithoutUnit() const
{
    // Every search starts on the message thread, which raises its busy word before the search
    // runs; read here, on the same thread, a lowered word means that no search runs now.
    return globalData->searchBusy == 0 && ! globalData->deviceFinderRunning && ! globalData->deviceConnected;
}

void PluginCommunication::IpSelected (int sender)
{
    const auto address = table.takeSelected (slot);
    globalData->usedIpSlotCount = sender;
    globalData->SetUsedIp (sender, address);
    log (slot, "IP Selected", __LINE__);
}

void PluginCommunication::startJob (void (*job) (PluginCommunication&, std::stop_token))
{
    workers.start ([this, job] (std::stop_token stop)
                   { job (*this, stop); });
}

void PluginCommunication::startReceiveJob (std::uint8_t mode)
{
    offerMode = mode;
    auto offer = table.takeOffer (ownMailbox());

    workers.start ([this, mode, offer = std::move (offer)] (std::stop_token stop) mutable
                   { delegatorReceiveIP (*this, stop, mode, std::move (offer)); });
}

void PluginCommunication::delegatorSlaveRegister (PluginCommunication& self, std::stop_token stop)
{
    WriteLog (0, "Slave Register Thread started", __FILE__, __LINE__, "Pellido");
    self.SlaveRegister (stop);
    WriteLog (0, "Slave Register Thread ended", __FILE__, __LINE__, "Pellido");
}

void PluginCommunication::SlaveRegister (std::stop_token stop)
{
    auto outcome = MessageTable::Announce::busy;

    // A busy master's mailbox is waited out; only a master that has gone is replaced.
    retryOnTableChange (table, stop, globalData->pleaseExit, [&]
                        {
                            outcome = table.announce (slot);
                            return outcome != MessageTable::Announce::busy; });

    if (outcome == MessageTable::Announce::tookOver)
        becomeMaster();
}

void PluginCommunication::becomeMaster()
{
    // The registration job and the tick may both find the master gone; the role is taken once.
    if (holdsMasterRole.exchange (true))
        return;

    globalData->isMaster = true;
    table.wakeWaiters(); // this instance's own waits test the flag
    log (35, "Me is master", __LINE__);
}

void PluginCommunication::delegatorAcceptRegister (PluginCommunication& self, std::stop_token stop)
{
    WriteLog (0, "Accept Register Thread started", __FILE__, __LINE__, "Pellido");

    // A slave that became the master meanwhile asks nobody.
    self.table.clearIf (self.slot, 11);
    retryOnTableChange (self.table, stop, self.globalData->pleaseExit, [&]
                        { return self.globalData->isMaster || self.PostSlotMessage (3, MessageTable::masterMailbox); });

    WriteLog (0, "Accept Register Thread ended", __FILE__, __LINE__, "Pellido");
}

bool PluginCommunication::waitForChoice (std::stop_token stop, bool allOccupied, const std::vector<std::string>& units)
{
    for (size_t i = 0; i < units.size(); ++i)
        globalData->SetFoundName (static_cast<int> (i) + 1, units[i]);
    globalData->answerCount = static_cast<int> (units.size());

    // Pending before the request: the editor may answer before this thread runs again.
    globalData->devicePendingChoice = true;
    if (allOccupied)
        globalData->allOccupiedDialogRequest.raise();
    else
        globalData->chooseDeviceDialogRequest.raise();

    // The window's answer (or the shutdown) wakes this wait; nothing looks at the flag meanwhile.
    return globalData->devicePendingChoice.waitUntilClear (stop, globalData->pleaseExit);
}

void PluginCommunication::useAddress (const std::string& address)
{
    tcpip->SetIP (address);
}

void PluginCommunication::delegatorReceiveIP (PluginCommunication& self, std::stop_token stop, std::uint8_t mode, std::vector<std::string> offer)
{
    WriteLog (0, "Receive Ip Thread started", __FILE__, __LINE__, "Pellido");

    auto& data = *self.globalData;
    const bool freeUnits = mode == freeUnitsOffer;

    // Free units are weighed against the unit this instance used before, once its own search ended.
    std::string stored;
    bool stopped = false;
    if (freeUnits)
    {
        stopped = ! pollUntil (stop, data.pleaseExit, finderPoll, [&data]
                               { return data.deviceFinderRunning.load(); });
        if (! stopped)
        {
            self.safeAndLoad->LoadFiles();
            stored = data.deviceIp.get();
        }
    }

    if (! stopped)
    {
        const auto taken = self.takeOffered (OfferChoice::decide (OfferChoice::unitsOffered (offer), freeUnits, stored), stop);
        if (taken.has_value())
            retryOnTableChange (self.table, stop, data.pleaseExit, [&]
                                { return data.isMaster || self.table.postSelected (*taken, self.slot); });
    }

    WriteLog (0, "Receive Ip Thread ended", __FILE__, __LINE__, "Pellido");
}

std::optional<std::string> PluginCommunication::takeOffered (const OfferChoice::Decision& decision, std::stop_token stop)
{
    auto& data = *globalData;
    switch (decision.take)
    {
        case OfferChoice::Take::storedUnit:
            useAddress (decision.unit);
            data.repaintRequest.raise();
            endSearchWithUnit();
            return decision.unit;

        case OfferChoice::Take::onlyUnit:
            data.SetIP (decision.unit);
            useAddress (decision.unit);
            table.emptyOfferUnlessPending();
            endSearchWithUnit();
            return decision.unit;

        case OfferChoice::Take::usersChoice:
        {
            if (! waitForChoice (stop, decision.allOccupied, decision.choices))
                return std::nullopt;

            // The window stored the chosen unit's address; a declined choice leaves it empty.
            const auto chosen = data.deviceIp.get();
            if (! chosen.empty())
                useAddress (chosen);
            if (decision.allOccupied && chosen.empty())
                return chosen;

            table.emptyOfferUnlessPending();
            if (decision.allOccupied)
                endSearchWithUnit();
            else
                data.SetDeviceFinderDone();
            return chosen;
        }

        case OfferChoice::Take::none:
            // As the master's own search ends when no unit answers: the window leaves the
            // connecting page for the address entry.
            data.SetDeviceFinderDone();
            return std::string();
    }
    return std::nullopt;
}

void PluginCommunication::endSearchWithUnit()
{
    // The unit taken is in use: the window reads its information, and the search ends connected.
    // Connected first: the window, which reads the end of the search first, never sees a search
    // that ended without a unit and sends its user to the address entry.
    log (100, "device finder done gesetzt", __LINE__);
    globalData->deviceInfoRequest.raise();
    globalData->deviceConnected = true;
    globalData->deviceFinderRunning = false;
}
