// The frame hash() shares: how it reads, what it writes, and what it leaves to the caller's streams.

#include "qelTestHashSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::hash;
using namespace qeltest;

// The interface cannot be instantiated, and a concrete function deleted through a qelIHashFunction
// pointer runs its own destructor.
static_assert(std::is_abstract<qelIHashFunction>::value && std::has_virtual_destructor<qelIHashFunction>::value,
              "an interface deleted through its pointer");
// checkSharedStreams copy-constructs and assigns each concrete function, so copying and assignment
// must compile for all three.
static_assert(std::is_copy_constructible<qelCrc32HashFunction>::value &&
                  std::is_copy_assignable<qelCrc32HashFunction>::value &&
                  std::is_copy_constructible<qelMd5HashFunction>::value &&
                  std::is_copy_assignable<qelMd5HashFunction>::value &&
                  std::is_copy_constructible<qelSha1HashFunction>::value &&
                  std::is_copy_assignable<qelSha1HashFunction>::value,
              "hash functions copy their two stream pointers");

namespace
{
// Gives the digest each algorithm is expected to produce over zero bytes. Any algo other than
// Crc32 or Md5 falls through to the SHA-1 bytes. The function-local statics keep the returned
// reference valid after the call.
const std::vector<uint8>& emptyDigest(HashAlgo algo)
{
    static const std::vector<uint8> crc = {0, 0, 0, 0};
    static const std::vector<uint8> md5 = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                           0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    static const std::vector<uint8> sha1 = {0xda, 0x39, 0xa3, 0xee, 0x5e, 0x6b, 0x4b, 0x0d, 0x32, 0x55,
                                            0xbf, 0xef, 0x95, 0x60, 0x18, 0x90, 0xaf, 0xd8, 0x07, 0x09};
    return algo == HashAlgo::Crc32 ? crc : algo == HashAlgo::Md5 ? md5 : sha1;
}

// There is no bounds check, so size must not exceed bytes.size(). For example, prefix(data, 10)
// copies data[0] through data[9].
std::vector<uint8> prefix(const std::vector<uint8>& bytes, size_t size)
{
    return std::vector<uint8>(bytes.begin(), bytes.begin() + size);
}

// Each instantiation runs on one path from allHashPaths, and algo() reports which algorithm that
// path uses.
class HashFrameTest : public HashPathTest
{
protected:
    // hash() over a scripted input into a recording output, expecting exactly one write.
    std::vector<uint8> hashOnce(ScriptedInput& input)
    {
        RecordingOutput output;
        auto function = makeHashFunction(algo());
        function->setInputStream(&input);
        function->setOutputStream(&output);
        // hash() is expected to read the input to its end and then write the digest. Both streams
        // must be set before the call, as NothingHappensWithoutBothStreams requires.
        function->hash();
        // The digest has to reach the output in exactly one write. A second write would mean
        // hash() splits or repeats its output.
        EXPECT_EQ(1u, output.writes().size());
        // readLimitReached is checked on every call, so a hash() that keeps polling an input that
        // has stopped delivering fails here instead of looping unnoticed.
        EXPECT_FALSE(input.readLimitReached()) << "kept reading after the input stopped delivering";
        return output.bytes();
    }
};

TEST_P(HashFrameTest, ShortReadsGiveTheWholeReadDigest)
{
    // sizes lists the byte counts the scripted input hands back on successive reads. The row
    // labelled "whole" passes no sizes.
    struct Script
    {
        const char* label;
        std::vector<uint32> sizes;
    };
    const std::vector<Script> scripts = {
        {"whole", {}},
        {"1", {1}},
        {"3", {3}},
        {"63", {63}},
        {"64", {64}},
        {"65", {65}},
        {"1,127", {1, 127}},
        {"64,1,63", {64, 1, 63}},
        {"100000", {100000}},
        {"65535,1", {65535, 1}},
        {"7,4096,131", {7, 4096, 131}},
    };
    // Two lengths are used. 200003 is not a multiple of 64 (it leaves 3 bytes), so the digest's
    // final block is always partial whatever the read split.
    for (size_t size : {size_t(1000), size_t(200003)})
    {
        const std::vector<uint8> data = patternBytes(size);
        const std::vector<uint8> expected = digestOf(algo(), data);
        for (const Script& script : scripts)
        {
            SCOPED_TRACE(testing::Message() << size << " bytes, reads of " << script.label);
            ScriptedInput input(data, script.sizes);
            EXPECT_EQ(expected, hashOnce(input));
            // bytesLeft of 0 shows hash() consumed every byte. emptyReads of 0 shows it recognised
            // the end through size() reporting 0, rather than issuing one more read that returns
            // nothing.
            EXPECT_EQ(0u, input.bytesLeft());
            EXPECT_EQ(0u, input.emptyReads()) << "read again after size() reported 0";
        }
    }
}

TEST_P(HashFrameTest, EmptyReadWhileBytesAreLeftEndsTheInput)
{
    // at is the position where reads start returning 0 even though bytes remain. sizes scripts the
    // reads before that point.
    struct Stall
    {
        uint32 at;
        std::vector<uint32> sizes;
    };
    const std::vector<Stall> stalls = {
        {0, {}}, {1, {}}, {64, {32}}, {100, {}}, {1000, {7}}, {70000, {}}, {65536, {}},
    };
    const std::vector<uint8> data = patternBytes(100000);
    for (const Stall& stall : stalls)
    {
        SCOPED_TRACE(testing::Message() << "stalls at " << stall.at);
        ScriptedInput input(data, stall.sizes);
        input.stallAt(stall.at);
        // Bounding the reads the input will serve makes a hash() that spins on empty reads trip
        // the readLimitReached check in hashOnce instead of hanging.
        input.setReadLimit(100000);
        // Only the bytes before the stall may be hashed. For example, a stall at 1000 with reads
        // of 7 must give the digest of bytes 0 to 999, and exactly one empty read ends the input.
        EXPECT_EQ(digestOf(algo(), prefix(data, stall.at)), hashOnce(input));
        EXPECT_EQ(stall.at, input.position());
        EXPECT_EQ(1u, input.emptyReads());
    }
}

TEST_P(HashFrameTest, OneEmptyReadEndsTheInputEvenIfMoreWouldFollow)
{
    const std::vector<uint8> data = patternBytes(500);
    // The first read returns 10 bytes and the second returns 0. hash() must stop there, so only 2
    // read calls happen and 500 - 10 = 490 bytes stay unread.
    ScriptedInput input(data, {10, 0, 10});
    input.setReadLimit(1000);
    EXPECT_EQ(digestOf(algo(), prefix(data, 10)), hashOnce(input));
    EXPECT_EQ(2u, input.readCalls());
    EXPECT_EQ(490u, input.bytesLeft());
}

TEST_P(HashFrameTest, CountAboveTheRequestIsClamped)
{
    // Long enough that several reads are filled (and lied about) whatever size hash() asks for.
    const std::vector<uint8> data = patternBytes(3 * 65536 + 100);
    const std::vector<uint8> expected = digestOf(algo(), data);
    // extra is added to the count each read reports beyond what was asked for, up to 0x7FFFFFFF,
    // which is close to the uint32 limit. The digest of the whole data proves hash() counts only
    // the bytes it requested and does not skip ahead or overflow.
    for (uint32 extra : {1u, 1000u, 0x7FFFFFFFu})
    {
        SCOPED_TRACE(testing::Message() << "count plus " << extra);
        ScriptedInput input(data);
        input.setOverReport(extra);
        input.setReadLimit(100000);
        EXPECT_EQ(expected, hashOnce(input));
        EXPECT_EQ(0u, input.bytesLeft());
    }
}

TEST_P(HashFrameTest, NothingHappensWithoutBothStreams)
{
    // The four cases are: 0 with no input, 1 with no output, 2 with neither, and 3 where the input
    // is set and then cleared with nullptr. Clearing must count as unset. In every case nothing is
    // read or written.
    for (int missing = 0; missing < 4; ++missing)
    {
        SCOPED_TRACE(testing::Message() << "case " << missing);
        ScriptedInput input(bytesOf("abc"));
        RecordingOutput output;
        auto function = makeHashFunction(algo());
        switch (missing)
        {
        case 0: // no input
            function->setOutputStream(&output);
            break;
        case 1: // no output
            function->setInputStream(&input);
            break;
        case 2: // neither
            break;
        default: // input taken back
            function->setInputStream(&input);
            function->setOutputStream(&output);
            function->setInputStream(nullptr);
            break;
        }
        function->hash();
        EXPECT_EQ(0u, input.readCalls());
        EXPECT_EQ(3u, input.bytesLeft());
        EXPECT_TRUE(output.writes().empty());
    }
}

TEST_P(HashFrameTest, EmptyInputIsNotRead)
{
    // An empty input still gets one write of the empty digest, with no read at all, because its
    // size is already 0.
    ScriptedInput input({});
    EXPECT_EQ(emptyDigest(algo()), hashOnce(input));
    EXPECT_EQ(0u, input.readCalls());
}

TEST_P(HashFrameTest, OneWriteOfTheWholeDigest)
{
    ScriptedInput input(patternBytes(777), {50});
    RecordingOutput output;
    auto function = makeHashFunction(algo());
    function->setInputStream(&input);
    function->setOutputStream(&output);
    function->hash();
    ASSERT_EQ(1u, output.writes().size());
    const RecordingOutput::Write& write = output.writes()[0];
    // The digest must go through the block write, not byte by byte, and count must equal the full
    // digest size.
    EXPECT_FALSE(write.singleByte);
    EXPECT_EQ(digestSize(algo()), write.count);
    EXPECT_EQ(digestOf(algo(), patternBytes(777)), write.offered);
}

TEST_P(HashFrameTest, DigestIsAppendedAfterWhatTheOutputHolds)
{
    const std::vector<uint8> data = bytesOf("abc");
    const std::vector<uint8> digest = digestOf(algo(), data);
    // The 0xEE fill marks bytes nobody wrote, so any write past the digest shows up in the
    // comparison.
    std::vector<uint8> buffer(64, 0xEE);
    qelBufferOutputStream output(buffer.data(), static_cast<uint32>(buffer.size()));
    const uint8 earlier[] = {'p', 'r', 'e'};
    // Three bytes already in the output check that hash() appends after them rather than rewinding
    // or resetting the stream.
    ASSERT_EQ(3u, output.write(earlier, 3));
    qelBufferInputStream input(data.data(), static_cast<uint32>(data.size()));

    auto function = makeHashFunction(algo());
    function->setInputStream(&input);
    function->setOutputStream(&output);
    function->hash();

    std::vector<uint8> expected = {'p', 'r', 'e'};
    expected.insert(expected.end(), digest.begin(), digest.end());
    expected.resize(buffer.size(), 0xEE);
    EXPECT_EQ(expected, buffer);
    EXPECT_EQ(3 + digest.size(), output.size());
}

TEST_P(HashFrameTest, OutputWithTooLittleRoomTakesWhatFits)
{
    const std::vector<uint8> data = patternBytes(300);
    const std::vector<uint8> digest = digestOf(algo(), data);
    // The output is built with capacity 3 + room, so after the three earlier bytes it can take
    // exactly room more. The cases are 0, 1 and one short of the digest.
    for (size_t room : {size_t(0), size_t(1), digest.size() - 1})
    {
        SCOPED_TRACE(testing::Message() << "room for " << room);
        std::vector<uint8> buffer(64, 0xEE);
        qelBufferOutputStream output(buffer.data(), static_cast<uint32>(3 + room));
        const uint8 earlier[] = {1, 2, 3};
        ASSERT_EQ(3u, output.write(earlier, 3));
        qelBufferInputStream input(data.data(), static_cast<uint32>(data.size()));

        auto function = makeHashFunction(algo());
        function->setInputStream(&input);
        function->setOutputStream(&output);
        function->hash();

        std::vector<uint8> expected = {1, 2, 3};
        // Only the first room bytes of the digest land. The remainder of the buffer keeps 0xEE.
        expected.insert(expected.end(), digest.begin(), digest.begin() + room);
        expected.resize(buffer.size(), 0xEE);
        EXPECT_EQ(expected, buffer);
        EXPECT_EQ(3 + room, output.size());
        // The input is still read to its end even though the digest will not fit.
        EXPECT_EQ(0u, input.size());
    }

    // One write, cut short, and no second attempt for the rest.
    ScriptedInput input(data);
    // This output accepts only 2 bytes per write. The single write reports 2 accepted, and hash()
    // must not retry with the rest.
    RecordingOutput capped(2);
    auto function = makeHashFunction(algo());
    function->setInputStream(&input);
    function->setOutputStream(&capped);
    function->hash();
    ASSERT_EQ(1u, capped.writes().size());
    EXPECT_EQ(2u, capped.writes()[0].accepted);
    EXPECT_EQ(prefix(digest, 2), capped.bytes());
}

TEST_P(HashFrameTest, ClosedOutputTakesNothingButTheInputIsStillRead)
{
    const std::vector<uint8> data = patternBytes(300);
    uint8 buffer[32] = {};
    qelBufferOutputStream output(buffer, sizeof(buffer));
    // The output is closed before hash() runs. The buffer stays all zeros and its size stays 0,
    // yet the input is still read completely.
    output.close();
    ScriptedInput input(data, {64});

    auto function = makeHashFunction(algo());
    function->setInputStream(&input);
    function->setOutputStream(&output);
    function->hash();

    EXPECT_EQ(0u, output.size());
    EXPECT_EQ(std::vector<uint8>(32, 0), std::vector<uint8>(buffer, buffer + 32));
    EXPECT_EQ(0u, input.bytesLeft());
}

TEST_P(HashFrameTest, SecondHashOnTheSameInputWritesTheEmptyDigest)
{
    const std::vector<uint8> data = patternBytes(150);
    qelBufferInputStream input(data.data(), static_cast<uint32>(data.size()));
    RecordingOutput output;
    auto function = makeHashFunction(algo());
    function->setInputStream(&input);
    function->setOutputStream(&output);

    function->hash();
    // After one hash() the input sits at its end, and a direct read confirms it returns 0 bytes.
    EXPECT_EQ(0u, input.size()) << "the input is left at its end";
    uint8 byte = 0;
    EXPECT_EQ(0u, input.read(&byte, 1));
    // The second call reads nothing and writes the empty digest, so no data from the first run
    // carries over. The output ends up holding the full digest followed by the empty one, in two
    // writes.
    function->hash();

    std::vector<uint8> expected = digestOf(algo(), data);
    expected.insert(expected.end(), emptyDigest(algo()).begin(), emptyDigest(algo()).end());
    EXPECT_EQ(expected, output.bytes());
    EXPECT_EQ(2u, output.writes().size());
}

TEST_P(HashFrameTest, StreamsAreNeitherClosedNorFlushed)
{
    // Neither the scripted streams nor the buffer streams may be closed or flushed by hash(). The
    // caller keeps control of them afterwards.
    ScriptedInput scripted(patternBytes(100));
    RecordingOutput recording;
    auto function = makeHashFunction(algo());
    function->setInputStream(&scripted);
    function->setOutputStream(&recording);
    function->hash();
    EXPECT_EQ(0u, scripted.closeCalls());
    EXPECT_EQ(0u, recording.closeCalls());
    EXPECT_EQ(0u, recording.flushCalls());

    const std::vector<uint8> data = patternBytes(100);
    qelBufferInputStream input(data.data(), static_cast<uint32>(data.size()));
    uint8 buffer[32];
    qelBufferOutputStream output(buffer, sizeof(buffer));
    function->setInputStream(&input);
    function->setOutputStream(&output);
    function->hash();
    EXPECT_FALSE(input.isClosed());
    EXPECT_FALSE(output.isClosed());
}

// Copies and assignment share the streams; setting a stream replaces it for that object only.
template <class Function>
void checkSharedStreams(HashAlgo algo)
{
    ScriptedInput first(bytesOf("abc"));
    ScriptedInput second(bytesOf("xyz"));
    ScriptedInput unused(bytesOf("unused"));
    RecordingOutput output;
    RecordingOutput otherOutput;

    Function original;
    original.setInputStream(&first);
    original.setOutputStream(&output);

    // The copy takes the same input and output pointers, so hashing through it consumes the shared
    // "abc" input.
    Function copied(original);
    copied.hash(); // reads "abc" from the shared input
    EXPECT_EQ(digestOf(algo, bytesOf("abc")), output.bytes());

    Function assigned;
    assigned.setInputStream(&unused);
    assigned.setOutputStream(&otherOutput);
    // Assignment replaces assigned's own streams with original's. Because of this, unused is never
    // read and otherOutput is never written.
    assigned = original;
    assigned.hash(); // the shared input is exhausted now
    EXPECT_EQ(0u, unused.readCalls());
    EXPECT_TRUE(otherOutput.writes().empty());
    ASSERT_EQ(2u, output.writes().size());
    EXPECT_EQ(emptyDigest(algo), output.writes()[1].offered);

    // Changing original's input leaves copied on the first input. copied's hash therefore writes a
    // third digest, the empty one, and never touches second.
    original.setInputStream(&second);
    copied.hash(); // still on the first input
    EXPECT_EQ(0u, second.readCalls());
    // original now reads "xyz", so the fourth write is its digest.
    original.hash();
    ASSERT_EQ(4u, output.writes().size());
    EXPECT_EQ(digestOf(algo, bytesOf("xyz")), output.writes()[3].offered);

    // Redirecting original's output affects only original. output stays at 4 writes and
    // otherOutput receives the new one.
    original.setOutputStream(&otherOutput);
    original.hash();
    EXPECT_EQ(4u, output.writes().size());
    EXPECT_EQ(1u, otherOutput.writes().size());
}

TEST_P(HashFrameTest, CopiesShareTheStreamsAndSettersReplaceThem)
{
    // The switch picks a concrete type because checkSharedStreams needs one to copy and assign.
    // The default branch covers SHA-1.
    switch (algo())
    {
    case HashAlgo::Crc32:
        checkSharedStreams<qelCrc32HashFunction>(algo());
        break;
    case HashAlgo::Md5:
        checkSharedStreams<qelMd5HashFunction>(algo());
        break;
    default:
        checkSharedStreams<qelSha1HashFunction>(algo());
        break;
    }
}

// One instance is created per path from allHashPaths, each named by hashPathName.
INSTANTIATE_TEST_SUITE_P(Paths, HashFrameTest, testing::ValuesIn(allHashPaths()), hashPathName);
} // namespace
