/*
 * Checks the text conversions in Utilities with tables of input and exact expected output:
 * durations, shortened amounts of money, round-trip dates and HTTP dates. The cases sit on the
 * edges where a form changes, such as 3599 and 3600 seconds or 999 and 1000 coins. Dates are built
 * by one helper as UTC instants and compared by value, and a text that cannot be read must give an
 * empty optional.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>

#include "engine/core/Log.h"
#include "util/Utilities.h"

namespace {

using namespace std::chrono;

// Builds a UTC instant from calendar fields, with no time zone involved. The nanoseconds are cut
// to whatever step DateTime can hold.
Utilities::DateTime At(int y, unsigned mo, unsigned d, int h, int mi, int s, long long ns = 0) {
    return time_point_cast<Utilities::DateTime::duration>(sys_days(year(y) / month(mo) / day(d)) +
                                                          hours(h) + minutes(mi) + seconds(s) +
                                                          nanoseconds(ns));
}

TEST(UtilitiesFormatting, SecondsBecomeMinutesOrHoursOfTwoDigitsWithOneSignInFront) {
    struct Case {
        int secs;
        const char* text;
    };
    // Below 3600 seconds there are two fields, from there on three, and the hours may grow past
    // two digits. The size of INT_MIN does not fit an int: 2147483648 seconds are 596523 hours and
    // 848 seconds, which is 14:08.
    const Case cases[] = {
        {0, "00:00"},          {59, "00:59"},
        {61, "01:01"},         {3599, "59:59"},
        {3600, "01:00:00"},    {3661, "01:01:01"},
        {360000, "100:00:00"}, {-1, "-00:01"},
        {-59, "-00:59"},       {-61, "-01:01"},
        {-3599, "-59:59"},     {-3600, "-01:00:00"},
        {-3661, "-01:01:01"},  {INT_MIN, "-596523:14:08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utilities::SecondsIntToTimeString(c.secs), c.text) << c.secs;
}

TEST(UtilitiesFormatting, MoneyIsShortenedByTruncationWithASuffix) {
    struct Case {
        std::uint64_t value;
        const char* text;
    };
    // Three significant digits are kept and trailing zeros dropped: 12345 is 12.3k, while 10050 is
    // cut to 10.0 and written 10k. Amounts from 1000 trillion on keep all their whole digits, so
    // UINT64_MAX divided by 10^12 gives 18446744t.
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {42, "42"},
        {999, "999"},
        {1000, "1k"},
        {1005, "1k"},
        {1050, "1.05k"},
        {1230, "1.23k"},  // not 1.22: exact digits, no binary drift
        {1234, "1.23k"},
        {1239, "1.23k"},  // truncated, not rounded
        {1500, "1.5k"},
        {10050, "10k"},
        {12345, "12.3k"},
        {123456, "123k"},
        {999999, "999k"},
        {1000000, "1m"},
        {2990000000, "2.99b"},
        {45600000000000, "45.6t"},
        {999999999999999, "999t"},
        {1000000000000000, "1000t"},  // beyond trillions it stays in trillions
        {1234567890123456, "1234t"},
        {UINT64_MAX, "18446744t"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utilities::GetTranslatedValueWithAbreviation(c.value), c.text) << c.value;
}

TEST(UtilitiesFormatting, RoundTripDatesWriteAndReadBack) {
    // The text has seven decimals, steps of 100 ns, so 123456700 ns is written as .1234567 and
    // nothing is lost on the way back.
    const Utilities::DateTime t = At(2026, 12, 22, 23, 5, 7, 123456700);
    const std::string text = Utilities::InvariantStringFromDateTime(t);
    EXPECT_EQ(text, "2026-12-22T23:05:07.1234567Z");
    EXPECT_EQ(Utilities::DateTimeFromInvariantString(text), t);
    // A date before 1970 is a negative count from the epoch and must still give the right day and
    // time.
    EXPECT_EQ(Utilities::InvariantStringFromDateTime(At(1969, 7, 20, 20, 17, 40)),
              "1969-07-20T20:17:40.0000000Z");

    struct Case {
        const char* text;
        Utilities::DateTime expected;
    };
    // Without a suffix the time is taken as UTC. An offset is subtracted to reach UTC: 23:05 at
    // +01:00 is 22:05, and 23:05 at -02:30 is 01:35 on the next day. The last row is the smallest
    // fraction the text can hold.
    const Case read[] = {
        {"2026-12-22T23:05:07.0000000", At(2026, 12, 22, 23, 5, 7)},
        {"2026-12-22T23:05:07.0000000+01:00", At(2026, 12, 22, 22, 5, 7)},
        {"2026-12-22T23:05:07.0000000-02:30", At(2026, 12, 23, 1, 35, 7)},
        {"2024-02-29T00:00:00.0000001Z", At(2024, 2, 29, 0, 0, 0, 100)},
    };
    for (const Case& c : read)
        EXPECT_EQ(Utilities::DateTimeFromInvariantString(c.text), c.expected) << c.text;
}

TEST(UtilitiesFormatting, BadRoundTripTextsGiveNoValueAndAreNamed) {
    engine::Log::SetStderr(false);
    // Collects the log lines so that the test can tell a silent empty result from a reported one.
    engine::LogCapture log;
    EXPECT_EQ(Utilities::DateTimeFromInvariantString(""), std::nullopt);
    // The cast gives the null the type const char*, the form in which a missing C string would
    // arrive.
    EXPECT_EQ(Utilities::DateTimeFromInvariantString(static_cast<const char*>(nullptr)),
              std::nullopt);
    EXPECT_EQ(log.Lines().size(), 0u);  // no value is not an error
    const char* bad[] = {
        "2026-12-22",                        // date only
        "2026-12-22T23:05:07Z",              // no fraction
        "2026-12-22T23:05:07.123Z",          // short fraction
        "2023-02-29T00:00:00.0000000Z",      // no such day
        "2026-12-22T24:00:00.0000000Z",      // no such hour
        "2026-12-22T23:05:07.0000000+1:00",  // bad offset
        "2026-12-22T23:05:07.0000000Zjunk",
        "2026-12-22 23:05:07.0000000Z",
    };
    for (const char* text : bad) {
        EXPECT_EQ(Utilities::DateTimeFromInvariantString(text), std::nullopt) << text;
        // The message has to quote the rejected text itself, so that the log shows which value was
        // bad.
        EXPECT_TRUE(log.Contains(text)) << text;
    }
    engine::Log::SetStderr(true);
}

TEST(UtilitiesFormatting, HttpDatesAreReadExactly) {
    EXPECT_EQ(Utilities::ParseHttpDate("Tue, 22 Dec 2026 23:05:00 GMT"),
              At(2026, 12, 22, 23, 5, 0));
    EXPECT_EQ(Utilities::ParseHttpDate("Thu, 29 Feb 2024 00:00:59 GMT"), At(2024, 2, 29, 0, 0, 59));
    // The form is fixed down to each character: the weekday must match the date, the day has two
    // digits, the seconds and GMT are required, and a leading space or an empty text is refused.
    const char* bad[] = {
        "Wed, 22 Dec 2026 23:05:00 GMT",  // wrong day of the week
        "Tue, 22 Dec 2026 23:05:00 UTC",  "Tue, 22 Dek 2026 23:05:00 GMT",
        "Tue, 2 Dec 2026 23:05:00 GMT",   "Tue, 22 Dec 2026 23:05 GMT",
        "Tue, 22 Dec 2026 25:05:00 GMT",  "Tuesday, 22-Dec-26 23:05:00 GMT",
        " Tue, 22 Dec 2026 23:05:00 GMT", "",
    };
    for (const char* text : bad) EXPECT_EQ(Utilities::ParseHttpDate(text), std::nullopt) << text;
}

}  // namespace
