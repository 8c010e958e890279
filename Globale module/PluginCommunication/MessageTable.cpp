/*
 * Keeps the table that the instances of one deliverable share. Registration hands out slots and
 * the master role, single numbers pass through per-slot mailboxes, and the master publishes unit
 * lists and offers. Every public operation except shared() takes the one mutex and does its test
 * and its write under it; the Locked helpers expect that lock to be held already. Changes to a
 * mailbox, a slot holder or the master role go through changedLocked, which wakes every thread in
 * waitForChange. An offer moves through answerWithOffer, then takeOffer, then postSelected, then
 * takeSelected.
 */
#include "MessageTable.h"

#include <algorithm>
#include <utility>

MessageTable& MessageTable::shared()
{
    // A function-local static is built once, on first use, and that first use is thread-safe.
    static MessageTable table;
    return table;
}

void MessageTable::changedLocked()
{
    // Only real changes count: waiters whose own tries fail must not wake each other.
    ++changeCount;
    changed.notify_all();
}

std::uint64_t MessageTable::changes() const
{
    const std::scoped_lock lock (mutex);
    return changeCount;
}

void MessageTable::waitForChange (std::uint64_t seen, std::chrono::milliseconds span, std::stop_token stop) const
{
    std::unique_lock lock (mutex);
    // The stop_token overload returns when the predicate holds, the span ends or stop is
    // requested, and the predicate filters out spurious wake-ups. Example: with seen 7 and
    // changeCount 8, it returns at once.
    changed.wait_for (lock, stop, span, [&]
                      { return changeCount != seen; });
}

void MessageTable::wakeWaiters()
{
    const std::scoped_lock lock (mutex);
    changedLocked();
}

bool MessageTable::isHeldLocked (int slot) const
{
    // isInside is tested first, so holders is never indexed outside 0..98, and slot 0 never counts
    // as held.
    return isInside (slot) && slot != noSlot && holders[static_cast<size_t> (slot)];
}

void MessageTable::clearLocked()
{
    // The counts and the reported address keep their values; every slot's mailbox and the lists go.
    for (size_t i = 0; i < static_cast<size_t> (slotCount); ++i)
    {
        Messages[i] = 0;
        MessageSender[i] = 0;
        UnitIPs[i].clear();
        OfferedIPs[i].clear();
        OfferedNames[i].clear();
    }
    offerPendingFor = noSlot;
}

void MessageTable::clearMasterSideLocked()
{
    // What the gone master left behind. A message of a living slave stays for the new master, and
    // the mailboxes of the living slaves keep theirs.
    if (! isHeldLocked (MessageSender[masterMailbox]) || Messages[masterMailbox] == 15)
    {
        Messages[masterMailbox] = 0;
        MessageSender[masterMailbox] = 0;
    }
    for (size_t i = 0; i < static_cast<size_t> (slotCount); ++i)
    {
        UnitIPs[i].clear();
        OfferedIPs[i].clear();
        OfferedNames[i].clear();
    }
    offerPendingFor = noSlot;
}

MessageTable::Registration MessageTable::registerInstance()
{
    const std::scoped_lock lock (mutex);

    // alone is read before the increment, so 0 here means that the caller is the only instance.
    const bool alone = PluginCount == 0;
    ++PluginCount;
    changedLocked();

    Registration registration;
    registration.count = PluginCount;

    if (alone)
    {
        // A lone instance starts fresh: holders left from an earlier run are dropped.
        std::fill (holders.begin(), holders.end(), false);
        holders[masterMailbox] = true;
        masterHolder = masterMailbox;
        clearLocked();
        registration.slot = masterMailbox;
        registration.master = true;
        return registration;
    }

    // Example: with slots 2 and 3 held and 4 freed, the new slave gets 4. With 2..98 all held, the
    // loop ends without a break and slot stays noSlot, though count still grew.
    for (int slot = masterMailbox + 1; slot < slotCount; ++slot)
    {
        if (! holders[static_cast<size_t> (slot)])
        {
            holders[static_cast<size_t> (slot)] = true;
            registration.slot = slot;
            break;
        }
    }

    return registration;
}

void MessageTable::unregisterInstance (int slot, bool wasMaster)
{
    const std::scoped_lock lock (mutex);

    if (isHeldLocked (slot))
        holders[static_cast<size_t> (slot)] = false;

    // The role is dropped only when the leaving instance is the recorded holder, so a successor
    // that took over keeps it.
    if (wasMaster && masterHolder == slot)
        masterHolder = noSlot;

    // An offer meant for a slot that has left is never read; freeing the mark lets answerWithOffer
    // serve other slaves.
    if (offerPendingFor == slot)
        offerPendingFor = noSlot;

    PluginCount = std::max (0, PluginCount - 1);
    changedLocked();
    // The last instance to leave empties the table, so the next registerInstance finds itself
    // alone.
    if (PluginCount == 0)
    {
        masterHolder = noSlot;
        clearLocked();
    }
}

bool MessageTable::takeOverLocked (int slot)
{
    if (masterHolder == slot)
        return true;

    // A living master is never replaced; a recorded holder whose slot has been freed counts as
    // gone.
    if (masterHolder != noSlot && isHeldLocked (masterHolder))
        return false;

    masterHolder = slot;
    changedLocked();
    // The caller's own request, such as its announce 1, would otherwise wait in the mailbox that
    // the caller now serves itself.
    if (MessageSender[masterMailbox] == slot)
    {
        Messages[masterMailbox] = 0;
        MessageSender[masterMailbox] = 0;
    }
    clearMasterSideLocked();
    return true;
}

bool MessageTable::takeOverFromGoneMaster (int slot)
{
    const std::scoped_lock lock (mutex);
    return isHeldLocked (slot) && takeOverLocked (slot);
}

MessageTable::Announce MessageTable::announce (int slot)
{
    const std::scoped_lock lock (mutex);

    // When the master is missing or gone, the caller takes the role instead of posting into a
    // mailbox that nobody serves.
    if (takeOverLocked (slot))
        return Announce::tookOver;

    if (Messages[masterMailbox] != 0)
        return Announce::busy;

    Messages[masterMailbox] = 1;
    MessageSender[masterMailbox] = slot;
    changedLocked();
    return Announce::posted;
}

int MessageTable::read (int mailbox) const
{
    const std::scoped_lock lock (mutex);
    return isInside (mailbox) ? Messages[static_cast<size_t> (mailbox)] : -1;
}

int MessageTable::readSender (int mailbox) const
{
    const std::scoped_lock lock (mutex);
    return isInside (mailbox) ? MessageSender[static_cast<size_t> (mailbox)] : 0;
}

bool MessageTable::post (int number, int target, int sender)
{
    const std::scoped_lock lock (mutex);

    // The master's mailbox skips the holder test, because the role may belong to a slot other than
    // 1.
    if (! isInside (target) || (target != masterMailbox && ! isHeldLocked (target)))
        return false;

    const auto index = static_cast<size_t> (target);
    if (Messages[index] != 0)
        return false;

    Messages[index] = number;
    MessageSender[index] = sender;
    changedLocked();
    return true;
}

void MessageTable::clearIf (int mailbox, int number)
{
    const std::scoped_lock lock (mutex);
    // Only the expected number is cleared, so a message posted since the caller's read survives.
    // Number 0 is ignored.
    if (isInside (mailbox) && Messages[static_cast<size_t> (mailbox)] == number && number != 0)
    {
        Messages[static_cast<size_t> (mailbox)] = 0;
        changedLocked();
    }
}

MessageTable::Answer MessageTable::answer (int ownMailbox, int number, int target, int sender)
{
    const std::scoped_lock lock (mutex);

    if (const auto refused = refusedAnswerLocked (ownMailbox, target, false))
        return *refused;

    return postAnswerLocked (ownMailbox, number, target, sender);
}

std::optional<MessageTable::Answer> MessageTable::refusedAnswerLocked (int ownMailbox, int target, bool mustWait)
{
    if (! isInside (ownMailbox))
        return Answer::dropped;

    if (! isHeldLocked (target))
    {
        // A request from a slave that has gone is dropped, so the master does not meet it again on
        // every tick.
        if (std::exchange (Messages[static_cast<size_t> (ownMailbox)], 0) != 0)
            changedLocked();
        return Answer::dropped;
    }

    // While the target is busy, or mustWait is set, the own message stays for a retry.
    if (Messages[static_cast<size_t> (target)] != 0 || mustWait)
        return Answer::waiting;

    return std::nullopt;
}

MessageTable::Answer MessageTable::postAnswerLocked (int ownMailbox, int number, int target, int sender)
{
    const auto index = static_cast<size_t> (target);
    Messages[static_cast<size_t> (ownMailbox)] = 0;
    Messages[index] = number;
    MessageSender[index] = sender;
    changedLocked();
    return Answer::posted;
}

MessageTable::Answer MessageTable::answerWithOffer (int ownMailbox,
                                                    int number,
                                                    int target,
                                                    int sender,
                                                    const std::vector<std::string>& ips,
                                                    const std::vector<std::string>& names)
{
    const std::scoped_lock lock (mutex);

    // Only an unread offer held by a different, still living slave blocks this offer.
    const bool otherOfferUnread = offerPendingFor != noSlot && offerPendingFor != target && isHeldLocked (offerPendingFor);
    if (const auto refused = refusedAnswerLocked (ownMailbox, target, otherOfferUnread))
        return *refused;

    // Entries from 1, as the slaves read them; the list holds at most slotCount - 1 units.
    const auto count = std::min (ips.size(), static_cast<size_t> (slotCount - 1));
    for (size_t i = 0; i < count; ++i)
    {
        OfferedIPs[i + 1] = ips[i];
        OfferedNames[i + 1] = i < names.size() ? names[i] : std::string();
    }
    OfferCount = static_cast<int> (count);
    // The offer is marked pending before it is posted, so another slave's offer waits until this
    // slave calls takeOffer.
    offerPendingFor = target;

    return postAnswerLocked (ownMailbox, number, target, sender);
}

std::vector<std::string> MessageTable::takeOffer (int slot)
{
    const std::scoped_lock lock (mutex);

    if (! isInside (slot))
        return {};

    // The announcing 13 or 23 is emptied under the same lock as the read of the list.
    if (std::exchange (Messages[static_cast<size_t> (slot)], 0) != 0)
        changedLocked();
    if (offerPendingFor == slot)
        offerPendingFor = noSlot;

    std::vector<std::string> offer;
    const auto count = std::clamp (OfferCount, 0, slotCount - 1);
    for (int i = 1; i <= count; ++i)
        offer.push_back (OfferedIPs[static_cast<size_t> (i)]);
    return offer;
}

void MessageTable::emptyOfferUnlessPending()
{
    const std::scoped_lock lock (mutex);

    if (offerPendingFor != noSlot && isHeldLocked (offerPendingFor))
        return;

    for (size_t i = 1; i < static_cast<size_t> (slotCount); ++i)
        OfferedIPs[i].clear();
}

bool MessageTable::postSelected (const std::string& address, int sender)
{
    const std::scoped_lock lock (mutex);

    // The request is refused while any message waits, so the address and its 5 never land on top
    // of an unread message.
    if (Messages[masterMailbox] != 0)
        return false;

    SelectedIP = address;
    Messages[masterMailbox] = 5;
    MessageSender[masterMailbox] = sender;
    changedLocked();
    return true;
}

std::string MessageTable::takeSelected (int ownSlot)
{
    const std::scoped_lock lock (mutex);

    // Message 5 is replaced by 15 in one step: nobody can post between the two.
    Messages[masterMailbox] = 15;
    MessageSender[masterMailbox] = ownSlot;
    changedLocked();

    std::string address;
    // swap hands the address over and leaves SelectedIP empty, so a second call returns an empty
    // string.
    address.swap (SelectedIP);
    return address;
}

void MessageTable::publishUnits (const std::vector<std::string>& ips)
{
    const std::scoped_lock lock (mutex);

    const auto count = std::min (ips.size(), static_cast<size_t> (slotCount - 1));
    for (size_t i = 0; i < count; ++i)
        UnitIPs[i + 1] = ips[i];
    UnitCount = static_cast<int> (count);
}

std::vector<std::string> MessageTable::readUnits() const
{
    const std::scoped_lock lock (mutex);

    std::vector<std::string> units;
    const auto count = std::clamp (UnitCount, 0, slotCount - 1);
    for (int i = 1; i <= count; ++i)
        units.push_back (UnitIPs[static_cast<size_t> (i)]);
    return units;
}

bool MessageTable::isHeld (int slot) const
{
    const std::scoped_lock lock (mutex);
    return isHeldLocked (slot);
}

bool MessageTable::hasLiveMaster() const
{
    const std::scoped_lock lock (mutex);
    // A recorded holder whose slot has been freed does not count as a live master.
    return masterHolder != noSlot && isHeldLocked (masterHolder);
}

int MessageTable::pluginCount() const
{
    const std::scoped_lock lock (mutex);
    return PluginCount;
}

int MessageTable::offerCount() const
{
    const std::scoped_lock lock (mutex);
    return OfferCount;
}

std::vector<std::string> MessageTable::offeredIps() const
{
    const std::scoped_lock lock (mutex);
    // The count is clamped to 0..98, so the range stays inside the array.
    return { OfferedIPs.begin() + 1, OfferedIPs.begin() + 1 + std::clamp (OfferCount, 0, slotCount - 1) };
}

std::string MessageTable::selectedIp() const
{
    const std::scoped_lock lock (mutex);
    return SelectedIP;
}
