/*
 * Tests the environment layer: set, get, unset and list by name, case-sensitive names, the refusal
 * of invalid names with EINVAL, values and names of any byte but NUL and '=', and whole values
 * under concurrent writes, reads, listings and time conversions. Each test takes a fresh name from
 * qeltest::uniqueVariable and holds a VariableGuard for every name it touches. The list checks
 * look for the exact "name=value" entry, so one match shows both the name and the value.
 */
#include "qelPlatform.h"
#include "qelPlatformEnv.h"
#include "qelPlatformTime.h"
#include "qelTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QELLIB;

namespace
{
bool listed(const std::string& entry)
{
    // A fresh list on each call, so the entry reflects the latest set or unset.
    const std::vector<std::string> entries = platform::env::list();
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}
} // namespace

TEST(qelPlatformEnv, SetsReadsListsAndRemoves)
{
    const std::string name = qeltest::uniqueVariable("BASIC");
    qeltest::VariableGuard guard(name);
    // value starts as "stale" to show that a failed get empties it.
    std::string value = "stale";
    EXPECT_FALSE(platform::env::get(name.c_str(), value));
    EXPECT_EQ("", value);

    ASSERT_TRUE(platform::env::set(name.c_str(), "one"));
    ASSERT_TRUE(platform::env::get(name.c_str(), value));
    EXPECT_EQ("one", value);
    EXPECT_TRUE(listed(name + "=one"));

    // The value was copied out: changing the variable leaves it alone.
    ASSERT_TRUE(platform::env::set(name.c_str(), "two"));
    EXPECT_EQ("one", value);
    ASSERT_TRUE(platform::env::get(name.c_str(), value));
    EXPECT_EQ("two", value);

    // A null value is the empty one, which Linux keeps as a variable.
    ASSERT_TRUE(platform::env::set(name.c_str(), nullptr));
    ASSERT_TRUE(platform::env::get(name.c_str(), value));
    EXPECT_EQ("", value);
    EXPECT_TRUE(listed(name + "="));

    // After unset the variable is gone from both get and list.
    ASSERT_TRUE(platform::env::unset(name.c_str()));
    EXPECT_FALSE(platform::env::get(name.c_str(), value));
    EXPECT_FALSE(listed(name + "="));
    // Removing what is not there succeeds.
    EXPECT_TRUE(platform::env::unset(name.c_str()));
}

TEST(qelPlatformEnv, NamesAreCaseSensitive)
{
    const std::string name = qeltest::uniqueVariable("Case");
    std::string upper = name;
    // ASCII-only upper-casing (a to z less 32) gives a second name that differs only in case;
    // unsetting it must leave the mixed-case variable in place.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    qeltest::VariableGuard guard(name);
    qeltest::VariableGuard upperGuard(upper);
    ASSERT_TRUE(platform::env::set(name.c_str(), "mixed"));
    ASSERT_TRUE(platform::env::unset(upper.c_str()));
    std::string value;
    EXPECT_FALSE(platform::env::get(upper.c_str(), value));
    EXPECT_TRUE(platform::env::get(name.c_str(), value));
}

TEST(qelPlatformEnv, InvalidNamesFailAndChangeNothing)
{
    const std::string name = qeltest::uniqueVariable("INVALID");
    qeltest::VariableGuard guard(name);
    const std::vector<std::string> before = platform::env::list();
    const std::string withEquals = name + "=x";
    // Null, empty, a name holding '=', "=" alone and "=leading" are each refused by set and unset
    // with EINVAL, and get empties value.
    const char* const names[] = {nullptr, "", withEquals.c_str(), "=", "=leading"};
    for (const char* bad : names)
    {
        SCOPED_TRACE(bad == nullptr ? "(null)" : bad);
        platform::setLastError(0);
        EXPECT_FALSE(platform::env::set(bad, "value"));
        EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
        platform::setLastError(0);
        EXPECT_FALSE(platform::env::unset(bad));
        EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
        std::string value = "stale";
        EXPECT_FALSE(platform::env::get(bad, value));
        EXPECT_EQ("", value);
    }
    // If set("NAME=x", "value") had made the entry "NAME=x=value", it would read as NAME with the
    // value "x=value"; the list and the get below catch that.
    EXPECT_EQ(before, platform::env::list());
    std::string value;
    EXPECT_FALSE(platform::env::get(name.c_str(), value)) << "\"" << withEquals << "\" set " << name;
}

TEST(qelPlatformEnv, ValuesOfAnyBytesRoundTrip)
{
    const std::string name = qeltest::uniqueVariable("BYTES");
    qeltest::VariableGuard guard(name);
    std::string bytes;
    // Bytes 1 to 255; 0 is left out because a C string ends there.
    for (int c = 1; c < 256; ++c)
    {
        bytes += static_cast<char>(c);
    }
    ASSERT_TRUE(platform::env::set(name.c_str(), bytes.c_str()));
    std::string value;
    ASSERT_TRUE(platform::env::get(name.c_str(), value));
    EXPECT_EQ(bytes, value);
    EXPECT_TRUE(listed(name + "=" + bytes));
    // Names may hold any byte but '=' too.
    const std::string odd = name + "\x01\xFF bytes";
    qeltest::VariableGuard oddGuard(odd);
    ASSERT_TRUE(platform::env::set(odd.c_str(), "odd"));
    ASSERT_TRUE(platform::env::get(odd.c_str(), value));
    EXPECT_EQ("odd", value);
}

// Writers replace and remove variables while readers read, list and convert times (which read TZ):
// without one lock a reader could follow a pointer into a freed value. Values always read whole.
TEST(qelPlatformEnv, ConcurrentSetsAndReadsSeeWholeValues)
{
    const std::string first = qeltest::uniqueVariable("RACE_A");
    const std::string second = qeltest::uniqueVariable("RACE_B");
    qeltest::VariableGuard firstGuard(first);
    qeltest::VariableGuard secondGuard(second);
    qeltest::VariableGuard zoneGuard("TZ");
    const std::string shortValue = "short";
    const std::string longValue(300, 'L');
    // running counts the three writer threads; bad counts every value seen that is neither whole
    // value.
    constexpr int ROUNDS = 3000;
    std::atomic<int> running{3};
    std::atomic<int> bad{0};

    auto writer = [&](const std::string& name) {
        for (int i = 0; i < ROUNDS; ++i)
        {
            // Every fifth round removes the variable and the others alternate between a 5-byte and
            // a 300-byte value, so a read that mixed two values would match neither.
            if (i % 5 == 4)
            {
                platform::env::unset(name.c_str());
            }
            else
            {
                platform::env::set(name.c_str(), (i % 2 == 0 ? shortValue : longValue).c_str());
            }
        }
        running.fetch_sub(1);
    };
    auto reader = [&](const std::string& name) {
        int reads = 0;
        // Readers go on until every writer has finished and they have made at least 100 reads, so
        // they overlap the writes and still run if the writers end first.
        while (running.load() > 0 || reads < 100)
        {
            std::string value;
            // A failed get (the variable was just removed) is allowed; a successful one must give
            // one of the two values exactly.
            if (platform::env::get(name.c_str(), value) && value != shortValue && value != longValue)
            {
                bad.fetch_add(1);
            }
            // On every sixteenth read the reader also lists the environment and converts a time,
            // touching TZ while zoneWriter changes it.
            if (reads % 16 == 0)
            {
                for (const std::string& entry : platform::env::list())
                {
                    // Only entries of the first name are checked: any entry starting "first=" must
                    // carry a whole value.
                    if (entry.compare(0, first.size() + 1, first + "=") == 0 && entry != first + "=" + shortValue &&
                        entry != first + "=" + longValue)
                    {
                        bad.fetch_add(1);
                    }
                }
                platform::time::LocalTime local;
                // 86400 x 365 seconds is one year after the epoch; the result is not checked,
                // since only the access to TZ matters.
                platform::time::toLocalTime(86400 * 365, local);
            }
            ++reads;
        }
    };
    auto zoneWriter = [&] {
        for (int i = 0; i < ROUNDS / 10; ++i)
        {
            // TZ alternates between a fixed UTC zone and a POSIX rule with daylight saving, 300
            // sets in all.
            platform::env::set("TZ", i % 2 == 0 ? "UTC0" : "EST5EDT,M3.2.0,M11.1.0");
        }
        running.fetch_sub(1);
    };
    std::vector<std::thread> threads;
    threads.emplace_back(zoneWriter);
    threads.emplace_back(writer, first);
    threads.emplace_back(writer, second);
    threads.emplace_back(reader, first);
    threads.emplace_back(reader, second);
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(0, bad.load());
}
