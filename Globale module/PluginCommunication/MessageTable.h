#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

/** The instance table that the plug-in instances of one deliverable share inside one host process:
    a slot per living instance, a mailbox per slot, the units the master publishes and its latest
    offer to a slave. It lives in the deliverable's own static data (the deliverables are built with
    hidden symbols, so two of them in one host never share it). Every member is guarded by one lock,
    and every operation below is one step under that lock: a test of a mailbox and the write that
    depends on it can never be split by another instance.

    Slot 1 is the master's mailbox, whichever instance holds the master role. Slots are handed out
    from 2 upwards to the slaves, and a slot is given again only after its holder has gone. */
class MessageTable
{
public:
    static constexpr int slotCount = 99; // slots 0 .. 98; 0 means "no slot"
    static constexpr int masterMailbox = 1;
    static constexpr int noSlot = 0;

    /** The table of this deliverable. */
    static MessageTable& shared();

    struct Registration
    {
        int slot = noSlot;
        int count = 0;
        bool master = false;
    };

    /** Counts a new instance and gives it a slot: slot 1 and the master role when no other instance
        lives (the table is then cleared), else the lowest slot from 2 up that nobody holds. Without
        a free slot the instance gets noSlot and stays outside the table. */
    Registration registerInstance();

    /** Counts an instance out and frees its slot; the last one to go clears the table. */
    void unregisterInstance (int slot, bool wasMaster);

    enum class Announce
    {
        posted, // message 1 waits in the master's mailbox
        tookOver, // no master lives: the caller is the master now
        busy // the master lives and its mailbox is busy: try again later
    };

    /** One try of a new slave to announce itself. A caller that holds the master role already is
        told tookOver. */
    Announce announce (int slot);

    /** Makes the caller the master when no master lives (it ended without handing over); true when
        the caller holds the master role afterwards. A message that the caller itself left in the
        master's mailbox goes; those of other living slaves stay for it to serve. */
    bool takeOverFromGoneMaster (int slot);

    /** The number waiting in a mailbox; -1 outside the table. */
    int read (int mailbox) const;
    /** The slot that posted the waiting message; 0 outside the table. */
    int readSender (int mailbox) const;

    /** Posts into an empty mailbox; false (nothing written) when the mailbox holds an unread message,
        lies outside the table or belongs to nobody. The master's mailbox always accepts. */
    bool post (int number, int target, int sender);

    /** Empties a mailbox when it still holds this number. */
    void clearIf (int mailbox, int number);

    enum class Answer
    {
        posted, // answered; the own mailbox was emptied
        waiting, // the target cannot take it yet; the own message stays for the next tick
        dropped // the target has gone; the own message was emptied
    };

    /** Answers the message in ownMailbox with a post into target (both in one step). */
    Answer answer (int ownMailbox, int number, int target, int sender);

    /** The master's offer to a slave: the lists are filled and the answer posted in one step, and
        only while no earlier offer waits unread in another living slave's mailbox. */
    Answer answerWithOffer (int ownMailbox, int number, int target, int sender, const std::vector<std::string>& ips, const std::vector<std::string>& names);

    /** A slave's tick reads the offer that its mailbox announces and empties its mailbox. */
    std::vector<std::string> takeOffer (int slot);

    /** Empties the offered addresses, unless a newer offer still waits for its slave. */
    void emptyOfferUnlessPending();

    /** A slave's receive thread reports the address it took: written together with message 5, and
        only into an empty master mailbox. */
    bool postSelected (const std::string& address, int sender);

    /** The master reads and empties the reported address and keeps its mailbox busy with 15. */
    std::string takeSelected (int ownSlot);

    void publishUnits (const std::vector<std::string>& ips);
    std::vector<std::string> readUnits() const;

    bool isHeld (int slot) const;
    bool hasLiveMaster() const;

    /** A count that grows whenever a mailbox, a slot holder or the master role changes. */
    std::uint64_t changes() const;

    /** Waits until changes() differs from seen, the span has passed or stop is requested. A thread
        that waits for a mailbox reads changes() before it tests the mailbox, so no change between
        its test and its wait goes unseen. */
    void waitForChange (std::uint64_t seen, std::chrono::milliseconds span, std::stop_token stop) const;

    /** Counts a change made outside the table that its waiters test too (an instance's own master
        flag), so that they look again at once. */
    void wakeWaiters();

    // Read-outs for diagnostics and tests.
    int pluginCount() const;
    int offerCount() const;
    std::vector<std::string> offeredIps() const;
    std::string selectedIp() const;

private:
    MessageTable() = default;

    static bool isInside (int slot) noexcept { return slot >= 0 && slot < slotCount; }
    bool isHeldLocked (int slot) const;
    /** Why an answer cannot be posted now (the table's lock held), or nothing when it can. */
    std::optional<Answer> refusedAnswerLocked (int ownMailbox, int target, bool mustWait);
    Answer postAnswerLocked (int ownMailbox, int number, int target, int sender);
    void clearLocked();
    void clearMasterSideLocked();
    bool takeOverLocked (int slot);
    void changedLocked();

    mutable std::mutex mutex;
    mutable std::condition_variable_any changed;
    std::uint64_t changeCount = 0;

    int PluginCount = 0;
    std::array<int, slotCount + 1> Messages {};
    std::array<int, slotCount + 1> MessageSender {};
    int UnitCount = 0;
    std::array<std::string, slotCount> UnitIPs {};
    int OfferCount = 0;
    std::array<std::string, slotCount> OfferedIPs {};
    std::array<std::string, slotCount> OfferedNames {};
    std::string SelectedIP;

    std::array<bool, slotCount> holders {};
    int masterHolder = noSlot;
    int offerPendingFor = noSlot;
};
