/*
 * Checks whether a unit's firmware is older than the required number. One "/dinfo" fetch goes
 * through TCPIP, UnitReplies reads the version text from the reply, and that text is turned into a
 * number and compared. A failed fetch, an error page or a reply under 5 characters is logged under
 * the product's name with a fresh connection check's result and gives -5. A reply with no readable
 * version gives 0.
 */
#include "UpdateDevice.h"

#include "Globale module/GlobalData/ProductDesignBase.h"
#include "Globale module/Load&Safe/StringConversions.h"
#include "Globale module/Load&Safe/WriteLog.h"
#include "Globale module/TCPIP/TCP & IP.h"
#include "Globale module/TCPIP/UnitReplies.h"

namespace
{
/** The reply as log text; bytes that are not UTF-8 are kept one character each. */
juce::String replyText (const std::string& reply)
{
    // Bytes that are not valid UTF-8 become one code point each in 0..255. The unsigned char cast
    // keeps a byte such as 0xE9 from turning into a negative character on platforms where char is
    // signed.
    if (juce::CharPointer_UTF8::isValidString (reply.data(), static_cast<int> (reply.size())))
        return juce::String::fromUTF8 (reply.data(), static_cast<int> (reply.size()));

    juce::String text;
    for (const auto byte : reply)
        text += juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (byte)));

    return text;
}
}

UpdateDevice::UpdateDevice (int requiredFirmwareToUse,
                            int secondNumberToUse,
                            TCPIP* tcpipToUse,
                            juce::Label* messageLabelToUse,
                            juce::Label* spareLabelToUse,
                            GlobalData* globalDataToUse,
                            const ProductDesignBase* productDesignToUse)
    : messageLabel (messageLabelToUse), spareLabel (spareLabelToUse), globalData (globalDataToUse), productDesign (productDesignToUse), tcpip (tcpipToUse), requiredFirmware (requiredFirmwareToUse), secondNumber (secondNumberToUse)
{
}

void UpdateDevice::log (const juce::String& message, int line) const
{
    WriteLog (101, message, __FILE__, line, productDesign != nullptr ? productDesign->productName : std::string ("Pellido"));
}

int UpdateDevice::checkPellidoFirmware (std::stop_token stop)
{
    // Without a client there is nothing to ask, which is treated the same as a failed request.
    if (tcpip == nullptr)
        return -5;

    // This request's own reply: after a failure it is empty, never another request's reply.
    const auto answer = tcpip->FetchSite ("/dinfo", false, stop);
    const auto& reply = answer.reply;
    const auto errorPage = UnitReplies::isErrorPage (reply);

    // Only these cases count as failures. A reply of 5 to 199 characters passes and is turned away
    // unlogged below.
    if (answer.result < 0 || errorPage || reply.size() < 5)
    {
        // The connection check runs only to put its result into each log line.
        const auto connection = tcpip->CheckConnection (stop);

        if (answer.result < 0)
            log ("Error in CheckDeviceSequenz, result < 0 " + juce::String (IntToString (connection)), __LINE__);

        if (errorPage)
            log ("Error in CheckDeviceSequenz, find 404 " + juce::String (IntToString (connection)), __LINE__);

        // This fires for any failed reply under 200 characters, so a 150-character error page logs
        // both the 404 line and this one.
        if (reply.size() < UnitReplies::completeDinfoSize)
            log ("Error in CheckDeviceSequenz, length is " + juce::String (FloatToString (static_cast<float> (reply.size())))
                     + " returned = " + replyText (reply) + " "
                     + juce::String (FloatToString (static_cast<float> (connection))),
                 __LINE__);

        return -5;
    }

    // A 5- to 199-character reply cannot carry every key, so it asks for no update.
    if (reply.size() < UnitReplies::completeDinfoSize)
        return 0;

    const auto versionText = UnitReplies::readFirmwareText (reply);
    if (! versionText)
        return 0;

    // A version too short to read needs no update: there is nothing to compare.
    const auto number = UnitReplies::firmwareNumber (*versionText);
    if (! number)
        return 0;

    // "1.4.017" gives 14017; with requiredFirmware 14020 that returns 1, and with 14017 it returns
    // 0.
    return *number < requiredFirmware ? 1 : 0;
}
