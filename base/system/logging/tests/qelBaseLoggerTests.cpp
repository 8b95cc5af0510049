/*
 * Checks the logger types at compile time and tests qelBaseLogger::printArgs through
 * CapturingLogger, which stores each text passed to print. The tests cover printf-style results,
 * the cut at 10239 characters, calls that print nothing, and texts kept whole when several threads
 * share one logger or each use their own.
 */
#include "qelBaseLogger.h"
#include "qelConsoleLogger.h"
#include "qelFileLogger.h"
#include "qelILogger.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using namespace QELLIB;

namespace
{
// Keeps every text print receives, under the logger's lock as the real loggers do.
class CapturingLogger : public qelBaseLogger
{
public:
    // The lock is taken as the real loggers take it, so the concurrent tests also exercise it; a
    // null text is stored as "(null)" so that it would show in a comparison.
    void print(const char* text) override
    {
        enterCriticalSection();
        texts.push_back(text == nullptr ? std::string("(null)") : std::string(text));
        leaveCriticalSection();
    }

    std::vector<std::string> texts;
};

static_assert(std::is_abstract<qelILogger>::value, "an interface");
static_assert(std::is_abstract<qelBaseLogger>::value, "print is left to the derived class");
static_assert(std::is_base_of<qelILogger, qelConsoleLogger>::value, "a console logger is a logger");
static_assert(std::is_base_of<qelILogger, qelFileLogger>::value, "a file logger is a logger");
// Copy checks on all three classes show that the deleted copy operations of the base class carry
// down to each logger.
static_assert(!std::is_copy_constructible<qelBaseLogger>::value && !std::is_copy_assignable<qelBaseLogger>::value,
              "loggers own a lock");
static_assert(!std::is_copy_constructible<qelConsoleLogger>::value && !std::is_copy_assignable<qelConsoleLogger>::value,
              "loggers own a lock");
static_assert(!std::is_copy_constructible<qelFileLogger>::value && !std::is_copy_assignable<qelFileLogger>::value,
              "a copy would close the file twice");
} // namespace

TEST(qelBaseLogger, PrintArgsFormatsLikePrintfIntoOnePrint)
{
    struct Case
    {
        const char* name;
        std::function<void(qelILogger&)> call;
        const char* expected;
    };
    const Case cases[] = {
        {"a number", [](qelILogger& l) { l.printArgs("%d", 3); }, "3"},
        {"text and number", [](qelILogger& l) { l.printArgs("%s %d\n", "ab", -7); }, "ab -7\n"},
        {"no argument", [](qelILogger& l) { l.printArgs("plain\r\n"); }, "plain\r\n"},
        {"percent", [](qelILogger& l) { l.printArgs("100%%"); }, "100%"},
        {"floating", [](qelILogger& l) { l.printArgs("%.2f|%5s|%-3c|", 2.5, "x", 'y'); }, "2.50|    x|y  |"},
        {"64 bits", [](qelILogger& l) { l.printArgs("%llu", 18446744073709551615ull); }, "18446744073709551615"},
        {"empty result", [](qelILogger& l) { l.printArgs("%s", ""); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CapturingLogger logger;
        c.call(logger);
        // Exactly one print for each printArgs call, with the whole text in it.
        ASSERT_EQ(1u, logger.texts.size());
        EXPECT_EQ(c.expected, logger.texts[0]);
    }
}

TEST(qelBaseLogger, PrintArgsCutsALongTextAt10239Characters)
{
    EXPECT_EQ(10240u, qelBaseLogger::FORMAT_BUFFER_SIZE);
    // 10238 and 10239 characters pass whole; 10240 and above are cut to 10239, and substr returns
    // shorter texts unchanged.
    const size_t lengths[] = {0, 1, 10238, 10239, 10240, 10241, 20000, 100000};
    for (size_t length : lengths)
    {
        SCOPED_TRACE(length);
        std::string text(length, 'x');
        // A letter every 97 characters breaks up the run of 'x', so a shifted or repeated piece of
        // text would not compare equal.
        for (size_t i = 0; i < length; i += 97)
        {
            text[i] = static_cast<char>('a' + i % 26);
        }
        CapturingLogger logger;
        logger.printArgs("%s", text.c_str());
        ASSERT_EQ(1u, logger.texts.size());
        EXPECT_EQ(text.substr(0, 10239), logger.texts[0]);
    }
    // The cut falls inside a conversion just as well.
    CapturingLogger logger;
    // 10237 characters leave room for two more before the NUL, so only "12" of 12345 fits.
    logger.printArgs("%s%d", std::string(10237, 'x').c_str(), 12345);
    ASSERT_EQ(1u, logger.texts.size());
    EXPECT_EQ(std::string(10237, 'x') + "12", logger.texts[0]);
}

TEST(qelBaseLogger, NullFormatOrFormatErrorPrintsNothing)
{
    // A lone surrogate converts to no multibyte text in any locale; a width past INT_MAX overflows.
    static const wchar_t surrogate[] = {static_cast<wchar_t>(0xD800), 0};
    const char* noFormat = nullptr;
    struct Case
    {
        const char* name;
        std::function<void(qelILogger&)> call;
    };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-overflow"
    const Case cases[] = {
        {"null format", [&](qelILogger& l) { l.printArgs(noFormat); }},
        {"unconvertible wide text", [&](qelILogger& l) { l.printArgs("before %ls after", surrogate); }},
        {"overflowing width", [](qelILogger& l) { l.printArgs("%2147483648d", 1); }},
    };
#pragma GCC diagnostic pop
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CapturingLogger logger;
        c.call(logger);
        // Nothing stored means print was never called, not even with an empty text.
        EXPECT_TRUE(logger.texts.empty());
    }
}

TEST(qelBaseLogger, ConcurrentPrintArgsNeverMixTexts)
{
    const int threadCount = 6;
    const int callsPerThread = 150;
    // Long texts, so that a buffer shared between calls would be overwritten while in use.
    std::vector<std::string> bodies;
    for (int t = 0; t < threadCount; ++t)
    {
        bodies.push_back(std::string(3000 + 500 * t, static_cast<char>('a' + t)));
    }
    auto expectWhole = [&](const std::vector<std::string>& texts, int onlyThread) {
        std::vector<int> seen(threadCount, 0);
        for (const std::string& text : texts)
        {
            ASSERT_FALSE(text.empty());
            // The first character names the thread the text came from.
            const int t = text[0] - 'a';
            ASSERT_TRUE(t >= 0 && t < threadCount);
            EXPECT_TRUE(onlyThread < 0 || t == onlyThread);
            // seen[t] is the call number expected next, so the check also proves that each
            // thread's texts arrive in the order they were made.
            EXPECT_EQ(bodies[static_cast<size_t>(t)] + " " + std::to_string(seen[static_cast<size_t>(t)]), text);
            ++seen[static_cast<size_t>(t)];
        }
        for (int t = 0; t < threadCount; ++t)
        {
            // With onlyThread at -1 every thread must have made all its calls; otherwise only that
            // thread has any texts.
            EXPECT_EQ(onlyThread < 0 || t == onlyThread ? callsPerThread : 0, seen[static_cast<size_t>(t)]);
        }
    };
    {
        SCOPED_TRACE("one logger");
        CapturingLogger logger;
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
        {
            threads.emplace_back([&, t] {
                for (int i = 0; i < callsPerThread; ++i)
                {
                    logger.printArgs("%s %d", bodies[static_cast<size_t>(t)].c_str(), i);
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        expectWhole(logger.texts, -1);
    }
    {
        SCOPED_TRACE("a logger per thread");
        // Six loggers, each with its own lock, constructed in place by the vector.
        std::vector<CapturingLogger> loggers(threadCount);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
        {
            threads.emplace_back([&, t] {
                for (int i = 0; i < callsPerThread; ++i)
                {
                    loggers[static_cast<size_t>(t)].printArgs("%s %d", bodies[static_cast<size_t>(t)].c_str(), i);
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (int t = 0; t < threadCount; ++t)
        {
            // Each logger must hold only the texts of the thread that used it.
            expectWhole(loggers[static_cast<size_t>(t)].texts, t);
        }
    }
}
