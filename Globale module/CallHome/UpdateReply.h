#pragma once

#include <string>
#include <string_view>

/** The update server's reply as both update checks take it apart. The server answers three
    comma-separated pairs of key, colon and value, such as
        "version":"1_5_5","update":true,"path":"/Download/LumoraRC.zip"
    where the second value tells whether an update exists and the third names the download page
    on the update host. */
struct UpdateReply
{
    enum class Kind
    {
        unavailable, // "404" somewhere in the reply
        unreadable, // a colon is missing or the path would start beyond the end
        noUpdate,
        update
    };

    Kind kind = Kind::unreadable;

    /** The text between the third value's quotes, as cut by the reply's grammar; only checked by
        isSafeDownloadPath, so it may hold anything the server sent. */
    std::string downloadPath;

    /** Takes a reply apart. Never reads past its end, whatever it holds. */
    static UpdateReply parse (std::string_view reply);

    /** True when path can be appended to the update host and stays a plain path there: it starts
        with one "/" and holds only characters of a URL path and query that no shell treats
        specially (no blanks, control characters, quotes, backslashes or "$"). */
    static bool isSafeDownloadPath (std::string_view path) noexcept;
};
