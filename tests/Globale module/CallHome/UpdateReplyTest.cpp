#include "Globale module/CallHome/UpdateReply.h"
#include "support/FastTests.h"

#include <gtest/gtest.h>

LUMORA_FAST_TESTS;

using Kind = UpdateReply::Kind;

TEST (UpdateReply, TakesRepliesApartAsTheGrammarSays)
{
    const struct
    {
        std::string_view reply;
        Kind kind;
        std::string_view path;
    } cases[] {
        { R"("version":"1_5_5","update":true,"path":"/Download/LumoraRC.zip")", Kind::update, "/Download/LumoraRC.zip" },
        { R"("version":"1_5_4","update":false,"path":"/Download/LumoraRC.zip")", Kind::noUpdate, "/Download/LumoraRC.zip" },
        // "404" anywhere, even inside a longer number, means the server is unavailable.
        { R"("version":"1_4045","update":true,"path":"/x")", Kind::unavailable, "" },
        { "<html>404 Not Found</html>", Kind::unavailable, "" },
        // The flag field reaches past the second part's comma, so "true" there counts too.
        { R"("version":"1_5_5","update":no,true:"/Download/x.zip")", Kind::update, "/Download/x.zip" },
        // No colon where one is needed.
        { "", Kind::unreadable, "" },
        { "no colon at all", Kind::unreadable, "" },
        { R"("version":"1_5_5",nothing,here)", Kind::unreadable, "" },
        // The path would start beyond the end of the third part.
        { R"("version":"1_5_5","update":true,)", Kind::unreadable, "" },
        { R"("version":"1_5_5","update":true,"path":)", Kind::unreadable, "" },
        // The path starts two after the colon, where the opening quote would end. A start at the
        // very end gives an empty path; a missing closing quote runs to the end.
        { R"("version":"1_5_5","update":true,"p":x)", Kind::update, "" },
        { R"("version":"1_5_5","update":true,"p":"/x)", Kind::update, "/x" },
        // Without a colon in the third part the path starts at 1.
        { R"("version":"1_5_5","update":true,/path")", Kind::update, "path" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        const auto parsed = UpdateReply::parse (c.reply);
        EXPECT_EQ (parsed.kind, c.kind);
        EXPECT_EQ (parsed.downloadPath, c.path);
    }
}

TEST (UpdateReply, AcceptsOnlyPlainPathsOnTheUpdateHost)
{
    const std::pair<std::string_view, bool> cases[] {
        { "/Download/LumoraRC-1_5_5.zip", true },
        { "/dl?file=a&v=1_5_5#top", true },
        { "/a%20b", true },
        { "", false },
        { "Download/x.zip", false },
        { "https://elsewhere.example/x", false },
        { "//elsewhere.example/x", false },
        { "/a b", false },
        { "/a\tb", false },
        { std::string_view ("/a\0b", 4), false },
        { "/a\"b", false },
        { "/a$(reboot)", false },
        { "/a`id`", false },
        { "/a\\b", false },
        { "/\xc3\xa4", false },
    };

    for (const auto& [path, safe] : cases)
    {
        SCOPED_TRACE (std::string (path));
        EXPECT_EQ (UpdateReply::isSafeDownloadPath (path), safe);
    }
}
