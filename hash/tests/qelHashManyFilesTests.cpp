// Many files hashed one after another on one thread and on several at once, and a hash run from
// inside another's read: each digest must come out as if it were the only one, whatever block the
// reads went through before.

#include "qelFileInputStream.h"
#include "qelTestHashSupport.h"
#include "qelTestTempDir.h"
#include "internal/qelHashReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QELLIB;
using namespace qeltest;

namespace
{
constexpr uint32 BLOCK = hash::internal::READ_SIZE;
const HashAlgo ALGOS[] = {HashAlgo::Crc32, HashAlgo::Md5, HashAlgo::Sha1};

// Bytes that differ from file to file: a block still holding another file's bytes changes a digest.
std::vector<uint8> seededBytes(size_t size, uint32 seed)
{
    std::vector<uint8> bytes(size);
    uint32 x = seed * 2654435761u + 1;
    for (uint8& byte : bytes)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<uint8>(x);
    }
    return bytes;
}

struct GeneratedFile
{
    std::string path;
    std::vector<uint8> bytes;
    std::vector<uint8> digests[3]; // by ALGOS; from a buffer stream, which needs no read block
};

// Large then small sizes, so a later file reads into a block a larger one filled.
class HashManyFilesTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sDir = new TempDir();
        sFiles = new std::vector<GeneratedFile>();
        const uint32 sizes[] = {BLOCK * 4 + 17, 4096, 1, BLOCK + 1, 100, 70000, BLOCK, 0, 4097};
        uint32 seed = 1;
        for (uint32 size : sizes)
        {
            GeneratedFile file;
            file.path = sDir->file("file " + std::to_string(seed) + ".bin");
            file.bytes = seededBytes(size, seed++);
            if (!writeFileBytes(file.path, std::string(file.bytes.begin(), file.bytes.end())))
            {
                return;
            }
            for (size_t a = 0; a < 3; ++a)
            {
                file.digests[a] = digestOf(ALGOS[a], file.bytes);
            }
            sFiles->push_back(std::move(file));
        }
    }

    static void TearDownTestSuite()
    {
        delete sFiles;
        sFiles = nullptr;
        delete sDir;
        sDir = nullptr;
    }

    void SetUp() override { ASSERT_EQ(9u, sFiles->size()) << "could not write the files"; }

    static std::vector<uint8> digestOfFile(HashAlgo algo, const std::string& path)
    {
        qelFileInputStream input(path.c_str());
        return digestOf(algo, input);
    }

    static TempDir* sDir;
    static std::vector<GeneratedFile>* sFiles;
};

TempDir* HashManyFilesTest::sDir = nullptr;
std::vector<GeneratedFile>* HashManyFilesTest::sFiles = nullptr;

TEST_F(HashManyFilesTest, FilesInARowOnOneThread)
{
    // The CRC-32 of one anchor against an independent bitwise one, so the buffer digests are sound.
    const GeneratedFile& anchor = sFiles->front();
    const uint32 crc = bitwiseCrc32(anchor.bytes.data(), anchor.bytes.size());
    ASSERT_EQ((std::vector<uint8>{static_cast<uint8>(crc >> 24), static_cast<uint8>(crc >> 16),
                                  static_cast<uint8>(crc >> 8), static_cast<uint8>(crc)}),
              anchor.digests[0]);
    for (int round = 0; round < 3; ++round)
    {
        for (const GeneratedFile& file : *sFiles)
        {
            for (size_t a = 0; a < 3; ++a)
            {
                SCOPED_TRACE(testing::Message()
                             << "round " << round << ", " << file.bytes.size() << " bytes, " << algoName(ALGOS[a]));
                EXPECT_EQ(file.digests[a], digestOfFile(ALGOS[a], file.path));
            }
        }
    }
}

TEST_F(HashManyFilesTest, FilesOnSeveralThreadsAtOnce)
{
    constexpr size_t THREADS = 6;
    std::atomic<int> wrong{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < THREADS; ++t)
    {
        threads.emplace_back([t, &wrong, &done] {
            // Each thread its own order, so the threads' reads overlap on different files.
            for (size_t i = 0; i < 4 * sFiles->size(); ++i)
            {
                const GeneratedFile& file = (*sFiles)[(i * (t + 1) + t) % sFiles->size()];
                const size_t a = (i + t) % 3;
                if (digestOfFile(ALGOS[a], file.path) != file.digests[a])
                {
                    ++wrong;
                }
                ++done;
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(static_cast<int>(THREADS * 4 * sFiles->size()), done.load());
}

// Delivers a file's bytes; each read, once it has filled the caller's buffer, hashes another file
// (through another NestedHashInput when depth is above 1), as a stream's callback could.
class NestedHashInput : public qelFileInputStream
{
public:
    NestedHashInput(const GeneratedFile& own, const GeneratedFile& other, HashAlgo algo, int depth)
        : qelFileInputStream(own.path.c_str()), mOther(other), mAlgo(algo), mDepth(depth)
    {
    }
    using qelFileInputStream::read;

    uint32 read(uint8* buffer, uint32 count) override
    {
        const uint32 got = qelFileInputStream::read(buffer, count);
        std::vector<uint8> digest;
        if (mDepth > 1)
        {
            NestedHashInput inner(mOther, mOther, mAlgo, mDepth - 1);
            digest = digestOf(mAlgo, inner);
        }
        else
        {
            qelFileInputStream inner(mOther.path.c_str());
            digest = digestOf(mAlgo, inner);
        }
        const size_t a = mAlgo == HashAlgo::Crc32 ? 0 : mAlgo == HashAlgo::Md5 ? 1 : 2;
        mInnerRight = mInnerRight && digest == mOther.digests[a];
        ++mInnerRuns;
        return got;
    }

    bool innerRight() const { return mInnerRight; }
    int innerRuns() const { return mInnerRuns; }

private:
    const GeneratedFile& mOther;
    HashAlgo mAlgo;
    int mDepth;
    bool mInnerRight = true;
    int mInnerRuns = 0;
};

TEST_F(HashManyFilesTest, HashStartedFromInsideAnotherHashsRead)
{
    const GeneratedFile& large = (*sFiles)[0];
    const GeneratedFile& other = (*sFiles)[3];
    const GeneratedFile& small = (*sFiles)[1];
    struct Case
    {
        const char* label;
        const GeneratedFile& outer;
        const GeneratedFile& inner;
        int depth;
    };
    const Case cases[] = {{"large around large", large, other, 1},
                          {"large around small", large, small, 1},
                          {"small around large", small, large, 1},
                          {"three deep", other, large, 2}};
    for (const Case& c : cases)
    {
        for (size_t a = 0; a < 3; ++a)
        {
            SCOPED_TRACE(testing::Message() << c.label << ", " << algoName(ALGOS[a]));
            NestedHashInput input(c.outer, c.inner, ALGOS[a], c.depth);
            EXPECT_EQ(c.outer.digests[a], digestOf(ALGOS[a], input));
            EXPECT_GT(input.innerRuns(), 0);
            EXPECT_TRUE(input.innerRight());
            // The thread's block is free again: plain files still come out right.
            EXPECT_EQ(c.inner.digests[a], digestOfFile(ALGOS[a], c.inner.path));
        }
    }
}
} // namespace
