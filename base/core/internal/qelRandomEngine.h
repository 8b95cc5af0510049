#pragma once
// The library's random generator: 32-bit MT19937, word for word the published reference generator.
//
// qelBase holds one instance for the whole process (instance()), built and seeded from the system
// while the library loads. Every draw, and the refill it may start, runs under the engine's mutex:
// without it two threads racing through a refill run the position past the state and hand out
// words twice. The members are inline so that tests can run engines of their own; the shared one is
// reached only through qelRandom and the reseeding seams.

#include "qelPlatformFs.h"
#include "qelPlatformTime.h"
#include "qelTypes.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace QELLIB
{
class RandomEngine
{
public:
    static constexpr uint32 STATE_SIZE = 624;

    // Where seedFromSystem takes its seed; tests put in a file and clocks of their own.
    struct SeedSources
    {
        const char* randomFile;     // 624 words are read from it
        sint64 (*currentTime)();    // seconds since 1970
        uint32 (*processorClock)(); // the runtime's clock()
    };

    static SeedSources systemSources()
    {
        return SeedSources{"/dev/urandom", &platform::time::getCurrentTime, &platform::time::getProcessorClock};
    }

    RandomEngine() { seedFromSystem(); }

    RandomEngine(const RandomEngine&) = delete;
    RandomEngine& operator=(const RandomEngine&) = delete;

    // The process-wide engine inside qelBase (not reachable from other modules).
    static RandomEngine& instance();

    uint32 drawWord()
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return drawWordLocked();
    }

    // [0, 1]: 0 and 0xFFFFFFFF map to exactly 0.0 and 1.0.
    float64 drawUnit() { return toUnit(drawWord()); }

    float64 drawScaled(float64 n) { return drawUnit() * n; }

    // [0, n] without bias: draws words masked to n's bit width until one is at most n. Every
    // attempt takes one word, also for n = 0.
    uint32 drawUpTo(uint32 n)
    {
        uint32 mask = n | (n >> 1);
        mask |= mask >> 2;
        mask |= mask >> 4;
        mask |= mask >> 8;
        mask |= mask >> 16;
        uint32 value;
        do
        {
            value = drawWord() & mask;
        } while (value > n);
        return value;
    }

    void seedWord(uint32 seed)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        initState(seed);
        refill();
    }

    // The reference generator's seeding by an array. An empty or null key acts as the key {0}
    // (the reference reads key[0] regardless).
    void seedWords(const uint32* key, uint32 count)
    {
        static constexpr uint32 ZERO_KEY = 0;
        if (key == nullptr || count == 0)
        {
            key = &ZERO_KEY;
            count = 1;
        }
        std::lock_guard<std::mutex> guard(mMutex);
        initState(19650218U);
        uint32 i = 1;
        uint32 j = 0;
        for (uint32 k = (STATE_SIZE > count ? STATE_SIZE : count); k > 0; --k)
        {
            mState[i] = (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1664525U)) + key[j] + j;
            ++i;
            ++j;
            if (i >= STATE_SIZE)
            {
                mState[0] = mState[STATE_SIZE - 1];
                i = 1;
            }
            if (j >= count)
            {
                j = 0;
            }
        }
        for (uint32 k = STATE_SIZE - 1; k > 0; --k)
        {
            mState[i] = (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1566083941U)) - i;
            ++i;
            if (i >= STATE_SIZE)
            {
                mState[0] = mState[STATE_SIZE - 1];
                i = 1;
            }
        }
        mState[0] = 0x80000000U;
        refill();
    }

    void seedFromSystem() { seedFromSystem(systemSources()); }

    // 624 words of the random file when all of them can be read, else the time and clock hash.
    void seedFromSystem(const SeedSources& sources)
    {
        uint32 words[STATE_SIZE];
        if (readWords(sources.randomFile, words))
        {
            seedWords(words, STATE_SIZE);
        }
        else
        {
            seedWord(hashTimeAndClock(sources.currentTime(), sources.processorClock()));
        }
    }

    // Folds the bytes of t and c (least significant first) and adds a counter that grows with each
    // call, so two fall-back seeds within one clock tick still differ. The counter belongs to the
    // engine, of which the process has one.
    uint32 hashTimeAndClock(sint64 t, uint32 c)
    {
        uint32 timeHash = 0;
        const uint64 time = static_cast<uint64>(t);
        for (int byte = 0; byte < 8; ++byte)
        {
            timeHash = timeHash * 257U + static_cast<uint32>((time >> (8 * byte)) & 0xFF);
        }
        uint32 clockHash = 0;
        for (int byte = 0; byte < 4; ++byte)
        {
            clockHash = clockHash * 257U + ((c >> (8 * byte)) & 0xFF);
        }
        return (timeHash + mHashCounter.fetch_add(1)) ^ clockHash;
    }

    static float64 toUnit(uint32 word) { return static_cast<float64>(word) * (1.0 / 4294967295.0); }

private:
    uint32 drawWordLocked()
    {
        if (mLeft == 0)
        {
            refill();
        }
        --mLeft;
        uint32 y = mState[mPosition++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680U;
        y ^= (y << 15) & 0xEFC60000U;
        y ^= y >> 18;
        return y;
    }

    // In place: words below k are already the new ones when word k is made.
    void refill()
    {
        for (uint32 k = 0; k < STATE_SIZE; ++k)
        {
            const uint32 next = mState[(k + 1) % STATE_SIZE];
            const uint32 mixed = (mState[k] & 0x80000000U) | (next & 0x7FFFFFFFU);
            mState[k] = mState[(k + 397) % STATE_SIZE] ^ (mixed >> 1) ^ ((next & 1U) != 0 ? 0x9908B0DFU : 0U);
        }
        mLeft = STATE_SIZE;
        mPosition = 0;
    }

    void initState(uint32 seed)
    {
        mState[0] = seed;
        for (uint32 i = 1; i < STATE_SIZE; ++i)
        {
            mState[i] = 1812433253U * (mState[i - 1] ^ (mState[i - 1] >> 30)) + i;
        }
    }

    // One read of one 4-byte item per word, stopping at the first that fails.
    static bool readWords(const char* path, uint32 (&words)[STATE_SIZE])
    {
        std::unique_ptr<platform::fs::StdFile> file = platform::fs::StdFile::open(path, "rb");
        if (!file)
        {
            return false;
        }
        uint32 count = 0;
        while (count < STATE_SIZE && file->read(&words[count], sizeof(uint32)) == sizeof(uint32))
        {
            ++count;
        }
        file->close();
        return count == STATE_SIZE;
    }

    std::mutex mMutex;
    uint32 mState[STATE_SIZE] = {};
    uint32 mPosition = 0; // next word handed out
    uint32 mLeft = 0;     // words left before the next refill
    std::atomic<uint32> mHashCounter{0};
};
} // namespace QELLIB
