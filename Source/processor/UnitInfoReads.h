#pragma once

#include "PendingJob.h"

#include "Source/unit/UnitConnection.h"

#include "Globale module/DeviceFinder/UnitReadLog.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"

#include <optional>
#include <string>

/** Reads what the processor needs to know of its unit besides its state: the UDP port its state
    comes to ("/info") and its serial number ("/dinfo"). The reads wait for the unit, so the tick
    hands them to the workers and takes their answers on a later pass. */
class UnitInfoReads
{
public:
    UnitInfoReads (GlobalData& globalData, const ProductDesign& productDesign, Workers& workers, UnitConnection& connection);

    /** The unit's UDP state port, read from "/info"; 0 when it cannot be read. Waits for the unit:
        for workers only. */
    int GetDevicePort();

    /** The unit's serial number from "/dinfo", or "Error". Waits for the unit: for workers only. */
    std::string GetSerialFromDevice();

    /** True when GlobalData holds the unit's port; otherwise reads it on a worker, and a later call
        stores what it found (a read that found none counts as known: port 0). */
    bool devicePortKnown();

    /** Forgets a port read on its way: it would describe the previous unit. */
    void abandonPortRead() { portJob.abandon(); }

    /** Reads the serial number and port of a newly chosen unit on a worker. */
    void startReadingUnitInfo();

    /** Stores the serial number and port that a finished read found. */
    void storeUnitInfo();

    /** True while such a read runs. */
    bool isReadingUnitInfo() const { return unitInfoJob.isRunning(); }

    /** True while such a read runs or its answers wait to be stored: nothing is exchanged then. */
    bool isUnitInfoPending() const { return unitInfoJob.isRunning() || unitInfoJob.hasResult(); }

    bool isWaitingForUnit() const { return portJob.isRunning() || unitInfoJob.isRunning(); }
    bool hasAnswersToTake() const { return portJob.hasResult() || unitInfoJob.hasResult(); }

private:
    struct UnitInfo
    {
        std::string serial;
        int port;
    };

    std::optional<std::string> requestPage (const std::string& page, bool wholeReplyInOneRecv);
    void logUnusableReply (UnitReadLog::Read read, const std::optional<std::string>& reply, int line);

    GlobalData& globalData;
    const ProductDesign& productDesign;
    Workers& workers;
    UnitConnection& connection;

    PendingJob<int> portJob;
    PendingJob<UnitInfo> unitInfoJob;

    UnitInfoReads (const UnitInfoReads&) = delete;
    UnitInfoReads& operator= (const UnitInfoReads&) = delete;
};
