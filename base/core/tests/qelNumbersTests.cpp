/*
 * Tests the qelNumbers singleton. It checks that there is one instance, that sequence numbers
 * start at 1 in a new process and stay unique and consecutive across threads, that isNumeric works
 * in strict and loose modes, and that swapEndian reverses a 32-bit value. The start-at-one check
 * runs in a child process because the test process may already have drawn numbers. Other checks
 * use only relative numbers for the same reason.
 */
#include "qelNumbers.h"
#include "qelTestChild.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;

// These checks fail the build if qelNumbers gains a copy or a default constructor.
static_assert(!std::is_copy_constructible<qelNumbers>::value, "the singleton cannot be copied");
static_assert(!std::is_copy_assignable<qelNumbers>::value, "the singleton cannot be assigned");
static_assert(!std::is_default_constructible<qelNumbers>::value, "only getInstance makes it");

// A fresh process: nothing has drawn a sequence number before.
QEL_TEST_CHILD_ROLE(firstSequenceNumbers)
{
    (void)args;
    qelNumbers& numbers = qelNumbers::getInstance();
    const uint64 first = numbers.getNextSequenceNumber();
    const uint64 second = numbers.getNextSequenceNumber();
    // The third number is drawn through a fresh getInstance call, so it must still be 3 if all
    // calls share one counter.
    const uint64 third = qelNumbers::getInstance().getNextSequenceNumber();
    qeltest::sendToParent(std::to_string(first) + " " + std::to_string(second) + " " + std::to_string(third));
    return 0;
}

TEST(qelNumbers, IsOneInstance)
{
    EXPECT_EQ(&qelNumbers::getInstance(), &qelNumbers::getInstance());
}

TEST(qelNumbers, SequenceStartsAtOneInEveryProcess)
{
    qeltest::ChildProcess child("firstSequenceNumbers");
    ASSERT_TRUE(child.started());
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    // A fresh process must print "1 2 3": the counter starts at 1 and steps by one.
    EXPECT_EQ("1 2 3", line);
    int code = -1;
    ASSERT_TRUE(child.wait(60000, &code));
    EXPECT_EQ(0, code);
}

TEST(qelNumbers, SequenceNumbersAreUniqueAcrossThreads)
{
    constexpr int THREADS = 8;
    constexpr int PER_THREAD = 2000;
    // Each inner vector is written by one thread only, so the pushes need no lock; they are read
    // only after the block has destroyed the workers.
    std::vector<std::vector<uint64>> taken(THREADS);
    {
        std::vector<std::unique_ptr<qeltest::Worker>> workers;
        for (int t = 0; t < THREADS; ++t)
        {
            workers.emplace_back(new qeltest::Worker([&, t] {
                for (int i = 0; i < PER_THREAD; ++i)
                {
                    taken[t].push_back(qelNumbers::getInstance().getNextSequenceNumber());
                }
            }));
        }
        for (auto& worker : workers)
        {
            EXPECT_TRUE(worker->doneWithin(5000));
        }
    }
    std::vector<uint64> all;
    for (const auto& numbers : taken)
    {
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())); // each thread sees them grow
        all.insert(all.end(), numbers.begin(), numbers.end());
    }
    // 8 × 2000 = 16000 numbers. With no two equal, back − front = 15999 proves that none were
    // skipped.
    std::sort(all.begin(), all.end());
    ASSERT_EQ(static_cast<size_t>(THREADS * PER_THREAD), all.size());
    // None twice and none skipped: one run of consecutive numbers.
    EXPECT_EQ(all.front() + all.size() - 1, all.back());
    EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end()));
    // The next draw must be back + 1, so no number was taken and lost during the threaded run.
    EXPECT_EQ(all.back() + 1, qelNumbers::getInstance().getNextSequenceNumber());
}

TEST(qelNumbers, StrictTestAllowsOnlyDigitsAPointAndALeadingSign)
{
    struct Case
    {
        const char* text;
        bool decimals;
        bool sign;
        bool numeric;
    };
    // With the fourth argument true, every character must be a digit, with at most one point when
    // decimals is set and a sign only at the front when sign is set. "", a lone sign and a lone
    // "." therefore pass, while "-3" without sign and "1.5" without decimals fail.
    const Case cases[] = {
        {"", false, false, true},   {"", true, true, true},      {"0123456789", false, false, true},
        {"+", false, true, true},   {"-", false, true, true},    {"-3", false, true, true},
        {"-3", true, false, false}, {"+1.5", true, true, true},  {"1.5", false, true, false},
        {".", true, false, true},   {"1.", true, false, true},   {"1.2.3", true, true, false},
        {"1+", false, true, false}, {"-1-", true, true, false},  {"+-1", true, true, false},
        {"12a", true, true, false}, {" 1", true, true, false},   {"1 ", true, true, false},
        {"1e5", true, true, false}, {"\xb9", true, true, false}, // no byte above 127 is a digit
    };
    const qelNumbers& numbers = qelNumbers::getInstance();
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.numeric, numbers.isNumeric(c.text, c.decimals, c.sign, true))
            << "'" << c.text << "' decimals " << c.decimals << " sign " << c.sign;
    }
}

TEST(qelNumbers, LooseTestNeedsOnlyANumericBeginning)
{
    struct Case
    {
        const char* text;
        bool decimals;
        bool sign;
        bool numeric;
    };
    // With the fourth argument false, leading whitespace is skipped and a numeric beginning
    // suffices. Without decimals the integer must fit the signed 64-bit range when sign is set, or
    // the unsigned range when it is not; for example 9223372036854775807 passes and one more
    // fails.
    const Case cases[] = {
        {"", true, true, false},
        {"", false, false, false},
        {"12abc", true, true, true},
        {" 42", true, true, true},
        {"\t\n 42", false, false, true},
        {"abc", true, true, false},
        {"3.5xyz", true, false, true},
        {".5", true, false, true},
        {".", true, true, false},
        {"-", true, true, false},
        {"+", false, true, false},
        {"-2.5e3", true, false, true}, // decimals read a double whatever sign says
        {"3.5", false, true, true},    // an integer beginning is enough
        {"-7", false, true, true},
        {"x7", false, true, false},
        {"9223372036854775807", false, true, true},
        {"9223372036854775808", false, true, false}, // out of the signed range
        {"18446744073709551615", false, false, true},
        {"18446744073709551616", false, false, false}, // out of the unsigned range
        {"1,5", true, true, true},                     // the classic locale: ',' ends the number
    };
    const qelNumbers& numbers = qelNumbers::getInstance();
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.numeric, numbers.isNumeric(c.text, c.decimals, c.sign, false))
            << "'" << c.text << "' decimals " << c.decimals << " sign " << c.sign;
    }
    // The one-argument form reads a double.
    EXPECT_TRUE(numbers.isNumeric("3.5xyz"));
    EXPECT_TRUE(numbers.isNumeric("-0.25"));
    EXPECT_FALSE(numbers.isNumeric(""));
    EXPECT_FALSE(numbers.isNumeric("xyz"));
}

TEST(qelNumbers, NullTextIsNeverNumeric)
{
    const qelNumbers& numbers = qelNumbers::getInstance();
    EXPECT_FALSE(numbers.isNumeric(nullptr));
    // Bits 0, 1 and 2 of flags give decimals, sign and strict, so all eight combinations are
    // tried; for example, 5 means decimals and strict without sign.
    for (int flags = 0; flags < 8; ++flags)
    {
        EXPECT_FALSE(numbers.isNumeric(nullptr, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0)) << flags;
    }
}

TEST(qelNumbers, SwapEndianReversesTheFourBytes)
{
    struct Case
    {
        uint32 value;
        uint32 swapped;
    };
    const Case cases[] = {
        {0x11223344U, 0x44332211U}, {0x000000FFU, 0xFF000000U}, {0x80000001U, 0x01000080U},
        {0x00000000U, 0x00000000U}, {0xFFFFFFFFU, 0xFFFFFFFFU}, {0x12345678U, 0x78563412U},
    };
    // Each case swaps twice: 0x11223344 becomes 0x44332211 and then 0x11223344 again, and a
    // palindromic value such as 0xFFFFFFFF stays unchanged.
    const qelNumbers& numbers = qelNumbers::getInstance();
    for (const Case& c : cases)
    {
        uint32 value = c.value;
        numbers.swapEndian(value);
        EXPECT_EQ(c.swapped, value) << std::hex << c.value;
        numbers.swapEndian(value);
        EXPECT_EQ(c.value, value) << std::hex << c.value;
    }
}
