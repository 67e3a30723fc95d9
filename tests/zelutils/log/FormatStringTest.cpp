/*
 * Checks that formatStringA replaces the old content of its output, returns long texts whole and
 * cuts them at 131071 characters.
 */
#include <string>

#include <gtest/gtest.h>

#include "zellibs/zelutils/log/Log.h"

TEST(FormatString, TextsOfEverySizeUpToTheLimitComeOutWhole)
{
    for (size_t size : {size_t(0), size_t(10), size_t(2047), size_t(2048), size_t(3000), size_t(8191), size_t(20000),
                        size_t(131071)}) {
        const std::string text(size, 'a');
        std::string out = "old";
        formatStringA(out, "%s", text.c_str());
        EXPECT_EQ(out, text) << size;
    }
}

TEST(FormatString, ArgumentsSurviveEveryAttempt)
{
    // The long argument stands between others, so a second formatting attempt that reused spent
    // arguments would garble the number or the texts after it.
    const std::string big(40000, 'b');
    std::string out;
    formatStringA(out, "%d|%s|%ls|%I64d", 7, big.c_str(), u"wide", static_cast<long long>(-5));
    EXPECT_EQ(out, "7|" + big + "|wide|-5");
}

TEST(FormatString, TextBeyondTheLimitIsCutThere)
{
    const std::string text(200000, 'c');
    std::string out;
    formatStringA(out, "%s", text.c_str());
    EXPECT_EQ(out, std::string(131071, 'c'));
}
