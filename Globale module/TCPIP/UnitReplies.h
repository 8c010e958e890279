#pragma once

#include <optional>
#include <string>
#include <string_view>

/** Readers of the unit's HTTP replies. Each works on the whole reply as received (status line,
    headers and body), finds its key by plain search from the start and takes a fixed number of
    characters at a fixed distance from it. None reads past the end of the reply: a key that is
    missing, or a value that would start beyond the end, gives nothing. */
namespace UnitReplies
{
/** Fewest characters of a "/dinfo" reply that carries all its keys. */
constexpr std::size_t completeDinfoSize = 200;

/** "Error 404" somewhere after the first character. */
bool isErrorPage (std::string_view reply) noexcept;

/** The 10 characters that start 7 after "{SNR: " (fewer where the reply ends first); nothing when
    not even one is left. */
std::optional<std::string_view> readSerialNumber (std::string_view reply) noexcept;

/** The 17 characters that start 6 after "mac:" (fewer where the reply ends first). */
std::optional<std::string_view> readMacAddress (std::string_view reply) noexcept;

/** The 7 characters that start 8 after "FWVer: " (fewer where the reply ends first). */
std::optional<std::string_view> readFirmwareText (std::string_view reply) noexcept;

/** Up to 30 characters that start 8 after "dname:", cut before the first double quote. */
std::optional<std::string_view> readDeviceName (std::string_view reply) noexcept;

/** The state port named in "/info". keyFound tells whether "port" occurs after the first
    character; port is 0 unless the number there lies in 1..65535. */
struct InfoPort
{
    bool keyFound = false;
    int port = 0;
};

/** Reads the leading number of the 5 characters that start 7 after the first "port". */
InfoPort readInfoPort (std::string_view reply) noexcept;

/** The firmware number of a version text of the form X.Y.ZZZ: the digit at 0, the character at 2
    and up to three characters from 4, read as one leading decimal number (1.4.017 gives 14017,
    a text without digits 0). A text shorter than 4 characters has no usable version. */
std::optional<int> firmwareNumber (std::string_view versionText) noexcept;

/** The bytes of one GET request for page on the unit at host, exactly as the unit expects them. */
std::string buildGetRequest (std::string_view page, std::string_view host);
}
