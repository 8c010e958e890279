#pragma once

#include "UnitReadLog.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

class Broadcast;
class GlobalData;
class ProductDesignBase;
class TCPIP;
class Workers;

/** Finds this instance's unit and proves that it is the right one: first the address stored in
    "IP.txt", else every unit that answers a discovery. A unit is right when its "/dinfo" page names
    the product in capitals and, once a serial number is known, carries that serial number. The
    outcome goes to GlobalData: the unit's address, serial number and state port with the flags that
    report it connected, or one of the requests that make the editor ask the user.

    A finder lives for one search on a worker thread; every request and wait in it ends early when
    the search's stop token fires or the instance is shutting down. */
class DeviceFinder
{
public:
    DeviceFinder (const ProductDesignBase* productDesign, TCPIP* tcpip, Broadcast* broadcast, GlobalData* globalData, std::stop_token stop = {});

    /** The whole search. 1 found, or a request to ask the user was raised; -1 or -2 not found
        (-1 also when nobody answered). */
    int CheckAndLoad();

    /** The stored address. 1 right unit; -1 answers but is not the right unit; -2 not reachable;
        -3 no stored address; -4 no usable "IP.txt" or a settings-folder error. */
    int LoadAndCheck();

    /** Discovery. 1 found; 2 the only answering unit is of this product with another serial number;
        10 several answered, none accepted, no serial number stored; 12 the same with one stored;
        -1 the only answering unit is not right; -2 it is not reachable; -10 nobody answered. */
    int findDevice();

    /** The unit at the client's address, index counted from 1. 1 right unit; 2 this product with
        another serial number; -1 wrong, an error page or a short reply; -2 the request failed. */
    int CheckRightDevice (int index);

    /** 1 reachable within three tries; -1 not. */
    int CheckConnection();

    /** The unit's UDP state port from "/info"; nothing when the request failed. */
    std::optional<int> GetDevicePort();

    /** The unit's serial number from "/dinfo", or "Error". */
    std::string GetSerialFromDevice();

    /** The unit's name in a "/dinfo" reply, or "Exit" while the instance is shutting down. */
    std::string GetDName (std::string reply);

    /** What a search that found no unit and asked nothing leaves behind. */
    enum class FailedSearch
    {
        staysRunning, // the instance's own search: a later search or an adopted unit ends it
        ends // a search the user started: it ends, and the window goes back to the address entry
    };

    /** Starts one search on the instance's workers: the search-busy flag is raised before the
        thread starts and cleared when it ends. False when the workers are stopping. */
    static bool StartSearch (Workers& workers, const ProductDesignBase* productDesign, TCPIP* tcpip, Broadcast* broadcast, GlobalData* globalData, FailedSearch failed = FailedSearch::staysRunning);

private:
    std::optional<std::string> readSerial();
    /** Tests whether the unit still answers and logs why a reply cannot be used. */
    void logUnusableReply (UnitReadLog::Read read, bool requestFailed, std::string_view reply, int line) const;
    void storeSerialAndPort();
    bool stopping() const;
    void log (int code, const juce::String& message, int line) const;

    const ProductDesignBase* productDesign;
    TCPIP* tcpip;
    Broadcast* broadcast;
    GlobalData* globalData;
    std::stop_token stop;

    JUCE_DECLARE_NON_COPYABLE (DeviceFinder)
};
