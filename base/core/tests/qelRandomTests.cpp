#include "qelPlatformTime.h"
#include "qelRandom.h"
#include "qelString.h"
#include "qelTestTempDir.h"
#include "qelTestWorker.h"
#include "internal/qelRandomEngine.h"
#include "internal/qelRandomSeams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace QELLIB;

namespace
{
// The reference generator's seeding by one word is the standard library's std::mt19937.
std::vector<uint32> referenceWords(uint32 seed, size_t count)
{
    std::mt19937 reference(seed);
    std::vector<uint32> words(count);
    for (uint32& word : words)
    {
        word = static_cast<uint32>(reference());
    }
    return words;
}

std::vector<uint32> drawWords(RandomEngine& engine, size_t count)
{
    std::vector<uint32> words(count);
    for (uint32& word : words)
    {
        word = engine.drawWord();
    }
    return words;
}

std::vector<uint32> drawShared(size_t count)
{
    std::vector<uint32> words(count);
    for (uint32& word : words)
    {
        word = qelRandom::getUInt32();
    }
    return words;
}

// Whether the generator's first words after an array seeding match the published test output.
const uint32 REFERENCE_KEY[] = {0x123, 0x234, 0x345, 0x456};
const std::vector<uint32> REFERENCE_KEY_OUTPUT = {1067595299U, 955945823U, 477289528U, 4107218783U, 4228976476U};
} // namespace

// --- The engine ---

TEST(RandomEngine, ArraySeedingGivesThePublishedOutput)
{
    RandomEngine engine;
    engine.seedWords(REFERENCE_KEY, 4);
    EXPECT_EQ(REFERENCE_KEY_OUTPUT, drawWords(engine, REFERENCE_KEY_OUTPUT.size()));
}

TEST(RandomEngine, WordSeedingMatchesTheReferenceAcrossRefills)
{
    for (uint32 seed : {5489U, 0U, 1U, 0xFFFFFFFFU, 19650218U})
    {
        RandomEngine engine;
        engine.seedWord(seed);
        EXPECT_EQ(referenceWords(seed, 3000), drawWords(engine, 3000)) << "seed " << seed;
    }
    RandomEngine engine;
    engine.seedWord(5489);
    drawWords(engine, 9999);
    EXPECT_EQ(4123659995U, engine.drawWord()); // the 10000th word
}

TEST(RandomEngine, ReseedingStartsOver)
{
    RandomEngine engine;
    engine.seedWords(REFERENCE_KEY, 4);
    drawWords(engine, 1000); // mid-state, after a refill
    engine.seedWords(REFERENCE_KEY, 4);
    EXPECT_EQ(REFERENCE_KEY_OUTPUT, drawWords(engine, 5));
    drawWords(engine, 100);
    engine.seedWord(7);
    EXPECT_EQ(referenceWords(7, 700), drawWords(engine, 700));
}

TEST(RandomEngine, KeysOfEveryLengthSeed)
{
    // A key longer than the state wraps the state index, one as long as it is the seeding path.
    std::vector<uint32> key(1000);
    for (uint32 i = 0; i < key.size(); ++i)
    {
        key[i] = i * 2654435761U + 1;
    }
    RandomEngine longKey;
    longKey.seedWords(key.data(), 1000);
    RandomEngine fullKey;
    fullKey.seedWords(key.data(), 624);
    RandomEngine fullKeyAgain;
    fullKeyAgain.seedWords(key.data(), 624);
    const std::vector<uint32> fromFull = drawWords(fullKey, 10);
    EXPECT_EQ(fromFull, drawWords(fullKeyAgain, 10));
    EXPECT_NE(fromFull, drawWords(longKey, 10)); // words past 624 still count

    // An empty key reads nothing and acts as the key {0}.
    const uint32 zero = 0;
    RandomEngine zeroKey;
    zeroKey.seedWords(&zero, 1);
    RandomEngine emptyKey;
    emptyKey.seedWords(nullptr, 0);
    EXPECT_EQ(drawWords(zeroKey, 10), drawWords(emptyKey, 10));
}

TEST(RandomEngine, DrawUpToTakesOneWordPerAttempt)
{
    // Against the reference stream: v = word masked to n's bit width, retried while above n; the
    // next word after the call must be the reference's next one.
    const uint32 seed = 20240601;
    uint32 retried = 0;
    for (uint32 n : {0U, 1U, 5U, 6U, 1000U, 0x80000000U, 0xC0000000U, 0xFFFFFFFEU, 0xFFFFFFFFU})
    {
        uint64 width = 1;
        while (width <= n)
        {
            width <<= 1;
        }
        const uint32 mask = static_cast<uint32>(width - 1);

        RandomEngine engine;
        engine.seedWord(seed);
        std::mt19937 reference(seed);
        for (int call = 0; call < 50; ++call)
        {
            uint32 expected;
            uint32 attempts = 0;
            do
            {
                expected = static_cast<uint32>(reference()) & mask;
                ++attempts;
            } while (expected > n);
            retried += attempts > 1 ? 1 : 0;
            ASSERT_EQ(expected, engine.drawUpTo(n)) << "n " << n << " call " << call;
        }
        EXPECT_EQ(static_cast<uint32>(reference()), engine.drawWord()) << "n " << n;
    }
    EXPECT_GT(retried, 10U); // the table does exercise rejected attempts
}

TEST(RandomEngine, UnitIntervalIncludesBothEnds)
{
    EXPECT_EQ(0.0, RandomEngine::toUnit(0));
    EXPECT_EQ(1.0, RandomEngine::toUnit(0xFFFFFFFFU));

    RandomEngine engine;
    engine.seedWord(99);
    std::mt19937 reference(99);
    EXPECT_EQ(RandomEngine::toUnit(static_cast<uint32>(reference())), engine.drawUnit());
    EXPECT_EQ(RandomEngine::toUnit(static_cast<uint32>(reference())) * -3.0, engine.drawScaled(-3.0));
}

TEST(RandomEngine, HashFoldsTimeAndClockBytesLowFirst)
{
    struct Case
    {
        sint64 time;
        uint32 clock;
        uint32 expected; // with the counter at 0
    };
    const Case cases[] = {
        {0, 0, 0},
        {1, 0, 0x23150701U}, // 257^7 mod 2^32: the first byte is folded first
        {0, 1, 0x01030301U}, // 257^3
        {0x0807060504030201LL, 0x44332211U, 0x6F2BFE8EU},
        {-1, 0xFFFFFFFFU, 0xF2E21604U}, // a time before 1970
        {1700000000, 123456, 0xF8675C8AU},
    };
    for (const Case& c : cases)
    {
        RandomEngine engine; // a counter of its own, at 0
        EXPECT_EQ(c.expected, engine.hashTimeAndClock(c.time, c.clock)) << c.time << " " << c.clock;
    }

    // The counter is added to the time hash before the clock hash is mixed in, and grows per call.
    RandomEngine engine;
    EXPECT_EQ(0U, engine.hashTimeAndClock(0, 0));
    EXPECT_EQ(1U, engine.hashTimeAndClock(0, 0));
    EXPECT_EQ(((0x23150701U + 2U) ^ 0x01030301U), engine.hashTimeAndClock(1, 1));
    RandomEngine second;
    second.hashTimeAndClock(0, 0);
    EXPECT_EQ(0xF8675C89U, second.hashTimeAndClock(1700000000, 123456)); // (h1 + 1) ^ h2, below h1 ^ h2
}

// --- Seeding from the system ---

namespace
{
sint64 fixedTime()
{
    return 1700000000;
}

uint32 fixedClock()
{
    return 123456;
}

const uint32 FALLBACK_SEED = 0xF8675C8AU; // hash of fixedTime and fixedClock, counter 0

std::vector<uint32> keyWords(size_t count)
{
    std::vector<uint32> words(count);
    for (uint32 i = 0; i < count; ++i)
    {
        words[i] = i * 2654435761U + 12345;
    }
    return words;
}
} // namespace

TEST(RandomEngine, SeedsFromAFullRandomFileElseFromTimeAndClock)
{
    struct Case
    {
        const char* name;
        size_t words; // words written to the file
        size_t extra; // bytes after them
        bool makeFile;
        bool makeFolder;
        bool fromFile;
    };
    const Case cases[] = {
        {"exactly624", 624, 0, true, false, true},
        {"longer", 700, 3, true, false, true},        // only the first 624 words are read
        {"oneWordShort", 623, 3, true, false, false}, // a partial last word fails its read
        {"empty", 0, 0, true, false, false},
        {"missing", 0, 0, false, false, false},
        {"folder", 0, 0, false, true, false},
    };
    qeltest::TempDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        const std::vector<uint32> words = keyWords(c.words);
        if (c.makeFile)
        {
            std::string bytes(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(uint32));
            bytes.append(c.extra, '\x5A');
            ASSERT_TRUE(qeltest::writeFileBytes(path, bytes));
        }
        if (c.makeFolder)
        {
            ASSERT_EQ(0, ::mkdir(path.c_str(), 0700));
        }

        RandomEngine engine;
        engine.seedFromSystem(RandomEngine::SeedSources{path.c_str(), &fixedTime, &fixedClock});
        if (c.fromFile)
        {
            RandomEngine expected;
            expected.seedWords(words.data(), 624);
            EXPECT_EQ(drawWords(expected, 700), drawWords(engine, 700));
            EXPECT_EQ(0U, engine.hashTimeAndClock(0, 0)); // the hash was not used
        }
        else
        {
            EXPECT_EQ(referenceWords(FALLBACK_SEED, 700), drawWords(engine, 700));
            // A second fall-back seed in the same second and clock tick still differs.
            engine.seedFromSystem(RandomEngine::SeedSources{path.c_str(), &fixedTime, &fixedClock});
            EXPECT_EQ(referenceWords(FALLBACK_SEED - 1, 5), drawWords(engine, 5)); // (h1 + 1) ^ h2
        }
    }
}

TEST(RandomEngine, SystemSourcesAreTheRandomDeviceAndTheClocks)
{
    const RandomEngine::SeedSources sources = RandomEngine::systemSources();
    EXPECT_STREQ("/dev/urandom", sources.randomFile);

    const sint64 before = static_cast<sint64>(std::time(nullptr));
    const sint64 now = sources.currentTime();
    const sint64 after = static_cast<sint64>(std::time(nullptr));
    EXPECT_LE(before, now);
    EXPECT_GE(after, now);

    // Processor time moves while this thread computes (bounded: 2 s of wall time).
    const uint32 start = sources.processorClock();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    volatile uint32 sink = 0;
    while (sources.processorClock() == start && std::chrono::steady_clock::now() < deadline)
    {
        for (int i = 0; i < 100000; ++i)
        {
            sink = sink + static_cast<uint32>(i);
        }
    }
    EXPECT_NE(start, sources.processorClock());

    // Two engines seeded from the device start apart.
    RandomEngine first;
    RandomEngine second;
    EXPECT_NE(drawWords(first, 4), drawWords(second, 4));
}

// --- The shared generator through qelRandom ---

TEST(qelRandom, SeamsReseedTheSharedGenerator)
{
    seams::reseedRandom(REFERENCE_KEY, 4);
    EXPECT_EQ(REFERENCE_KEY_OUTPUT, drawShared(5));
    seams::reseedRandomWord(5489);
    EXPECT_EQ(referenceWords(5489, 1500), drawShared(1500));
}

TEST(qelRandom, ThreadsDrawingAtOnceShareOneSequence)
{
    // Every word, refills included, is drawn under the engine's lock: together the threads get
    // exactly the reference's first words, none twice, none skipped.
    constexpr int THREADS = 8;
    constexpr size_t PER_THREAD = 5000; // 40000 words: about 64 refills
    seams::reseedRandomWord(5489);
    std::vector<std::vector<uint32>> drawn(THREADS);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    {
        std::vector<std::unique_ptr<qeltest::Worker>> workers;
        for (int t = 0; t < THREADS; ++t)
        {
            workers.emplace_back(new qeltest::Worker([&, t] {
                ++ready;
                while (!go)
                {
                    std::this_thread::yield();
                }
                drawn[t].reserve(PER_THREAD);
                for (size_t i = 0; i < PER_THREAD; ++i)
                {
                    drawn[t].push_back(qelRandom::getUInt32());
                }
            }));
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (ready < THREADS && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::yield();
        }
        go = true;
        for (auto& worker : workers)
        {
            EXPECT_TRUE(worker->doneWithin(5000));
        }
    }
    std::vector<uint32> all;
    for (const auto& words : drawn)
    {
        all.insert(all.end(), words.begin(), words.end());
    }
    std::vector<uint32> expected = referenceWords(5489, THREADS * PER_THREAD);
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(all == expected);
    // And the generator went on where the threads stopped.
    EXPECT_EQ(referenceWords(5489, THREADS * PER_THREAD + 1).back(), qelRandom::getUInt32());
}

TEST(qelRandom, RangesHoldTheirBoundsAlsoWhenWrapped)
{
    struct Case
    {
        uint32 min;
        uint32 max;
    };
    const Case cases[] = {
        {5, 5},
        {0, 1},
        {10, 20},
        {0, 0xFFFFFFFFU},
        {0xFFFFFFFFU, 0xFFFFFFFFU},
        {0xFFFFFFF0U, 0x0000000FU}, // max below min: the width wraps to 0x1F
        {20, 10},                   // width 2^32 - 10
    };
    seams::reseedRandomWord(1234);
    for (const Case& c : cases)
    {
        for (int i = 0; i < 2000; ++i)
        {
            const uint32 value = qelRandom::getUInt32(c.min, c.max);
            ASSERT_LE(value - c.min, c.max - c.min) << c.min << ".." << c.max << " gave " << value;
        }
    }
}

TEST(qelRandom, FullAndEmptyRangesTakeOneWordEach)
{
    seams::reseedRandomWord(42);
    const std::vector<uint32> reference = referenceWords(42, 200);
    // The full range accepts every word at the first attempt: it is the word itself.
    for (size_t i = 0; i < 100; ++i)
    {
        ASSERT_EQ(reference[i], qelRandom::getUInt32(0, 0xFFFFFFFFU));
    }
    // A range of one value always gives it, still taking one word per call.
    for (int i = 0; i < 99; ++i)
    {
        ASSERT_EQ(5U, qelRandom::getUInt32(5, 5));
    }
    EXPECT_EQ(reference[199], qelRandom::getUInt32());
}

TEST(qelRandom, DoublesStayWithinTheirBounds)
{
    struct Case
    {
        float64 min;
        float64 max;
    };
    const Case cases[] = {{0.0, 1.0}, {-1.0, 1.0}, {2.0, 4.0}, {4.0, 2.0}, {5.0, 5.0}, {-1e300, 1e300}};
    seams::reseedRandomWord(77);
    for (int i = 0; i < 2000; ++i)
    {
        const float64 unit = qelRandom::getDouble();
        ASSERT_GE(unit, 0.0);
        ASSERT_LE(unit, 1.0);
    }
    for (const Case& c : cases)
    {
        const float64 low = std::min(c.min, c.max);
        const float64 high = std::max(c.min, c.max);
        for (int i = 0; i < 2000; ++i)
        {
            const float64 value = qelRandom::getDouble(c.min, c.max);
            ASSERT_GE(value, low) << c.min << ".." << c.max;
            ASSERT_LE(value, high) << c.min << ".." << c.max;
        }
    }
}

TEST(qelRandom, NamesHaveTheLengthAndAlphabetAsked)
{
    struct Case
    {
        uint32 length;
        const char* alphabet; // null: the two-argument form
        const char* allowed;
    };
    const Case cases[] = {
        {0, nullptr, ""},
        {0, "ab", ""},
        {6, "ab", "ab"},
        {5, "z", "z"},
        {3000, nullptr, "abcdefghijklmnopqrstuvwxyz"},
        {300, "0123456789ABCDEF", "0123456789ABCDEF"},
    };
    seams::reseedRandomWord(3);
    for (const Case& c : cases)
    {
        qelString out("left over");
        if (c.alphabet == nullptr)
        {
            qelRandom::getName(out, c.length);
        }
        else
        {
            qelRandom::getName(out, c.length, c.alphabet);
        }
        const std::string text(out.c_str(), out.size());
        EXPECT_EQ(c.length, text.size());
        EXPECT_EQ(std::string::npos, text.find_first_not_of(c.allowed)) << text;
        if (c.length >= 300) // long enough to show every letter
        {
            EXPECT_EQ(std::string::npos, std::string(c.allowed).find_first_not_of(text)) << text;
        }
    }
}

TEST(qelRandom, NamesWithoutAnAlphabetAreEmptyAndDrawNothing)
{
    for (const char* alphabet : {static_cast<const char*>(nullptr), ""})
    {
        seams::reseedRandomWord(11);
        qelString out("left over");
        qelRandom::getName(out, 8, alphabet);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(referenceWords(11, 1)[0], qelRandom::getUInt32()); // no word was taken
    }
}
