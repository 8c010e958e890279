#pragma once

#include "InstanceServices.h"
#include "KnobSync.h"
#include "PanelControls.h"
#include "PendingJob.h"
#include "StateReceiver.h"
#include "UnitInfoReads.h"

#include "Source/unit/UnitConnection.h"
#include "Source/unit/UnitRows.h"

#include <atomic>
#include <stop_token>

/** The tick's exchange with a connected unit, in the order it must happen: a restored host state
    goes up first; then the first pull of the unit's values, or afterwards the two-way knob
    synchronisation followed by the next receive thread; and the master's periodic re-discovery
    starts. Nothing here waits for the unit: the rows are waited for on a worker, and a later pass
    goes on with them. */
class UnitExchange
{
public:
    UnitExchange (InstanceServices& services,
                  UnitConnection& connection,
                  PanelControls& panel,
                  StateReceiver& receiver,
                  UnitInfoReads& unitInfo,
                  KnobSync& knobSync,
                  const std::atomic<bool>& statePending);

    /** Rows from before a lost connection may describe another unit by the time it is back: they
        no longer count when the unit comes back. Called on every pass. */
    void followConnection (bool connected);

    /** One pass of the exchange with a connected unit. */
    void exchangeWithUnit();

    /** Forgets a wait for rows on its way: it would bring the previous unit's. */
    void abandonRowsWait() { rowsJob.abandon(); }

    bool isSyncThreadRunning() const noexcept { return syncThreadRunning; }
    bool isWaitingForRows() const { return rowsJob.isRunning(); }
    bool hasRowsToTake() const { return rowsJob.hasResult(); }

private:
    static constexpr int rowWaitAttempts = 11;
    static constexpr int rowWaitSleepMs = 100;

    /** How a wait for the unit's rows stands for the step that asked. */
    enum class RowsWait
    {
        waiting, // a worker still waits; the step goes on in a later pass
        arrived, // current rows are there (or "/info" answered): the step goes on
        failed // "/info" gave nothing: the step is skipped, a later pass tries again
    };
    struct RowsWaitResult
    {
        RowsWait outcome;
        UnitRows::Ticket ticket;
    };

    RowsWait awaitDeviceRows (bool receiveFirst);
    RowsWaitResult waitForDeviceRows (bool receiveFirst, std::stop_token stop);
    void startReceiveThread();

    InstanceServices& services;
    GlobalData& globalData;
    Workers& workers;
    UnitConnection& connection;
    PanelControls& panel;
    StateReceiver& receiver;
    UnitInfoReads& unitInfo;
    KnobSync& knobSync;
    const std::atomic<bool>& statePending;

    PendingJob<RowsWaitResult> rowsJob;
    std::atomic<bool> syncThreadRunning { false }; // a receive thread or a synchronisation pass runs
    bool wasConnected = false; // message thread only

    UnitExchange (const UnitExchange&) = delete;
    UnitExchange& operator= (const UnitExchange&) = delete;
};
