#pragma once

#include "StateSilenceWatch.h"

#include "Source/unit/MeterAngleTable.h"
#include "Source/unit/StateMessage.h"
#include "Source/unit/UnitConnection.h"
#include "Source/unit/UnitRows.h"

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/Helpers/Workers.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string_view>

/** Takes the unit's state: one datagram (or an "/info" reply) at a time parsed into the unit's
    rows and the meter needle; missing datagrams are counted, and after more than ten of them a
    connection test decides whether the unit is lost. A unit that answers while its state has not
    come for a while is told of (GlobalData::stateSilence and the log), with what keeps the state
    away as far as the receive knows, until the state comes again. Receives come from the receive
    thread and from the workers that wait for rows, one at a time. */
class StateReceiver
{
public:
    static constexpr int missingReceivesBeforeTest = 10;

    StateReceiver (GlobalData& globalData, UnitConnection& connection, const std::atomic<bool>& editorOpen);

    /** Receives one state datagram and parses it, or counts a missing one; after more than ten
        missing ones tests whether the unit is still there. Waits: for workers only. */
    void receiveDeviceState (std::stop_token stop = {});

    /** The same receive, handed to the link's own receive where it has one, so that no thread of
        the instance waits for the datagram; the connection test, when due, runs on a worker.
        onEnded is called once all of it has ended (at once when nothing could start). False, and
        nothing started, when the link has no such receive. */
    bool startReceive (Workers& workers, std::function<void()> onEnded);

    /** Parses one state message into the unit's rows and moves the needle. */
    void parseDeviceState (std::string_view message);

    /** The same for a message whose receive or request took this ticket when it started. */
    void parseDeviceState (std::string_view message, UnitRows::Ticket ticket);

    /** A new unit, or the unit connected again: the rows received so far no longer count, and its
        silence counts from now, with no notice standing. */
    void beginWithUnit();

    UnitRows& getUnitRows() noexcept { return unitRows; }
    StateMessage::Rows getDeviceRows() const { return unitRows.get(); }
    const MeterAngleTable& getMeterAngleTable() const noexcept { return meterAngleTable; }

private:
    /** Parses a received text, or counts it missing; true when a connection test is due. */
    bool takeReceived (std::string_view text, UnitRows::Ticket ticket);
    void testConnection (std::stop_token stop);
    void reportConnectionLost();
    void endSilence();
    void tellSilence();

    GlobalData& globalData;
    UnitConnection& connection;
    const std::atomic<bool>& editorOpen;

    UnitRows unitRows;
    std::mutex receiveMutex; // one state receive at a time, whichever thread asks
    std::atomic<int> emptyReceiveCount { 0 };
    std::mutex silenceMutex; // the watch, and the notice it decides on, change together
    StateSilenceWatch silenceWatch;
    MeterAngleTable meterAngleTable;
    std::mutex needleMutex; // receives and "/info" replies move the needle from different workers
    NeedleSmoother needleSmoother;

    StateReceiver (const StateReceiver&) = delete;
    StateReceiver& operator= (const StateReceiver&) = delete;
};
