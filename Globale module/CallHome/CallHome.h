#pragma once

#include "UpdateReply.h"

#include "Globale module/GlobalData/Guarded.h"
#include "Globale module/Helpers/InstanceWindows.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <stop_token>
#include <string>

class GlobalData;
class ProductDesignBase;
class Workers;

/** Asks the maker's update server whether a newer plug-in version exists: on its own at most once
    a day when the plug-in window opens, and on request from the right-click menu.

    The constructor, called on the message thread, copies everything a check needs (the unit's
    serial number, the version text, the product and maker names, the update host and the id of
    the instance whose boxes it shows), so a check never touches the window, GlobalData or the
    product record afterwards and may outlive all of them. A CallHome is copyable, so the job
    that runs a check can own one. */
class CallHome
{
public:
    /** A connection that does not come about, or a reply that stalls, ends the request after this. */
    static constexpr int requestTimeoutMs = 30000;
    static constexpr int redirectsToFollow = 5;

    /** A reply is a few dozen bytes; one longer than this is unusable and is not read further. */
    static constexpr int longestReply = 64 * 1024;

    /** The platform named in the request's path: the one this build runs on. */
    static const char* const platformWord;

    CallHome (GlobalData* globalData, const ProductDesignBase* productDesign);

    /** The automatic check, run on a worker. When a check is due today (the date is recorded
        before the request) and a serial number is known, it sends a GET; when the reply announces
        an update it asks the user, without waiting for the answer, whether to open the download
        page. It shows nothing otherwise, never throws, and ends soon after stop is requested. */
    void calling (std::stop_token stop);

    /** The check of the right-click menu. It starts the request (a POST) on the workers and
        returns at once, always with 1; the answer comes as a message box on the message thread.
        When no connection comes about nothing is shown. */
    int ManualCheck (Workers& workers);

    /** True when the automatic check should run today; records today's date when it is. */
    bool IsCheckDue();
    bool IsCheckDue (juce::Time now);

    /** Reads "UpdateSettings.ini": 1 read (or no application-data folder), 0 the file is a folder,
        -1 to -4 folder errors, -5 the file is empty, -10 it is missing, holds no ":" or is no
        regular file of a settings file's size (readSettingsFile). */
    int LoadFile();

    /** Writes "UpdateSettings.ini": 1 written (or no application-data folder), -1, -2, -4, -5 folder errors. */
    int SafeFile (const std::string& text);

    /** The answer to the manual check's download question: 1 opens the update host's page at
        downloadPath in the browser; anything else does nothing. */
    static void OnDownloadAnswer (int result, const std::string& updateHost);

    /** The due-date rule: due when the file could not be read, in a later year, or on a later day. */
    static bool IsDueOn (int today, int currentYear, int loadResult, int storedDay, int storedYear) noexcept;

    /** The part of the serial number the request names (its fourth character on, at most 20),
        percent-encoded; empty for a serial number of three characters or fewer. */
    static std::string serialPiece (const std::string& serial);

    /** The request's address: update host, "/Plugin/", platform, "/", serial piece, "/", version. */
    std::string buildUrl() const;

    /** The download path of the last reply that a manual check took apart. */
    static inline Guarded<std::string> downloadPath;

    int today = 0; // day of the year, 0 = 1 January
    int storedDay = 0;
    int currentYear = 0; // years since 1900
    int storedYear = 0;

private:
    struct FolderSearch
    {
        std::optional<juce::File> folder; // empty: stop with result
        int result = 1;
    };

    FolderSearch findUpdateFolder (bool forWriting) const;
    juce::File updateSettingsFile (const juce::File& folder) const;
    /** The server's reply taken apart; nothing when no connection came about or stop was requested. */
    std::optional<UpdateReply> fetchReply (bool usePost, std::stop_token stop) const;
    void runManualCheck (std::stop_token stop) const;

    static void askAboutUpdate (InstanceWindows::InstanceId owner, const std::string& downloadPage);
    static void showManualAnswer (InstanceWindows::InstanceId owner, const UpdateReply& reply, const std::string& updateHost);

    bool hasInstance = false;
    InstanceWindows::InstanceId owner = 0;
    std::string serial;
    std::string versionText;
    std::string productName;
    std::string makerName;
    std::string updateHost;
};
