#include "UpdateReply.h"

#include <algorithm>

namespace
{
constexpr auto npos = std::string_view::npos;

/** The text after the first comma, or all of it when there is none. */
std::string_view afterFirstComma (std::string_view text) noexcept
{
    const auto comma = text.find (',');
    return comma == npos ? text : text.substr (comma + 1);
}
}

UpdateReply UpdateReply::parse (std::string_view reply)
{
    if (reply.find ("404") != npos)
        return { Kind::unavailable, {} };

    if (reply.find (':') == npos)
        return { Kind::unreadable, {} };

    // The flag field starts at the second part's colon and is as long as the position of that
    // part's first comma, so it can reach into the third part.
    const auto second = afterFirstComma (reply);
    const auto flagStart = second.find (':');
    if (flagStart == npos)
        return { Kind::unreadable, {} };

    const auto secondComma = second.find (',');
    const auto flag = second.substr (flagStart, secondComma == npos ? npos : secondComma);

    // The path starts two characters after the third part's first colon (at 1 without one) and
    // ends before its last double quote; a length below zero or beyond the end runs to the end.
    const auto third = afterFirstComma (second);
    const auto colon = third.find (':');
    const auto pathStart = colon == npos ? std::size_t { 1 } : colon + 2;
    if (pathStart > third.size())
        return { Kind::unreadable, {} };

    const auto lastQuote = third.rfind ('"');
    const auto colonPosition = colon == npos ? -1L : static_cast<long> (colon);
    const auto quotePosition = lastQuote == npos ? -1L : static_cast<long> (lastQuote);
    const auto length = quotePosition - colonPosition - 2;
    const auto path = third.substr (pathStart, length < 0 ? npos : static_cast<std::size_t> (length));

    return { flag.find ("true") != npos ? Kind::update : Kind::noUpdate, std::string (path) };
}

bool UpdateReply::isSafeDownloadPath (std::string_view path) noexcept
{
    // "//" would name a host of its own wherever the text is read as a reference by itself.
    if (! path.starts_with ('/') || path.starts_with ("//"))
        return false;

    constexpr std::string_view punctuation ("-._~/?#[]@!&'()*+,;=:%");

    return std::all_of (path.begin(), path.end(), [punctuation] (char c)
                        { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                                 || punctuation.find (c) != npos; });
}
