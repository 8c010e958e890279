#include "UnitInfoReads.h"

#include "Globale module/Load&Safe/WriteLog.h"
#include "Globale module/TCPIP/UnitReplies.h"

UnitInfoReads::UnitInfoReads (GlobalData& globalDataToUse, const ProductDesign& productDesignToUse, Workers& workersToUse, UnitConnection& connectionToUse)
    : globalData (globalDataToUse)
    , productDesign (productDesignToUse)
    , workers (workersToUse)
    , connection (connectionToUse)
{
}

bool UnitInfoReads::devicePortKnown()
{
    if (globalData.devicePort != 0)
        return true;

    // A read that found no port still ends the wait: the step goes on with port 0, as it would
    // have after reading it at once, and a later pass reads again.
    if (const auto port = portJob.take())
    {
        globalData.devicePort = *port;
        return true;
    }

    if (! portJob.start (workers, [this] (std::stop_token)
                         { return GetDevicePort(); }))
        return true;

    return false;
}

void UnitInfoReads::startReadingUnitInfo()
{
    unitInfoJob.start (workers, [this] (std::stop_token)
                       { return UnitInfo { GetSerialFromDevice(), GetDevicePort() }; });
}

void UnitInfoReads::storeUnitInfo()
{
    if (auto info = unitInfoJob.take())
    {
        // A failed read keeps the serial number known so far rather than storing "Error".
        if (info->serial != "Error")
            globalData.SetSerial (info->serial);
        globalData.devicePort = info->port;
    }
}

std::optional<std::string> UnitInfoReads::requestPage (const std::string& page, bool wholeReplyInOneRecv)
{
    // Behind every request queued before it; the sender answers every request, also on shutdown.
    return connection.sender().request (page, wholeReplyInOneRecv, {});
}

void UnitInfoReads::logUnusableReply (UnitReadLog::Read read, const std::optional<std::string>& reply, int line)
{
    // The texts of the device search for the same failures, closed by the reachability test.
    const auto reachable = connection.link().isReachable ({}) ? 1 : 0;
    for (const auto& text : UnitReadLog::failureLines (read, ! reply.has_value(), reply.value_or (std::string()), reachable))
        WriteLog (101, text, __FILE__, line, productDesign.productName);
}

int UnitInfoReads::GetDevicePort()
{
    const auto reply = requestPage ("/info", false);

    // A failed request gives no port: never one read from an older reply of another request.
    if (! UnitReadLog::isUsable (UnitReadLog::Read::port, ! reply.has_value(), reply.value_or (std::string())))
    {
        logUnusableReply (UnitReadLog::Read::port, reply, __LINE__);
        return 0;
    }

    const auto port = UnitReplies::readInfoPort (*reply);
    if (! port.keyFound)
        WriteLog (99999, "ACHTUNG PORT NICHT GEFUNDEN", __FILE__, __LINE__, "Pellido");

    return port.port;
}

std::string UnitInfoReads::GetSerialFromDevice()
{
    const auto reply = requestPage ("/dinfo", true);

    if (! UnitReadLog::isUsable (UnitReadLog::Read::serial, ! reply.has_value(), reply.value_or (std::string())))
    {
        logUnusableReply (UnitReadLog::Read::serial, reply, __LINE__);
        return "Error";
    }

    const auto serial = UnitReplies::readSerialNumber (*reply);
    return serial.has_value() ? std::string (*serial) : std::string ("Error");
}
