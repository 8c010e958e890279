/*
 * Runs one unit search. CheckAndLoad first tries the address loaded from the settings files
 * through LoadAndCheck, then falls back to a discovery broadcast in findDevice; both paths judge
 * each candidate with CheckConnection followed by CheckRightDevice. A success writes the unit's
 * address, serial number and port into GlobalData and raises the connected flags, while an unclear
 * outcome raises one of GlobalData's dialog requests instead. The searchBusy flag is shared with
 * StartSearch, which raises it before the worker starts and clears it when CheckAndLoad returns.
 */
#include "DeviceFinder.h"

#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesignBase.h"
#include "Globale module/Helpers/Workers.h"
#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/Load&Safe/StringConversions.h"
#include "Globale module/Load&Safe/WriteLog.h"
#include "Globale module/TCPIP/TCP & IP.h"
#include "Globale module/TCPIP/UnitReplies.h"

namespace
{
juce::String number (int value)
{
    return juce::String (IntToString (value));
}
}

DeviceFinder::DeviceFinder (const ProductDesignBase* design, TCPIP* client, Broadcast* discovery, GlobalData* data, std::stop_token token)
    : productDesign (design)
    , tcpip (client)
    , broadcast (discovery)
    , globalData (data)
    , stop (std::move (token))
{
}

// Every log line is tagged with the product's name as its source.
void DeviceFinder::log (int code, const juce::String& message, int line) const
{
    WriteLog (code, message, __FILE__, line, productDesign->productName);
}

bool DeviceFinder::stopping() const
{
    // Either the worker's stop token or the instance's exit flag ends the loops and retries.
    return stop.stop_requested() || globalData->pleaseExit;
}

int DeviceFinder::CheckAndLoad()
{
    // Also raised when CheckAndLoad is called directly rather than through StartSearch.
    globalData->searchBusy = 1;

    const auto stored = LoadAndCheck();
    log (stored, "CheckAndLoad Result", __LINE__);

    if (stored > 0)
    {
        log (35, "Device gefunden ", __LINE__);
        storeSerialAndPort();
        globalData->SetDeviceFinderDone();
    }
    else
    {
        // Once the search is stopping, a failed stored address is not followed by a discovery, and
        // the caller sees the same -1 as a plain not-found.
        if (stopping())
        {
            globalData->searchBusy = 0;
            return -1;
        }

        const auto found = findDevice();
        switch (found)
        {
            case 1:
                log (35, " Mit Broadcast Device gefunden ", __LINE__);
                storeSerialAndPort();
                globalData->SetDeviceFinderDone();
                break;

            // The 2, 10 and 12 cases end the search with 1 and leave the choice to the dialog the
            // editor opens; searchBusy stays raised here, and StartSearch's job clears it after
            // CheckAndLoad returns.
            case 2:
                globalData->presetDeviceMissingDialogRequest.raise();
                return 1;

            case 10:
                globalData->chooseDeviceDialogRequest.raise();
                return 1;

            case 12:
                globalData->usualDeviceMissingDialogRequest.raise();
                return 1;

            // Nobody answered the discovery: the finder is marked done although no unit was found,
            // and the caller sees -1.
            case -10:
                globalData->SetDeviceFinderDone();
                globalData->searchBusy = 0;
                return -1;

            // The -1 and -2 results of findDevice pass through unchanged.
            default:
                globalData->searchBusy = 0;
                return found;
        }
    }

    // Reached only after LoadAndCheck or findDevice returned 1 and the serial number and port were
    // stored.
    globalData->deviceConnected = true;
    globalData->deviceInfoRequest.raise();
    globalData->searchBusy = 0;
    return 1;
}

void DeviceFinder::storeSerialAndPort()
{
    // A failed read keeps what was known: never "Error" as a serial, never a port from another reply.
    if (const auto serial = readSerial())
        globalData->SetSerial (*serial);

    // A failed port read leaves devicePort as it was.
    if (const auto port = GetDevicePort())
        globalData->devicePort = *port;
}

int DeviceFinder::LoadAndCheck()
{
    {
        // The loader is destroyed at the end of this block, before any network request is made.
        SafeAndLoad files (globalData, productDesign);
        if (files.LoadFiles() != 1)
            return -4;
    }

    const auto address = globalData->deviceIp.get();
    // Empty means the loaded files named no address.
    if (address.empty())
        return -3;

    tcpip->SetIP (address);

    if (CheckConnection() <= 0)
        return -2;

    // The stored address is checked as index 1, so a name read from a unit with another serial
    // number lands in deviceNames slot 0.
    const auto check = CheckRightDevice (1);
    if (check == 1)
        return 1;

    // Check 2, this product with another serial number, is not logged; -1 and -2 are.
    if (check != 2)
        log (121, "Could load a ip and a device is answering but has not the right device name or serien number", __LINE__);

    return -1;
}

int DeviceFinder::findDevice()
{
    // This search's own answers: a discovery started meanwhile (the device check) cannot change them.
    const auto found = broadcast->discover (stop);
    // Clamped so the loop below never reads more answers than Broadcast keeps.
    const auto count = std::min (found.count, Broadcast::maxAnswers);

    if (count <= 0)
        return -10;

    if (count == 1)
    {
        // A single answer is taken from lastHitIp, and its address is written to GlobalData before
        // it is checked, so it stays there even when the unit proves unreachable or wrong.
        const auto address = found.lastHitIp;
        tcpip->SetIP (address);
        globalData->SetIP (address);

        if (CheckConnection() <= 0)
            return -2;

        const auto check = CheckRightDevice (1);
        if (check == 1)
            return 1;

        if (check == 2)
        {
            globalData->presetDeviceMissingDialogRequest.raise();
            return 2;
        }

        return -1;
    }

    // The answers are read at indexes 1 to count, the numbering CheckRightDevice and
    // SetFoundSerial use; unreachable units are skipped, and a stop ends the loop early.
    for (int i = 1; i <= count && ! stopping(); ++i)
    {
        tcpip->SetIP (found.ips[static_cast<size_t> (i)]);

        if (CheckConnection() <= 0)
            continue;

        const auto check = CheckRightDevice (i);
        if (check == 1)
        {
            // The first right unit wins; later answers are not checked.
            globalData->SetIP (tcpip->GetIP());
            return 1;
        }

        if (check == 2)
            globalData->SetFoundSerial (i, found.names[static_cast<size_t> (i)].toStdString());
    }

    // With no serial number stored, any unit naming the product is accepted, so 10 means none of
    // them did; 12 means units answered but none carried the stored serial number. A stop during
    // the loop also ends here.
    return globalData->deviceSerial.get().empty() ? 10 : 12;
}

int DeviceFinder::CheckRightDevice (int index)
{
    const auto answer = tcpip->FetchSite ("/dinfo", true, stop);
    if (answer.result < 0)
        return -2;

    const auto& reply = answer.reply;
    const auto length = static_cast<int> (reply.size());
    const bool errorPage = UnitReplies::isErrorPage (reply);
    const bool tooShort = reply.size() < UnitReplies::completeDinfoSize;

    if (errorPage || tooShort)
    {
        // The connection test only adds its result to the log line; the answer is -1 either way,
        // and a reply that is both an error page and short gets both lines.
        const auto connection = tcpip->CheckConnection (stop);
        if (errorPage)
            log (101, "Error in CheckRightDevice, find 404", __LINE__);
        if (tooShort)
            log (101, "Error in CheckRightDevice, length is " + number (length) + " returned = " + UnitReadLog::asLogText (reply) + " " + number (connection), __LINE__);
        return -1;
    }

    const auto& productCaps = productDesign->productNameCaps;
    const bool namesProduct = reply.find (productCaps) != std::string::npos;
    const auto serial = globalData->deviceSerial.get();

    // Without a stored serial number the product name alone decides, so the first unit of this
    // product that is checked is adopted.
    if (serial.empty())
        return namesProduct ? 1 : -1;

    if (! namesProduct)
        return -1;

    // The serial number may appear anywhere in the reply, as a plain substring.
    if (reply.find (serial) != std::string::npos)
        return 1;

    // deviceNames is counted from 0 while index is counted from 1.
    globalData->deviceNames.set (index - 1, GetDName (reply));
    return 2;
}

int DeviceFinder::CheckConnection()
{
    // Example: a unit that answers only on the third try still gives 1; a stop before a try
    // returns -1 at once.
    for (int attempt = 0; attempt < 3 && ! stopping(); ++attempt)
        if (tcpip->CheckConnection (stop) > 0)
            return 1;

    return -1;
}

void DeviceFinder::logUnusableReply (UnitReadLog::Read read, bool requestFailed, std::string_view reply, int line) const
{
    // One connection test serves every line, and each line carries its result.
    const auto connection = tcpip->CheckConnection (stop);
    for (const auto& text : UnitReadLog::failureLines (read, requestFailed, reply, connection))
        log (101, text, line);
}

std::optional<int> DeviceFinder::GetDevicePort()
{
    const auto answer = tcpip->FetchSite ("/info", false, stop);
    const auto& reply = answer.reply;
    const bool failed = answer.result < 0;

    // An unusable reply is logged but, unless the request failed, is still handed to readInfoPort.
    if (! UnitReadLog::isUsable (UnitReadLog::Read::port, failed, reply))
        logUnusableReply (UnitReadLog::Read::port, failed, reply, __LINE__);

    if (failed)
        return std::nullopt;

    const auto port = UnitReplies::readInfoPort (reply);
    // A missing key is only logged; the reader's port is returned as it stands.
    if (! port.keyFound)
        WriteLog (99999, "ACHTUNG PORT NICHT GEFUNDEN", __FILE__, __LINE__, "Pellido");

    return port.port;
}

std::optional<std::string> DeviceFinder::readSerial()
{
    const auto answer = tcpip->FetchSite ("/dinfo", true, stop);
    const auto& reply = answer.reply;
    const bool failed = answer.result < 0;

    if (! UnitReadLog::isUsable (UnitReadLog::Read::serial, failed, reply))
    {
        logUnusableReply (UnitReadLog::Read::serial, failed, reply, __LINE__);
        return std::nullopt;
    }

    const auto serial = UnitReplies::readSerialNumber (reply);
    if (! serial.has_value())
        return std::nullopt;

    // Copied into a string the caller owns, since reply belongs to answer, which ends with this
    // call.
    return std::string (*serial);
}

std::string DeviceFinder::GetSerialFromDevice()
{
    // Any failed read gives "Error".
    return readSerial().value_or ("Error");
}

std::string DeviceFinder::GetDName (std::string reply)
{
    // Checked before and after reading, so a shutting-down instance gets "Exit", which
    // CheckRightDevice then stores as the unit's name.
    if (globalData->pleaseExit)
    {
        WriteLog (0, "DeviceFinderForceQuit2", __FILE__, __LINE__, "Pellido");
        return "Exit";
    }

    // The reader takes up to 30 characters after the key and cuts them before the first quote.
    const auto name = std::string (UnitReplies::readDeviceName (reply).value_or (std::string_view()));

    if (globalData->pleaseExit)
    {
        WriteLog (0, "DeviceFinderForceQuit3", __FILE__, __LINE__, "Pellido");
        return "Exit";
    }

    return name;
}

bool DeviceFinder::StartSearch (Workers& workers, const ProductDesignBase* productDesign, TCPIP* tcpip, Broadcast* broadcast, GlobalData* globalData, FailedSearch failed)
{
    // Busy before the thread exists, so a destructor that comes first waits for it.
    globalData->searchBusy = 1;

    // The job captures the pointers and failed by value; the finder is built and destroyed inside
    // the worker and gets that worker's stop token.
    const bool started = workers.start ([=] (std::stop_token stopToken)
                                        {
                                            const auto result = DeviceFinder (productDesign, tcpip, broadcast, globalData, stopToken).CheckAndLoad();
                                            // Only negative results end the search here; 1 covers
                                            // both a found unit and a raised dialog request.
                                            if (result < 0 && failed == FailedSearch::ends)
                                                globalData->SetDeviceFinderDone();
                                            globalData->searchBusy = 0; });
    // Without a thread no job would clear the flag, so it is cleared here.
    if (! started)
        globalData->searchBusy = 0;

    return started;
}
