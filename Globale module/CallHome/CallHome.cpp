/*
 * Decides at most once a day whether to ask the update server for a newer version, and offers the
 * download. IsCheckDue reads a "day:::year" record from a settings file below the local
 * application-data folder, holding a process-wide mutex. It compares that record with today and
 * writes today's date before any request is made. calling then fetches the reply with a GET from
 * buildUrl; when the reply names an update with a safe path, it queues a question box on the
 * message thread. ManualCheck runs a POST on a worker with a copy of this object and shows the
 * answer on the message thread, keeping the accepted path in the shared downloadPath until the
 * user answers.
 */
#include "CallHome.h"

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesignBase.h"
#include "Globale module/Helpers/WebBrowser.h"
#include "Globale module/Helpers/Workers.h"
#include "Globale module/Load&Safe/FolderLevels.h"
#include "Globale module/Load&Safe/SettingsFileRead.h"
#include "Globale module/Load&Safe/StringConversions.h"
#include "Globale module/Load&Safe/WriteLog.h"
#include "platform/Folders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

namespace
{
// The folder of "UpdateSettings.ini" below the maker's folder.
constexpr const char* deviceFolderName = "Brindaxel";
constexpr const char* updateSettingsName = "UpdateSettings.ini";

// code goes to the log, and result is what the folder search returns to its caller.
struct LevelFailure
{
    int code;
    int result;
};

struct LevelFailures
{
    LevelFailure noRights, cannotCreate;
    const char* noRightsMessage;
    const char* cannotCreateMessage;
};

constexpr const char* companyNoRights = "No access rights for creating the company folder in the AppData folder";
constexpr const char* companyCannotCreate = "Error on create the company folder in AppData folder";
constexpr const char* deviceNoRights = "No access rights for creating the device folder in the AppData folder";
constexpr const char* deviceCannotCreate = "Error on create the device folder in AppData folder";

// Reading and writing log different codes for the same failure: a device folder without rights
// logs 102 when reading and 112 when writing, and both return -2.
constexpr LevelFailures makerLevelRead { { 101, -1 }, { 103, -3 }, companyNoRights, companyCannotCreate };
constexpr LevelFailures deviceLevelRead { { 102, -2 }, { 104, -4 }, deviceNoRights, deviceCannotCreate };
constexpr LevelFailures makerLevelWrite { { 111, -1 }, { 114, -4 }, companyNoRights, companyCannotCreate };
constexpr LevelFailures deviceLevelWrite { { 112, -2 }, { 115, -5 }, deviceNoRights, deviceCannotCreate };

// Instances that open their windows at the same moment read and write the date one after the other.
std::mutex dueDateMutex;

// The unreserved characters of RFC 3986, which stay unescaped in the URL path.
bool isUnreserved (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}
}

#if JUCE_WINDOWS
const char* const CallHome::platformWord = "Windows";
#elif JUCE_MAC
const char* const CallHome::platformWord = "Mac";
#else
const char* const CallHome::platformWord = "Linux";
#endif

// Without GlobalData, hasInstance is false and the serial stays empty, so calling returns at once.
CallHome::CallHome (GlobalData* globalData, const ProductDesignBase* productDesign)
    : hasInstance (globalData != nullptr)
    , owner (InstanceWindows::idOf (globalData))
{
    if (globalData != nullptr)
        serial = globalData->deviceSerial.get();

    if (productDesign != nullptr)
    {
        versionText = productDesign->versionText;
        productName = productDesign->productName;
        makerName = productDesign->makerName;
        updateHost = productDesign->updateHost;
    }
}

//==============================================================================
std::string CallHome::serialPiece (const std::string& serial)
{
    // The piece skips three characters and keeps at most twenty: "SN-ABC 1" gives "ABC 1", which
    // is escaped to "ABC%201".
    constexpr std::size_t firstCharacter = 3;
    constexpr std::size_t longest = 20;

    // A serial of three characters or fewer gives an empty piece, which leaves an empty segment in
    // the URL.
    if (serial.size() <= firstCharacter)
        return {};

    // The serial number comes from the unit's answer: it may hold anything.
    std::string piece;
    for (const auto c : serial.substr (firstCharacter, longest))
    {
        if (isUnreserved (c))
        {
            piece += c;
            continue;
        }

        constexpr const char* hex = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char> (c);
        piece += '%';
        // Escapes the high nibble and then the low one: a space, 0x20, becomes "%20".
        piece += hex[byte >> 4];
        piece += hex[byte & 15];
    }
    return piece;
}

std::string CallHome::buildUrl() const
{
    // For example, the host followed by "/Plugin/Windows/ABC%201/" and the version text.
    return updateHost + "/Plugin/" + platformWord + "/" + serialPiece (serial) + "/" + versionText;
}

//==============================================================================
CallHome::FolderSearch CallHome::findUpdateFolder (bool forWriting) const
{
    // With no application-data folder the result is 1 but there is no folder, so LoadFile returns
    // 1 without reading anything and storedDay and storedYear keep their earlier values.
    const auto appData = platform::localAppDataFolder();
    if (! appData.has_value())
        return { std::nullopt, 1 };

    const auto makerFolder = appData->getChildFile (juce::String (makerName));
    const auto deviceFolder = makerFolder.getChildFile (deviceFolderName);

    // Creates the maker folder and then the device folder as needed; a failure tells its level (0
    // for the maker, 1 for the device) and whether rights were missing.
    const auto failed = ensureFolderLevels ({ makerFolder, deviceFolder });
    if (! failed.has_value())
        return { deviceFolder, 1 };

    const LevelFailures levels[] {
        forWriting ? makerLevelWrite : makerLevelRead,
        forWriting ? deviceLevelWrite : deviceLevelRead,
    };
    // For example, failing to create the maker folder while writing logs 114 and returns -4.
    const auto& level = levels[failed->level];
    const auto& failure = failed->noRights ? level.noRights : level.cannotCreate;
    WriteLog (failure.code, failed->noRights ? level.noRightsMessage : level.cannotCreateMessage, __FILE__, __LINE__, productName);
    return { std::nullopt, failure.result };
}

juce::File CallHome::updateSettingsFile (const juce::File& folder) const
{
    return folder.getChildFile (updateSettingsName);
}

int CallHome::LoadFile()
{
    const auto search = findUpdateFolder (false);
    if (! search.folder.has_value())
        return search.result;

    const auto file = updateSettingsFile (*search.folder);
    // A directory in the file's place returns 0, and IsDueOn treats every result other than 1 as
    // due.
    if (file.isDirectory())
        return 0;
    if (! file.existsAsFile())
        return -10;

    // A FIFO or device in its place counts as missing: the check is due, and its date replaces it.
    const auto read = readSettingsFile (file);
    if (! read.has_value())
        return -10;

    const auto& text = *read;
    // An empty file returns -5; a file without a colon returns -10.
    if (text.empty())
        return -5;

    const auto colon = text.find (':');
    if (colon == std::string::npos)
        return -10;

    // "73:::125": the day before the first colon, the year three characters after it.
    const auto yearStart = colon + 3;
    storedDay = StringToInt (std::string_view (text).substr (0, colon));
    // Text that ends before the year gives year 0, so any later year beats it.
    storedYear = yearStart < text.size() ? StringToInt (std::string_view (text).substr (yearStart)) : 0;
    return 1;
}

int CallHome::SafeFile (const std::string& text)
{
    const auto search = findUpdateFolder (true);
    if (! search.folder.has_value())
        return search.result;

    updateSettingsFile (*search.folder).replaceWithText (juce::String (text));
    return 1;
}

bool CallHome::IsDueOn (int day, int year, int loadResult, int lastDay, int lastYear) noexcept
{
    // With the record at day 73 of year 125: day 74 of year 125 is due, day 73 is not, and day 1
    // of year 126 is due because of the year.
    if (loadResult != 1)
        return true;
    if (year > lastYear)
        return true;
    return day > lastDay;
}

bool CallHome::IsCheckDue()
{
    return IsCheckDue (juce::Time::getCurrentTime());
}

bool CallHome::IsCheckDue (juce::Time now)
{
    today = now.getDayOfYear();
    // getYear() gives the full year, and subtracting 1900 matches the year field the record
    // stores.
    currentYear = now.getYear() - 1900;

    // The lock covers both the read and the write, so two instances opening at once cannot both
    // find the check due.
    const std::scoped_lock lock (dueDateMutex);
    const auto loadResult = LoadFile(); // fills storedDay and storedYear
    if (! IsDueOn (today, currentYear, loadResult, storedDay, storedYear))
        return false;

    // Recorded before the request: a check that fails later still counts for the day.
    SafeFile (IntToString (today) + ":::" + IntToString (currentYear));
    return true;
}

//==============================================================================
std::optional<UpdateReply> CallHome::fetchReply (bool usePost, std::stop_token stop) const
{
    juce::WebInputStream stream (juce::URL (juce::String (buildUrl())), usePost);
    stream.withConnectionTimeout (requestTimeoutMs);
    stream.withNumRedirectsToFollow (redirectsToFollow);

    // A stop request cancels the connection, so a check never holds up the instance's end.
    const std::stop_callback cancelOnStop (stop, [&stream]
                                           { stream.cancel(); });

    if (stop.stop_requested() || ! stream.connect (nullptr) || stream.isError())
        return std::nullopt;

    // A server (or one it redirects to) that streams without end must not fill the host's memory:
    // one byte more than the longest reply is enough to know that the reply is unusable.
    std::string body;
    char buffer[4096];
    // Reading stops once the body is longer than longestReply; the last read may add up to 4096
    // bytes past it.
    while (body.size() <= static_cast<std::size_t> (longestReply))
    {
        const auto got = stream.read (buffer, static_cast<int> (sizeof (buffer)));
        if (got <= 0)
            break;
        body.append (buffer, static_cast<std::size_t> (got));
    }

    // A stop that comes while reading also throws the body away.
    if (stop.stop_requested())
        return std::nullopt;

    if (body.size() > static_cast<std::size_t> (longestReply))
        return UpdateReply { UpdateReply::Kind::unreadable, {} };

    return UpdateReply::parse (body);
}

void CallHome::calling (std::stop_token stop)
{
    // Without an instance nothing is checked, and the date is not recorded either.
    if (! hasInstance)
        return;

    try
    {
        if (! IsCheckDue())
            return;

        // Without a unit's serial number the day still counts as done.
        if (serial.empty())
            return;

        const auto reply = fetchReply (false, stop);
        // A failed request, a reply without an update, or an unsafe path all end the check without
        // a word.
        if (! reply.has_value() || reply->kind != UpdateReply::Kind::update || ! UpdateReply::isSafeDownloadPath (reply->downloadPath))
            return;

        askAboutUpdate (owner, updateHost + reply->downloadPath);
    }
    catch (...)
    {
        // The automatic check ends quietly, whatever happened.
    }
}

void CallHome::askAboutUpdate (InstanceWindows::InstanceId owner, const std::string& downloadPage)
{
    const auto question = juce::MessageBoxOptions()
                              .withIconType (juce::MessageBoxIconType::QuestionIcon)
                              .withTitle ("Plug-in update available")
                              .withMessage ("Do you want to download the latest version of the plug-in?")
                              .withButton ("OK")
                              .withButton ("Cancel");

    // The box is shown on the message thread through callAsync; a result of 1 is the first button,
    // "OK", which opens the download page.
    juce::MessageManager::callAsync ([owner, question, downloadPage]
                                     { InstanceWindows::showMessageBox (owner, question, [downloadPage] (int result)
                                                                        {
                                                                            if (result == 1)
                                                                                WebBrowser::open (juce::URL (juce::String (downloadPage)));

                                                                            WriteLog (0, "Delete Choose Device and v3", __FILE__, __LINE__, "Pellido");
                                                                            WriteLog (0, "Delete Choose Device and v3 done", __FILE__, __LINE__, "Pellido"); }); });
}

//==============================================================================
int CallHome::ManualCheck (Workers& workers)
{
    // The request runs on a worker: the message thread never waits for the network.
    workers.start ([check = *this] (std::stop_token stop)
                   { check.runManualCheck (stop); });
    // Returns 1 at once; the outcome reaches the user only through a message box.
    return 1;
}

void CallHome::runManualCheck (std::stop_token stop) const
{
    try
    {
        const auto reply = fetchReply (true, stop);
        if (! reply.has_value())
            return;

        // owner, the reply and the host are captured by value, since the worker's copy may be gone
        // by the time the message thread runs this.
        juce::MessageManager::callAsync ([owner = owner, parsed = *reply, host = updateHost]
                                         { showManualAnswer (owner, parsed, host); });
    }
    catch (...)
    {
        // A failed request shows nothing, as when no connection comes about.
    }
}

void CallHome::showManualAnswer (InstanceWindows::InstanceId owner, const UpdateReply& reply, const std::string& updateHost)
{
    const auto information = juce::MessageBoxOptions().withIconType (juce::MessageBoxIconType::InfoIcon).withButton ("OK");

    // Only a "no update" reply, or an update with a safe path, counts as an answer; anything else
    // shows the server as unavailable.
    const bool readable = reply.kind == UpdateReply::Kind::noUpdate
                          || (reply.kind == UpdateReply::Kind::update && UpdateReply::isSafeDownloadPath (reply.downloadPath));

    if (! readable)
    {
        InstanceWindows::showMessageBox (owner, information.withTitle ("Server is unavailable").withMessage ("Please check your internet connection"), {});
        return;
    }

    // Stored before asking, because OnDownloadAnswer reads the path only once the user has
    // answered.
    downloadPath.set (reply.downloadPath);

    if (reply.kind == UpdateReply::Kind::noUpdate)
    {
        InstanceWindows::showMessageBox (owner, information.withTitle ("Perfect").withMessage ("you are on the latest version"), {});
        return;
    }

    const auto question = juce::MessageBoxOptions()
                              .withIconType (juce::MessageBoxIconType::NoIcon)
                              .withTitle ("Plug-In update available")
                              .withMessage ("Do you want to download the latest version of the Plug-In?")
                              .withButton ("Download")
                              .withButton ("Cancel");

    // Only the host is captured; the path is read again from downloadPath when the answer comes.
    InstanceWindows::showMessageBox (owner, question, [updateHost] (int result)
                                     { OnDownloadAnswer (result, updateHost); });
}

void CallHome::OnDownloadAnswer (int result, const std::string& updateHost)
{
    // 1 is the "Download" button; "Cancel" or closing the box does nothing.
    if (result != 1)
        return;

    // Another manual check may have replaced the path meanwhile: it is checked where it is used.
    const auto path = downloadPath.get();
    if (UpdateReply::isSafeDownloadPath (path))
        WebBrowser::open (juce::URL (juce::String (updateHost + path)));
}
