#include "StateReceiver.h"

StateReceiver::StateReceiver (GlobalData& globalDataToUse, UnitConnection& connectionToUse, const std::atomic<bool>& editorIsOpen)
    : globalData (globalDataToUse)
    , connection (connectionToUse)
    , editorOpen (editorIsOpen)
{
}

void StateReceiver::parseDeviceState (std::string_view message)
{
    parseDeviceState (message, unitRows.ticket());
}

void StateReceiver::parseDeviceState (std::string_view message, UnitRows::Ticket ticket)
{
    const auto state = parseStateMessage (message);
    unitRows.store (state.rows, ticket);

    const std::scoped_lock lock (needleMutex);
    globalData.needleValue = needleSmoother.next (meterAngleTable[state.meter]);
}

void StateReceiver::receiveDeviceState (std::stop_token stop)
{
    bool testDue = false;
    {
        // The receives of a wait for the rows and of the receive thread take turns.
        const std::scoped_lock lock (receiveMutex);
        const auto ticket = unitRows.ticket(); // a datagram on its way before an upload does not count
        const auto text = connection.link().receiveState (stop);

        if (stop.stop_requested() || globalData.pleaseExit)
            return;

        testDue = takeReceived (text, ticket);
    }

    if (testDue)
        testConnection (stop);
}

bool StateReceiver::startReceive (Workers& workers, std::function<void()> onEnded)
{
    const auto ticket = unitRows.ticket();
    return connection.link().receiveStateLater ([this, &workers, ticket, onEnded = std::move (onEnded)] (std::string text)
                                                {
        // On the link's thread, which receives for every instance: the test goes to a worker.
        if (globalData.pleaseExit || ! takeReceived (text, ticket))
        {
            onEnded();
            return;
        }

        if (! workers.start ([this, onEnded] (std::stop_token stop)
                             {
                                 testConnection (stop);
                                 onEnded(); }))
            onEnded(); });
}

bool StateReceiver::takeReceived (std::string_view text, UnitRows::Ticket ticket)
{
    if (! text.empty())
    {
        parseDeviceState (text, ticket);
        return false;
    }

    if (++emptyReceiveCount > missingReceivesBeforeTest)
    {
        emptyReceiveCount = 0;
        return true;
    }
    return false;
}

void StateReceiver::testConnection (std::stop_token stop)
{
    if (! connection.link().isReachable (stop) && ! stop.stop_requested() && ! globalData.pleaseExit)
        reportConnectionLost();
}

void StateReceiver::reportConnectionLost()
{
    // Never the editor itself: it may be gone. The page goes into GlobalData, the editor follows.
    if (editorOpen && globalData.guiState == GuiPage::main)
    {
        globalData.guiState = GuiPage::notFound;
        globalData.pageChangeRequest.raise();
    }

    globalData.repaintRequest.raise();
    globalData.deviceConnected = false;
}
