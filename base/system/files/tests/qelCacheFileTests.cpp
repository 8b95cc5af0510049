/*
 * Tests the expiring key-value cache template qelCacheT and the file cache qelCacheFile, which
 * caches FILE_DATA records by path. The cache tests build small int caches with expiry seconds far
 * in the past or future, and check order, replacement rules, purging and copying through keysOf,
 * which reads items by position without a purge. The file-cache tests write real files in a
 * temporary folder, pass them to the cache in the library's path form, and check that retreive
 * loads once and then serves cached bytes until reload, clear or expiry. They also check that
 * every failure leaves the caller's record untouched and how the time to live turns into an expiry
 * second.
 */
#include "qelCacheFile.h"
#include "qelCacheT.h"
#include "qelFile.h"
#include "qelPlatformFs.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QELLIB;

namespace
{
// ---------------------------------------------------------------------------------------------
// qelCacheT

using IntCache = qelCacheT<qelString, int>;

const uint64 PAST = 1;                // 1970: purged by every find
const uint64 FUTURE = 32535215999ull; // 3000/12/31: never purged here
// Current second in the same raw unit the cache compares expiries against; the timing tests read
// it twice to tell whether a second boundary was crossed between the readings.
uint64 now()
{
    return qelTime::now().getRawTime();
}

// The keys in the cache's order, expired ones included (no purge).
std::string keysOf(const IntCache& cache)
{
    std::string keys;
    for (uint32 i = 0; i < cache.size(); ++i)
    {
        // Joins the keys with commas and no trailing comma: items a, b and c give "a,b,c", and an
        // empty cache gives "".
        keys += std::string(keys.empty() ? "" : ",") + cache.at(i).key.c_str();
    }
    return keys;
}

// Baseline of three items that do not expire during a test, keys a, b, c with values 1, 2, 3 in
// that order.
IntCache threeItems()
{
    IntCache cache;
    cache.add("a", 1, FUTURE);
    cache.add("b", 2, FUTURE);
    cache.add("c", 3, FUTURE);
    return cache;
}

TEST(qelCacheT, AddAppendsInOrderAndNeverReplaces)
{
    IntCache cache = threeItems();
    EXPECT_EQ("a,b,c", keysOf(cache));
    // A second add of b with a new value and expiry leaves the first b in place, still with value
    // 2 and expiry FUTURE, as the find below shows.
    cache.add("b", 20, FUTURE - 5);
    EXPECT_EQ("a,b,c", keysOf(cache));
    const IntCache::ITEM* item = cache.find("b");
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(2, item->value);
    EXPECT_EQ(FUTURE, item->expiry.getRawTime());
    cache.add("d", 4, FUTURE);
    EXPECT_EQ("a,b,c,d", keysOf(cache));
}

TEST(qelCacheT, UpdateSetAndTouchChangeOnlyWhatTheySay)
{
    // One row per operation and per whether the key exists beforehand; a value of 0 means the key
    // must be absent afterwards, so no row stores 0 as a real value.
    struct Case
    {
        const char* name;
        void (*apply)(IntCache& cache, const char* key);
        bool present;     // the key is there before
        std::string keys; // afterwards
        int value;        // of the key afterwards (0: absent)
        uint64 expiry;    // of the key afterwards
    };
    const Case cases[] = {
        {"update present", [](IntCache& c, const char* k) { c.update(k, 9, FUTURE - 1); }, true, "a,b,c", 9,
         FUTURE - 1},
        {"update absent", [](IntCache& c, const char* k) { c.update(k, 9, FUTURE - 1); }, false, "a,b,c", 0, 0},
        {"set present", [](IntCache& c, const char* k) { c.set(k, 9, FUTURE - 1); }, true, "a,b,c", 9, FUTURE - 1},
        {"set absent", [](IntCache& c, const char* k) { c.set(k, 9, FUTURE - 1); }, false, "a,b,c,x", 9, FUTURE - 1},
        {"touch present", [](IntCache& c, const char* k) { c.touch(k, FUTURE - 1); }, true, "a,b,c", 2, FUTURE - 1},
        {"touch absent", [](IntCache& c, const char* k) { c.touch(k, FUTURE - 1); }, false, "a,b,c", 0, 0},
        {"add present", [](IntCache& c, const char* k) { c.add(k, 9, FUTURE - 1); }, true, "a,b,c", 2, FUTURE},
        {"add absent", [](IntCache& c, const char* k) { c.add(k, 9, FUTURE - 1); }, false, "a,b,c,x", 9, FUTURE - 1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        IntCache cache = threeItems();
        // b is an existing key in the middle of the three; x is one they lack.
        const char* key = test.present ? "b" : "x";
        test.apply(cache, key);
        EXPECT_EQ(test.keys, keysOf(cache));
        const IntCache::ITEM* item = cache.find(key);
        // An absent key ends the row here, since there is no item whose value or expiry could be
        // checked.
        if (test.value == 0)
        {
            EXPECT_EQ(nullptr, item);
            continue;
        }
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(test.value, item->value);
        EXPECT_EQ(test.expiry, item->expiry.getRawTime());
        // The other items keep theirs.
        ASSERT_NE(nullptr, cache.find("a"));
        EXPECT_EQ(1, cache.find("a")->value);
        EXPECT_EQ(FUTURE, cache.find("a")->expiry.getRawTime());
    }
}

TEST(qelCacheT, FindPurgesExpiredItemsAndTheRestKeepTheirOrder)
{
    IntCache cache;
    cache.add("a", 1, PAST);
    cache.add("b", 2, FUTURE);
    cache.add("c", 3, PAST);
    cache.add("d", 4, FUTURE);
    cache.add("e", 5, PAST);
    // add's own find purges the items before it, so make them expire afterwards.
    EXPECT_EQ("b,d,e", keysOf(cache));
    // Trace so far: add b purged a, c was added after its own purge, add d purged c, and e was
    // added after add e's purge, giving b,d,e.
    cache.touch("b", PAST); // the item found stays until the next purge
    cache.add("f", 6, FUTURE);
    // touch b's own find purged e, then add f's find purged the now expired b, leaving d followed
    // by the new f.
    EXPECT_EQ("d,f", keysOf(cache));
    cache.add("g", 7, FUTURE);
    cache.touch("f", PAST);
    // find purges before it looks, so f, just marked expired, is gone before the lookup and the
    // list closes up to d,g.
    EXPECT_EQ(nullptr, cache.find("f"));
    EXPECT_EQ("d,g", keysOf(cache));
    // at gives writable access, so d's expiry changes without any find; the explicit purge then
    // drops d and keeps g.
    cache.at(0).expiry = PAST;
    cache.purge();
    EXPECT_EQ("g", keysOf(cache));

    IntCache six;
    for (const char* key : {"a", "b", "c", "d", "e", "f"})
    {
        six.add(key, 0, FUTURE);
    }
    // Positions 0, 2 and 5 are a, c and f: the first, a middle and the last item, so purge must
    // remove items that are not next to each other and at both ends, leaving b,d,e.
    for (uint32 position : {0u, 2u, 5u})
    {
        six.at(position).expiry = PAST;
    }
    six.purge();
    EXPECT_EQ("b,d,e", keysOf(six));
}

TEST(qelCacheT, AnItemExpiringInTheCurrentSecondStays)
{
    // Retried when the second changes in between; two changes in a row are all it can take.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        IntCache cache;
        const uint64 before = now();
        cache.add("a", 1, before);
        // The item expiring in the current second must stay while the one a second earlier is
        // purged, so an item counts as expired only once its expiry is before the current second.
        cache.add("old", 2, before - 1);
        const bool found = cache.find("a") != nullptr;
        const bool foundOld = cache.find("old") != nullptr;
        // The result only counts when no second boundary fell between the reading of before and
        // the two finds.
        if (now() == before)
        {
            EXPECT_TRUE(found);
            EXPECT_FALSE(foundOld);
            return;
        }
    }
    ADD_FAILURE() << "the second changed in every attempt";
}

TEST(qelCacheT, FindIsExactAndCaseSensitive)
{
    IntCache cache;
    cache.add("Key", 1, FUTURE);
    cache.add("key", 2, FUTURE);
    cache.add("key ", 3, FUTURE);
    EXPECT_EQ("Key,key,key ", keysOf(cache));
    const struct
    {
        const char* key;
        int value;
    } cases[] = {{"Key", 1}, {"key", 2}, {"key ", 3}, {"KEY", 0}, {"ke", 0}, {"", 0}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.key);
        const IntCache::ITEM* item = cache.find(test.key);
        EXPECT_EQ(test.value, item == nullptr ? 0 : item->value);
    }
}

TEST(qelCacheT, ClearAndDeepCopies)
{
    IntCache cache = threeItems();
    IntCache copy(cache);
    IntCache assigned;
    assigned.add("z", 26, FUTURE);
    assigned = cache;
    // Changing and then clearing the source after the copy and the assignment shows that both hold
    // their own items: they still read a with value 1.
    cache.update("a", 100, FUTURE);
    cache.clear();
    EXPECT_EQ(0u, cache.size());
    EXPECT_EQ(nullptr, cache.find("a"));
    for (IntCache* other : {&copy, &assigned})
    {
        EXPECT_EQ("a,b,c", keysOf(*other));
        ASSERT_NE(nullptr, other->find("a"));
        EXPECT_EQ(1, other->find("a")->value);
    }
    // Self-assignment through a const reference must leave the three items as they were.
    const IntCache& same = assigned;
    assigned = same;
    EXPECT_EQ("a,b,c", keysOf(assigned));
}

// Counts the calls that go through the virtual table.
class CountingCache : public IntCache
{
public:
    // Each override counts and then forwards to the base, so the cache behaves exactly as an
    // IntCache while the counts grow.
    void purge() override
    {
        ++purges;
        IntCache::purge();
    }
    ITEM* find(const qelString& key) override
    {
        ++finds;
        return IntCache::find(key);
    }
    int purges = 0;
    int finds = 0;
};

TEST(qelCacheT, OperationsGoThroughFindAndFindThroughPurge)
{
    const struct
    {
        const char* name;
        void (*apply)(IntCache& cache);
    } cases[] = {
        {"add", [](IntCache& c) { c.add("a", 1, FUTURE); }}, {"update", [](IntCache& c) { c.update("a", 1, FUTURE); }},
        {"set", [](IntCache& c) { c.set("a", 1, FUTURE); }}, {"touch", [](IntCache& c) { c.touch("a", FUTURE); }},
        {"find", [](IntCache& c) { c.find("a"); }},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        CountingCache cache;
        test.apply(cache);
        // Every operation reaches find at least once, and the counts must match, which holds when
        // each find purges once and nothing else purges.
        EXPECT_GE(cache.finds, 1);
        EXPECT_EQ(cache.finds, cache.purges);
    }
}

TEST(qelCacheT, CompilesForOtherKeysAndValues)
{
    qelCacheT<int, std::vector<std::string>> cache;
    cache.add(7, {"x", "y"}, FUTURE);
    cache.set(8, {"z"}, FUTURE);
    cache.set(7, {"w"}, FUTURE);
    ASSERT_NE(nullptr, cache.find(7));
    EXPECT_EQ(std::vector<std::string>{"w"}, cache.find(7)->value);
    EXPECT_EQ(2u, cache.size());
    // set on the existing key 7 replaced its value in place, so 7 keeps position 0 and 8 stays at
    // position 1, with two items in all.
    EXPECT_EQ(8, cache.at(1).key);
}

TEST(qelCacheT, TheLibrarysInstantiationForFilesIsUsable)
{
    qelCacheT<qelString, qelCacheFile::FILE_DATA> cache;
    qelCacheFile::FILE_DATA data;
    data.size = 2;
    data.content.set(reinterpret_cast<const uint8*>("ab"), 2);
    cache.add("C:\\a", data, FUTURE);
    // Changing the caller's record after add must not reach the cached one, and the copy must
    // outlive clearing the original, so the content bytes are held by each cache, not shared.
    data.content[0] = 'x';
    qelCacheT<qelString, qelCacheFile::FILE_DATA> copy(cache);
    cache.clear();
    const auto* item = copy.find("C:\\a");
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(2u, item->value.size);
    ASSERT_EQ(2u, item->value.content.getSize());
    EXPECT_EQ('a', item->value.content[0]);
    // A key differing only in the case of the drive letter is not found, so paths are compared
    // byte for byte.
    EXPECT_EQ(nullptr, copy.find("c:\\a"));
}

// ---------------------------------------------------------------------------------------------
// qelCacheFile

class qelCacheFileTest : public testing::Test
{
protected:
    // native is the path in the operating system's form, used to write files directly; lib
    // converts it to the library's form, which is what qelCacheFile takes.
    std::string native(const std::string& name) const { return mDir.file(name); }
    std::string lib(const std::string& name) const { return platform::fs::toLibraryPath(mDir.file(name)); }

    // Writes the bytes and returns the library path for the cache calls; a failed write is
    // recorded but the test goes on.
    std::string makeFile(const std::string& name, const std::string& bytes)
    {
        EXPECT_TRUE(qeltest::writeFileBytes(native(name), bytes)) << name;
        return lib(name);
    }

    static std::string bytesOf(const qelCacheFile::FILE_DATA& data)
    {
        const char* bytes = reinterpret_cast<const char*>(data.content.getBuffer());
        // The null check turns a missing buffer, as an empty record may have, into an empty string
        // instead of building a string from a null pointer.
        return bytes == nullptr ? std::string() : std::string(bytes, data.content.getSize());
    }

    // True with data holding exactly bytes.
    static ::testing::AssertionResult holds(const qelCacheFile::FILE_DATA& data, const std::string& bytes)
    {
        // The size field, the buffer's size and the bytes are checked separately, so a record
        // whose size field disagrees with its content fails as well.
        if (data.size != bytes.size() || data.content.getSize() != bytes.size() || bytesOf(data) != bytes)
        {
            return ::testing::AssertionFailure() << "size " << data.size << ", content of " << data.content.getSize()
                                                 << " bytes, expected " << bytes.size() << " bytes";
        }
        return ::testing::AssertionSuccess();
    }

    static std::string retreived(qelCacheFile& cache, const std::string& path)
    {
        qelCacheFile::FILE_DATA data;
        // Failures are recorded without stopping the test; the returned bytes are then compared by
        // the caller.
        EXPECT_TRUE(cache.retreive(path.c_str(), data)) << path;
        EXPECT_EQ(data.size, data.content.getSize());
        return bytesOf(data);
    }

    // A record that no operation leaves as it is by chance.
    static qelCacheFile::FILE_DATA marked()
    {
        qelCacheFile::FILE_DATA data;
        data.size = 3;
        data.content.set(reinterpret_cast<const uint8*>("old"), 3);
        return data;
    }

    // Waits on the clock until the current second is at least the given one.
    static void waitUntil(uint64 second)
    {
        // Polls every 20 ms, so it returns at most about 20 ms after the awaited second begins.
        while (now() < second)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    qeltest::TempDir mDir;
};

std::string pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
    {
        // Bytes that depend on their position, so a shifted, shortened or repeated read gives
        // different content; the same length always gives the same bytes.
        bytes[i] = static_cast<char>((i * 131 + (i >> 8)) & 0xFF);
    }
    return bytes;
}

TEST_F(qelCacheFileTest, RetreiveLoadsOnceAndServesTheSameBytesWhileTheFileChanges)
{
    // Sizes just below, at and just above 4096, and just over 1 MiB, each with a second content of
    // a different length, so a stale size or a short read would show.
    const struct
    {
        const char* name;
        std::string first;
        std::string second;
    } cases[] = {
        {"empty", "", "now filled"},
        {"one byte", "x", ""},
        {"zeros inside", std::string("a\0b\0\0", 5), "abc"},
        {"4095 bytes", pattern(4095), pattern(10)},
        {"4096 bytes", pattern(4096), pattern(4097)},
        {"4097 bytes", pattern(4097), pattern(4096)},
        {"1 MiB and 3", pattern((1u << 20) + 3), "tiny"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        const std::string path = makeFile("file.bin", test.first);
        qelCacheFile cache;
        // The record starts with content "old", so even the empty file shows that retreive
        // replaces the record rather than leaving or appending to it.
        qelCacheFile::FILE_DATA data = marked();
        ASSERT_TRUE(cache.retreive(path.c_str(), data));
        EXPECT_TRUE(holds(data, test.first));
        // The file changes on disk, yet the next retreive must still hand out the first bytes from
        // the cache.
        ASSERT_TRUE(qeltest::writeFileBytes(native("file.bin"), test.second));
        qelCacheFile::FILE_DATA again;
        ASSERT_TRUE(cache.retreive(path.c_str(), again));
        EXPECT_TRUE(holds(again, test.first));
        // The record is the caller's own copy.
        if (data.size > 0)
        {
            // Flipping the first byte of the caller's record must not change what the cache
            // returns.
            data.content[0] ^= 0xFF;
            EXPECT_EQ(test.first, retreived(cache, path));
        }
        // reload with a record reads the disk again, fills the record and replaces the cached
        // entry, as the following retreive shows.
        ASSERT_TRUE(cache.reload(path.c_str(), data));
        EXPECT_TRUE(holds(data, test.second));
        EXPECT_EQ(test.second, retreived(cache, path));
    }
}

TEST_F(qelCacheFileTest, ReloadReadsAgainAndReplacesTheEntry)
{
    const std::string path = makeFile("file.txt", "one");
    qelCacheFile cache;
    EXPECT_EQ("one", retreived(cache, path));
    ASSERT_TRUE(qeltest::writeFileBytes(native("file.txt"), "two!"));
    EXPECT_TRUE(cache.reload(path.c_str()));
    EXPECT_EQ("two!", retreived(cache, path));
    // reload also loads a path that was not cached.
    const std::string other = makeFile("other.txt", "three");
    EXPECT_TRUE(cache.reload(other.c_str()));
    // The change on disk after reload is not seen, so reload of an uncached path put an entry in
    // the cache.
    ASSERT_TRUE(qeltest::writeFileBytes(native("other.txt"), "changed"));
    EXPECT_EQ("three", retreived(cache, other));
}

TEST_F(qelCacheFileTest, ClearMakesTheNextRetreiveReadTheDisk)
{
    const std::string path = makeFile("file.txt", "one");
    qelCacheFile cache;
    EXPECT_EQ("one", retreived(cache, path));
    ASSERT_TRUE(qeltest::writeFileBytes(native("file.txt"), "two"));
    EXPECT_EQ("one", retreived(cache, path));
    cache.clear();
    EXPECT_EQ("two", retreived(cache, path));
}

TEST_F(qelCacheFileTest, TwoSpellingsOfOnePathAreTwoEntries)
{
    const std::string path = makeFile("file.txt", "one");
    // The same file spelled with a ".\" component: the cache keys on the spelling, so this name is
    // read from disk and gives "two", while the first spelling keeps "one".
    const std::string spelled = platform::fs::toLibraryPath(mDir.path()) + "\\.\\file.txt";
    qelCacheFile cache;
    EXPECT_EQ("one", retreived(cache, path));
    ASSERT_TRUE(qeltest::writeFileBytes(native("file.txt"), "two"));
    EXPECT_EQ("two", retreived(cache, spelled));
    EXPECT_EQ("one", retreived(cache, path));
}

TEST_F(qelCacheFileTest, TimeToLive)
{
    qelCacheFile cache;
    // The default time to live is 3600 seconds; setTTL stores any int as given, including zero,
    // negatives and both extremes.
    EXPECT_EQ(3600, cache.getTTL());
    for (int ttl : {60, 0, -1, -3600, INT_MIN, INT_MAX})
    {
        cache.setTTL(ttl);
        EXPECT_EQ(ttl, cache.getTTL());
    }
}

TEST_F(qelCacheFileTest, LongTimesToLiveKeepTheEntry)
{
    // The longest must not wrap the expiry into the past.
    for (int ttl : {3600, INT_MAX})
    {
        SCOPED_TRACE(ttl);
        const std::string path = makeFile("file.txt", "one");
        qelCacheFile cache;
        cache.setTTL(ttl);
        EXPECT_EQ("one", retreived(cache, path));
        ASSERT_TRUE(qeltest::writeFileBytes(native("file.txt"), "two"));
        // Still the first bytes after the change on disk, so even INT_MAX seconds added to the
        // current second gave an expiry that is not before it.
        EXPECT_EQ("one", retreived(cache, path));
    }
}

TEST_F(qelCacheFileTest, ZeroAndNegativeTimesToLiveLastTheSecondOfTheLoad)
{
    for (int ttl : {0, -1, INT_MIN})
    {
        SCOPED_TRACE(ttl);
        const std::string path = makeFile("file.txt", "one");
        qelCacheFile cache;
        cache.setTTL(ttl);
        uint64 loaded = 0;
        // Retried when the second changes during the two calls; that rarely happens twice.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            ASSERT_TRUE(qeltest::writeFileBytes(native("file.txt"), "one"));
            cache.clear();
            const uint64 before = now();
            qelCacheFile::FILE_DATA first;
            const bool loadedOne = cache.retreive(path.c_str(), first);
            ASSERT_TRUE(qeltest::writeFileBytes(native("file.txt"), "two"));
            qelCacheFile::FILE_DATA second;
            const bool cachedOne = cache.retreive(path.c_str(), second);
            // With a time to live of zero or less, the entry's expiry is the load's own second, so
            // within that second the second retreive still serves "one"; this only counts when the
            // second has not changed.
            if (now() == before)
            {
                EXPECT_TRUE(loadedOne);
                EXPECT_TRUE(cachedOne);
                EXPECT_TRUE(holds(first, "one"));
                EXPECT_TRUE(holds(second, "one"));
                loaded = before;
                break;
            }
        }
        ASSERT_NE(0u, loaded) << "the second changed in every attempt";
        waitUntil(loaded + 1);
        // Once the next second has begun, the entry has expired and the disk, now holding "two",
        // is read again.
        EXPECT_EQ("two", retreived(cache, path));
    }
}

TEST_F(qelCacheFileTest, EntriesExpireAfterTheirTimeToLiveAndReloadRenewsTheExpiry)
{
    const std::string kept = makeFile("kept.txt", "kept one");
    const std::string renewed = makeFile("renewed.txt", "renewed one");
    const std::string shortLived = makeFile("short.txt", "short one");
    qelCacheFile cache;
    EXPECT_EQ("kept one", retreived(cache, kept));
    EXPECT_EQ("renewed one", retreived(cache, renewed));
    cache.setTTL(1); // for files loaded from now on
    const uint64 loaded = now();
    EXPECT_EQ("short one", retreived(cache, shortLived));
    EXPECT_TRUE(cache.reload(renewed.c_str()));
    const uint64 reloaded = now();
    for (const char* name : {"kept.txt", "renewed.txt", "short.txt"})
    {
        ASSERT_TRUE(qeltest::writeFileBytes(native(name), std::string(name) + " two"));
    }
    // Expired once the current second is later than the load's second plus one.
    waitUntil(reloaded + 2);
    EXPECT_LE(loaded, reloaded);
    // kept was loaded under 3600 seconds and setTTL did not change its entry, so it still serves
    // the old bytes; renewed took the one-second expiry from its reload, and short from its load.
    EXPECT_EQ("kept one", retreived(cache, kept));
    EXPECT_EQ("renewed.txt two", retreived(cache, renewed));
    EXPECT_EQ("short.txt two", retreived(cache, shortLived));
}

TEST_F(qelCacheFileTest, AMissingFileInAWritableFolderIsCreatedEmpty)
{
    // A path whose file is missing in a writable folder makes retreive create the file, which stat
    // confirms, and replace the marked record with an empty one.
    const std::string path = lib("missing.txt");
    qelCacheFile cache;
    qelCacheFile::FILE_DATA data = marked();
    ASSERT_TRUE(cache.retreive(path.c_str(), data));
    EXPECT_EQ(0u, data.size);
    EXPECT_EQ(0u, data.content.getSize());
    struct stat status;
    EXPECT_EQ(0, stat(native("missing.txt").c_str(), &status));
    // Cached empty: content written afterwards is not seen.
    ASSERT_TRUE(qeltest::writeFileBytes(native("missing.txt"), "later"));
    EXPECT_EQ("", retreived(cache, path));
}

TEST_F(qelCacheFileTest, PathsThatCannotBeOpenedGiveFalseAndChangeNothing)
{
    // Each case starts with a cache that already holds present, so that a failure can be shown to
    // leave entries already there alone.
    ASSERT_EQ(0, mkdir(native("folder").c_str(), 0700));
    const std::string present = makeFile("present.txt", "present");
    const struct
    {
        const char* name;
        std::string path;
    } cases[] = {
        {"folder", lib("folder")},
        {"in a missing folder", lib("nothing") + "\\file.txt"},
        {"below a file", present + "\\file.txt"},
        {"empty", ""},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        qelCacheFile cache;
        EXPECT_EQ("present", retreived(cache, present));
        qelCacheFile::FILE_DATA data = marked();
        // All three calls fail, and the marked record still holds "old" after each of them.
        EXPECT_FALSE(cache.retreive(test.path.c_str(), data));
        EXPECT_TRUE(holds(data, "old"));
        EXPECT_FALSE(cache.reload(test.path.c_str(), data));
        EXPECT_TRUE(holds(data, "old"));
        EXPECT_FALSE(cache.reload(test.path.c_str()));
        EXPECT_TRUE(holds(data, "old"));
        // The entries already there stay.
        ASSERT_TRUE(qeltest::writeFileBytes(native("present.txt"), "changed"));
        EXPECT_EQ("present", retreived(cache, present));
        ASSERT_TRUE(qeltest::writeFileBytes(native("present.txt"), "present"));
    }
    qelCacheFile cache;
    qelCacheFile::FILE_DATA data = marked();
    // A null path fails the same way, leaving the record unchanged.
    EXPECT_FALSE(cache.retreive(nullptr, data));
    EXPECT_FALSE(cache.reload(nullptr, data));
    EXPECT_FALSE(cache.reload(nullptr));
    EXPECT_TRUE(holds(data, "old"));
}

TEST_F(qelCacheFileTest, AFileHeldForWritingIsNotCached)
{
    // Permission bits do not stop root; a writer's share mode stops everyone.
    const std::string path = makeFile("held.txt", "content");
    qelCacheFile cache;
    qelCacheFile::FILE_DATA data = marked();
    {
        // The writer is open only inside this block; while it holds the file both loads fail, and
        // after it closes the same path is read and cached normally.
        qelFile writer(path.c_str());
        ASSERT_TRUE(writer.open(qelFile::WRITE));
        EXPECT_FALSE(cache.retreive(path.c_str(), data));
        EXPECT_FALSE(cache.reload(path.c_str(), data));
        EXPECT_TRUE(holds(data, "old"));
    }
    EXPECT_EQ("content", retreived(cache, path));
}

TEST_F(qelCacheFileTest, FilesOfFourGibibytesOrMoreAreRefused)
{
    // Exactly 4 GiB and 10 bytes more; a sparse file reaches that size without writing its bytes.
    for (long long size : {4LL << 30, (4LL << 30) + 10})
    {
        SCOPED_TRACE(size);
        const std::string name = "sparse" + std::to_string(size);
        const int fd = ::open(native(name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // ftruncate extends the file without writing data; a file system that refuses skips the
        // test instead of failing it.
        const bool sparse = ::ftruncate(fd, size) == 0;
        ::close(fd);
        if (!sparse)
        {
            GTEST_SKIP() << "the temporary file system refuses a sparse file of 4 GiB";
        }
        const std::string path = lib(name);
        qelCacheFile cache;
        qelCacheFile::FILE_DATA data = marked();
        EXPECT_FALSE(cache.retreive(path.c_str(), data));
        EXPECT_FALSE(cache.reload(path.c_str(), data));
        EXPECT_FALSE(cache.reload(path.c_str()));
        EXPECT_TRUE(holds(data, "old"));
        // Nothing was cached: a file that now fits is read.
        ASSERT_EQ(0, ::truncate(native(name).c_str(), 5));
        // Truncating to 5 bytes leaves five zero bytes, and reading them shows that the refused
        // size left no entry behind.
        EXPECT_EQ(std::string(5, '\0'), retreived(cache, path));
        ::unlink(native(name).c_str());
    }
}

TEST_F(qelCacheFileTest, BytesAFileAnnouncesButDoesNotDeliverAreZeros)
{
    // sysfs attributes announce a page and deliver a line.
    const char* attribute = "/sys/devices/system/cpu/online";
    std::string delivered;
    struct stat status;
    // Skipped unless the attribute exists, can be read, and announces more bytes than it delivers.
    if (stat(attribute, &status) != 0 || !qeltest::readFileBytes(attribute, delivered) ||
        static_cast<size_t>(status.st_size) <= delivered.size())
    {
        GTEST_SKIP() << attribute << " is missing or delivers what it announces";
    }
    const std::string path = platform::fs::toLibraryPath(attribute);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // A used heap block of the size first, so that leftovers would show.
        {
            // A heap block of the announced size, filled with 0xA5 and then freed, so leftover
            // bytes would differ from the zeros expected after the delivered text.
            std::vector<uint8> garbage(static_cast<size_t>(status.st_size), 0xA5);
            EXPECT_EQ(0xA5, garbage.back());
        }
        qelCacheFile cache;
        qelCacheFile::FILE_DATA data;
        // Round 0 goes through retreive and round 1 through reload, each with a fresh cache.
        if (round == 0)
        {
            ASSERT_TRUE(cache.retreive(path.c_str(), data));
        }
        else
        {
            ASSERT_TRUE(cache.reload(path.c_str(), data));
        }
        // The record's size is the announced size, not the delivered one.
        ASSERT_EQ(static_cast<uint32>(status.st_size), data.size);
        const std::string bytes = bytesOf(data);
        ASSERT_EQ(bytes.size(), data.size);
        EXPECT_EQ(delivered, bytes.substr(0, delivered.size()));
        // Past the delivered text, every byte up to the announced size must be zero.
        EXPECT_EQ(std::string(bytes.size() - delivered.size(), '\0'), bytes.substr(delivered.size()));
    }
}
} // namespace
