#include "UnitExchange.h"

#include "Globale module/Helpers/StopAwareWait.h"

#include <memory>

UnitExchange::UnitExchange (InstanceServices& servicesToUse,
                            UnitConnection& connectionToUse,
                            PanelControls& panelToUse,
                            StateReceiver& receiverToUse,
                            UnitInfoReads& unitInfoToUse,
                            KnobSync& knobSyncToUse,
                            const std::atomic<bool>& statePendingFlag)
    : services (servicesToUse)
    , globalData (*servicesToUse.getGlobalData())
    , workers (servicesToUse.getWorkers())
    , connection (connectionToUse)
    , panel (panelToUse)
    , receiver (receiverToUse)
    , unitInfo (unitInfoToUse)
    , knobSync (knobSyncToUse)
    , statePending (statePendingFlag)
{
}

void UnitExchange::followConnection (bool connected)
{
    if (connected && ! wasConnected)
        receiver.beginWithUnit();
    wasConnected = connected;
}

void UnitExchange::exchangeWithUnit()
{
    // A restored host state goes to the unit before anything comes back from it.
    if (statePending && ! globalData.deactivated)
    {
        const auto rows = awaitDeviceRows (true);
        if (rows != RowsWait::waiting)
        {
            if (rows == RowsWait::arrived)
            {
                knobSync.copyKnobValues();
                knobSync.uploadAllKnobs();
            }
            services.startDeviceChecker();
        }
    }

    if (knobSync.isDeviceReady())
    {
        if (! syncThreadRunning && panel.areKnobsCreated() && ! statePending && unitInfo.devicePortKnown())
        {
            const auto rows = awaitDeviceRows (false);
            if (rows != RowsWait::waiting)
            {
                syncThreadRunning = true;
                knobSync.copyKnobValues();
                if (rows == RowsWait::arrived)
                    knobSync.syncKnobsWithDevice();
                startReceiveThread();
            }
        }
    }
    else if (globalData.deactivated)
    {
        if (globalData.isMaster && ! globalData.deviceCheckerStarted)
        {
            services.startDeviceChecker();
            knobSync.setDeviceReady (true);
        }
    }
    else
    {
        if (! statePending && unitInfo.devicePortKnown() && awaitDeviceRows (true) == RowsWait::arrived)
            knobSync.pullDeviceState();

        services.startDeviceChecker();
    }

    // A slave that took the master role over while connected keeps the unit list current too.
    if (knobSync.isDeviceReady())
        services.startDeviceChecker();
}

UnitExchange::RowsWait UnitExchange::awaitDeviceRows (bool receiveFirst)
{
    auto& unitRows = receiver.getUnitRows();

    if (auto wait = rowsJob.take())
    {
        if (wait->outcome == RowsWait::failed)
            return RowsWait::failed;

        // An upload or a change of unit came after these rows: wait for newer ones.
        if (unitRows.isCurrent (wait->ticket))
            return RowsWait::arrived;
    }
    else if (rowsJob.isRunning())
        return RowsWait::waiting;

    if (! receiveFirst && unitRows.areCurrent())
        return RowsWait::arrived;

    if (! rowsJob.start (workers, [this, receiveFirst] (std::stop_token stop)
                         { return waitForDeviceRows (receiveFirst, stop); }))
        return RowsWait::failed;

    return RowsWait::waiting;
}

UnitExchange::RowsWaitResult UnitExchange::waitForDeviceRows (bool receiveFirst, std::stop_token stop)
{
    auto& unitRows = receiver.getUnitRows();

    if (receiveFirst)
        receiver.receiveDeviceState (stop);

    for (int attempt = 0; attempt < rowWaitAttempts; ++attempt)
    {
        if (unitRows.areCurrent())
            return { RowsWait::arrived, unitRows.ticket() };

        receiver.receiveDeviceState (stop);
        if (! sleepUnlessStopped (stop, globalData.pleaseExit, std::chrono::milliseconds (rowWaitSleepMs)))
            return { RowsWait::failed, 0 };
    }

    // The datagrams did not come: ask the unit once for its page, whatever it then holds. The page
    // goes behind every request queued before it, so it shows the unit after them.
    const auto ticket = std::make_shared<std::atomic<UnitRows::Ticket>> (0);
    const auto reply = connection.sender().request ("/info", true, stop, [&unitRows, ticket]
                                                    { *ticket = unitRows.ticket(); });
    if (! reply.has_value() || reply->empty())
        return { RowsWait::failed, 0 };

    receiver.parseDeviceState (*reply, *ticket);
    return { RowsWait::arrived, *ticket };
}

void UnitExchange::startReceiveThread()
{
    // Where the link receives for every instance of the process, no thread of this one waits.
    if (receiver.startReceive (workers, [this]
                               { syncThreadRunning = false; }))
        return;

    const auto started = workers.startReusing ([this] (std::stop_token stop)
                                               {
                                            receiver.receiveDeviceState (stop);
                                            syncThreadRunning = false; });

    // Without a thread nobody else would clear the flag, and the synchronisation would stop.
    if (! started)
        syncThreadRunning = false;
}
