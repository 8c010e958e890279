#include "StateReceiver.h"

#include "Globale module/Load&Safe/WriteLog.h"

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
        endSilence();
        return false;
    }

    // A silence long enough to tell is tested at once, not at the next count.
    const bool silenceLongEnough = [this]
    {
        const std::scoped_lock lock (silenceMutex);
        return silenceWatch.testDue (StateSilenceWatch::Clock::now());
    }();

    if (++emptyReceiveCount > missingReceivesBeforeTest || silenceLongEnough)
    {
        emptyReceiveCount = 0;
        return true;
    }
    return false;
}

void StateReceiver::testConnection (std::stop_token stop)
{
    const bool reachable = connection.link().isReachable (stop);
    if (stop.stop_requested() || globalData.pleaseExit)
        return;

    if (reachable)
        tellSilence();
    else
        reportConnectionLost();
}

void StateReceiver::beginWithUnit()
{
    unitRows.invalidate();

    const std::scoped_lock lock (silenceMutex);
    silenceWatch.restart (StateSilenceWatch::Clock::now());
    if (globalData.stateSilence.exchange (StateSilence::none) != StateSilence::none)
        globalData.repaintRequest.raise();
}

void StateReceiver::tellSilence()
{
    // The link is asked first: it takes locks of its own.
    auto cause = connection.link().stateSilence();
    if (cause == StateSilence::none)
        cause = StateSilence::nothingArrives;
    const auto port = connection.link().statePort();

    const std::scoped_lock lock (silenceMutex);
    const bool first = silenceWatch.unitAnswers (StateSilenceWatch::Clock::now());
    if (! silenceWatch.isTold())
        return;

    // Written before the notice shows: whoever sees the notice finds its line in the log.
    if (first)
        LUMORA_LOG (101, "The state of the unit " + juce::String (globalData.deviceIp.get()) + " does not reach this plug-in: " + describeStateSilence (cause, port), globalData.productDesign->productName);

    // While told, a later test brings the cause up to date: the port's holder may have changed.
    globalData.stateSilencePort = port;
    if (globalData.stateSilence.exchange (cause) != cause)
        globalData.repaintRequest.raise();
}

void StateReceiver::endSilence()
{
    const std::scoped_lock lock (silenceMutex);
    if (! silenceWatch.heard (StateSilenceWatch::Clock::now()))
        return;

    LUMORA_LOG (35, "The state of the unit " + juce::String (globalData.deviceIp.get()) + " arrives again on UDP port " + juce::String (globalData.stateSilencePort.load()), globalData.productDesign->productName);
    globalData.stateSilence = StateSilence::none;
    globalData.repaintRequest.raise();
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
