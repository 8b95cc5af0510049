/*
 * Tests the stream interfaces qelInputStream and qelOutputStream, their file and buffer
 * implementations, and qelStreamUtils::copyStream. Compile-time checks fix which types are
 * abstract, deletable through the interface and copyable, and a slot test fixes the order of the
 * virtual methods. Buffer streams are tested as views on the caller's bytes, each copy with its
 * own position, clipped at the end or capacity, and closed streams are tested to do nothing.
 * copyStream is tested through TappedInput, which records the count of each read, and by matching
 * a copy between two plain buffer streams against the same copy through PlainDerivedInput and
 * PlainDerivedOutput, which take the chunked path.
 */
#include "qelBufferInputStream.h"
#include "qelBufferOutputStream.h"
#include "qelFileInputStream.h"
#include "qelFileOutputStream.h"
#include "qelInputStream.h"
#include "qelOutputStream.h"
#include "qelStreamUtils.h"
#include "qelTestTempDir.h"
#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;

static_assert(std::is_abstract<qelInputStream>::value && std::is_abstract<qelOutputStream>::value, "interfaces");
static_assert(std::has_virtual_destructor<qelInputStream>::value &&
                  std::has_virtual_destructor<qelOutputStream>::value &&
                  std::has_virtual_destructor<qelStreamUtils>::value,
              "deleted through the interface");
// File streams must not be copyable, so only one object ever holds a file.
static_assert(!std::is_copy_constructible<qelFileInputStream>::value &&
                  !std::is_copy_assignable<qelFileInputStream>::value &&
                  !std::is_copy_constructible<qelFileOutputStream>::value &&
                  !std::is_copy_assignable<qelFileOutputStream>::value,
              "file streams own their file");
// Buffer streams must be copyable: a copy is another position over the same caller-owned bytes.
static_assert(std::is_copy_constructible<qelBufferInputStream>::value &&
                  std::is_copy_assignable<qelBufferInputStream>::value &&
                  std::is_copy_constructible<qelBufferOutputStream>::value &&
                  std::is_copy_assignable<qelBufferOutputStream>::value,
              "buffer streams only look at the caller's bytes");

namespace
{
std::vector<uint8> pattern(size_t size)
{
    std::vector<uint8> bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        // Byte i is (7 * i + i / 251) mod 256, e.g. i = 251 gives (1757 + 1) mod 256 = 222; the i
        // / 251 term breaks the 256-byte period of 7 * i alone, so bytes shifted by a multiple of
        // 256 still differ.
        bytes[i] = static_cast<uint8>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

std::string asString(const std::vector<uint8>& bytes)
{
    // Byte-for-byte, so it compares directly with file contents read back as a string.
    return std::string(bytes.begin(), bytes.end());
}

// A buffer input stream that records the counts its reads deliver.
class TappedInput : public qelBufferInputStream
{
public:
    TappedInput(const uint8* buffer, uint32 size) : qelBufferInputStream(buffer, size) {}

    using qelBufferInputStream::read;
    // The using declaration keeps the no-argument read visible, which this override would
    // otherwise hide; only calls to the counted form are recorded.
    uint32 read(uint8* buffer, uint32 count) override
    {
        uint32 got = qelBufferInputStream::read(buffer, count);
        reads.push_back(got);
        return got;
    }

    // One entry per call in order, including any call that delivers 0.
    std::vector<uint32> reads;
};

// Derived without overriding anything: copyStream takes its general path through the chunk.
class PlainDerivedInput : public qelBufferInputStream
{
public:
    using qelBufferInputStream::qelBufferInputStream;
};

class PlainDerivedOutput : public qelBufferOutputStream
{
public:
    using qelBufferOutputStream::qelBufferOutputStream;
};

// Every operation on a closed stream returns 0 and changes nothing; closing again is harmless.
void expectClosedInput(qelInputStream& stream)
{
    // Filled with 9 so that any byte a closed stream writes into it shows.
    uint8 buffer[4] = {9, 9, 9, 9};
    EXPECT_TRUE(stream.isClosed());
    EXPECT_EQ(0u, stream.size());
    EXPECT_EQ(0u, stream.read(buffer, 4));
    EXPECT_EQ(0, stream.read());
    EXPECT_EQ(0u, stream.skip(1));
    EXPECT_EQ(9, buffer[0]);
    stream.close();
    EXPECT_TRUE(stream.isClosed());
}

void expectClosedOutput(qelOutputStream& stream, uint32 sizeBefore, uint32 availableBefore)
{
    // Each call on the closed stream must report 0 bytes and leave size and available at the
    // values they had before close.
    const uint8 bytes[2] = {1, 2};
    EXPECT_TRUE(stream.isClosed());
    EXPECT_EQ(0u, stream.write(bytes, 2));
    EXPECT_EQ(0u, stream.write(uint8(3)));
    stream.flush();
    stream.close();
    EXPECT_TRUE(stream.isClosed());
    EXPECT_EQ(sizeBefore, stream.size());
    EXPECT_EQ(availableBefore, stream.available());
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The interfaces

TEST(qelStreamInterfaces, VirtualSlotOrderIsFixed)
{
    // Slots 0 and 1 are the two destructor entries.
    using qeltest::slotOf;
    EXPECT_EQ(2, slotOf(&qelInputStream::size));
    EXPECT_EQ(3, slotOf(&qelInputStream::close));
    EXPECT_EQ(4, slotOf(&qelInputStream::isClosed));
    // The cast picks one overload, since &qelInputStream::read alone names both.
    EXPECT_EQ(5, slotOf(static_cast<uint32 (qelInputStream::*)(uint8*, uint32)>(&qelInputStream::read)));
    EXPECT_EQ(6, slotOf(static_cast<uint8 (qelInputStream::*)()>(&qelInputStream::read)));
    EXPECT_EQ(7, slotOf(&qelInputStream::skip));

    EXPECT_EQ(2, slotOf(&qelOutputStream::size));
    EXPECT_EQ(3, slotOf(&qelOutputStream::available));
    EXPECT_EQ(4, slotOf(&qelOutputStream::close));
    EXPECT_EQ(5, slotOf(&qelOutputStream::isClosed));
    EXPECT_EQ(6, slotOf(&qelOutputStream::flush));
    EXPECT_EQ(7, slotOf(static_cast<uint32 (qelOutputStream::*)(const uint8*, uint32)>(&qelOutputStream::write)));
    EXPECT_EQ(8, slotOf(static_cast<uint32 (qelOutputStream::*)(uint8)>(&qelOutputStream::write)));
}

TEST(qelStreamInterfaces, ClosedStreamsOfEveryKindDoNothing)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("ten");
    ASSERT_TRUE(qeltest::writeFileBytes(path, "0123456789"));
    std::vector<uint8> bytes = pattern(10);
    uint8 target[10] = {};

    // Each input still had bytes left when it was closed.
    std::vector<std::unique_ptr<qelInputStream>> inputs;
    inputs.emplace_back(new qelFileInputStream(path.c_str()));
    inputs.emplace_back(new qelBufferInputStream(bytes.data(), 10));
    for (auto& input : inputs)
    {
        // One byte is skipped first, so each input is closed with bytes still left.
        EXPECT_EQ(1u, input->skip(1));
        EXPECT_FALSE(input->isClosed());
        input->close();
        expectClosedInput(*input);
    }
    // A null buffer counts as closed from the start, even with a size of 10.
    qelBufferInputStream nullInput(nullptr, 10);
    expectClosedInput(nullInput);

    qelFileOutputStream fileOutput(dir.file("out").c_str());
    EXPECT_EQ(3u, fileOutput.write(bytes.data(), 3));
    fileOutput.close();
    // A closed file output keeps its size of 3, and its available stays MAX_UINT32.
    expectClosedOutput(fileOutput, 3, MAX_UINT32);

    qelBufferOutputStream bufferOutput(target, 10);
    EXPECT_EQ(3u, bufferOutput.write(bytes.data(), 3));
    bufferOutput.close();
    // 10 - 3 = 7 bytes of room are still reported after close.
    expectClosedOutput(bufferOutput, 3, 7);
    // The write attempted after close did not reach the buffer.
    EXPECT_EQ(0, target[3]);

    qelBufferOutputStream nullOutput(nullptr, 10);
    // A null output is closed from the start, yet still reports its 10 as available.
    expectClosedOutput(nullOutput, 0, 10);
}

// ---------------------------------------------------------------------------------------------
// Buffer input stream

TEST(qelBufferInputStream, ReadsAreClippedAtTheEnd)
{
    const uint8 bytes[5] = {10, 20, 30, 40, 50};
    qelBufferInputStream stream(bytes, 5);
    EXPECT_FALSE(stream.isClosed());
    EXPECT_EQ(5u, stream.size());

    uint8 out[8] = {};
    EXPECT_EQ(3u, stream.read(out, 3));
    EXPECT_EQ(2u, stream.size());
    // Three bytes asked with two left: two delivered.
    EXPECT_EQ(2u, stream.read(out + 3, 3));
    EXPECT_EQ(0u, stream.size());
    EXPECT_EQ(0u, stream.read(out + 5, 3));
    EXPECT_EQ(0, stream.read());
    EXPECT_EQ(0u, stream.skip(1));
    EXPECT_EQ(std::vector<uint8>(bytes, bytes + 5), std::vector<uint8>(out, out + 5));
    // The clipped reads wrote nothing past the five real bytes.
    EXPECT_EQ(0, out[5]);
}

TEST(qelBufferInputStream, SingleBytesSkipsAndEmptyRequests)
{
    const uint8 bytes[5] = {0, 20, 30, 40, 50};
    qelBufferInputStream stream(bytes, 5);
    uint8 out[2] = {7, 7};
    EXPECT_EQ(0u, stream.read(out, 0));
    EXPECT_EQ(0u, stream.skip(0));
    // Nothing consumed either, as the following size of 5 shows.
    EXPECT_EQ(0u, stream.read(nullptr, 2)); // a null destination reads nothing
    EXPECT_EQ(5u, stream.size());

    EXPECT_EQ(0, stream.read()); // a real 0 byte: only size() tells it from the end
    EXPECT_EQ(4u, stream.size());
    // Skipping 10 with 4 left skips and reports 4.
    EXPECT_EQ(4u, stream.skip(10));
    EXPECT_EQ(0u, stream.size());

    // A non-null buffer of size 0 is empty but open, unlike the null one above.
    qelBufferInputStream empty(bytes, 0);
    EXPECT_FALSE(empty.isClosed());
    EXPECT_EQ(0u, empty.size());
    EXPECT_EQ(0u, empty.read(out, 2));
    EXPECT_EQ(7, out[0]);
}

TEST(qelBufferInputStream, CopiesReadTheSameBytesFromTheirOwnPositions)
{
    const uint8 bytes[4] = {1, 2, 3, 4};
    qelBufferInputStream original(bytes, 4);
    EXPECT_EQ(1, original.read());

    // The copy starts where the original stood, after its first byte.
    qelBufferInputStream copy(original);
    EXPECT_EQ(2, copy.read());
    EXPECT_EQ(3, copy.read());
    EXPECT_EQ(3u, original.size()); // the copy's reads leave the original where it was
    EXPECT_EQ(2, original.read());

    qelBufferInputStream assigned(nullptr, 0);
    // Assignment takes the copy's position too, after three bytes, so the next read gives 4.
    assigned = copy;
    EXPECT_EQ(4, assigned.read());
    {
        qelBufferInputStream doomed(original);
        doomed.close();
    }
    EXPECT_FALSE(original.isClosed()); // closing or destroying a copy frees nothing
    EXPECT_EQ(3, original.read());
}

// ---------------------------------------------------------------------------------------------
// Buffer output stream

TEST(qelBufferOutputStream, WritesStopAtTheCapacity)
{
    // Capacity 4 inside a larger array: the bytes behind it must stay untouched.
    uint8 area[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    const uint8 bytes[6] = {1, 2, 3, 4, 5, 6};
    qelBufferOutputStream stream(area, 4);
    EXPECT_EQ(4u, stream.available());
    EXPECT_EQ(0u, stream.size());

    // Six bytes offered, four written: the count returned is what fits.
    EXPECT_EQ(4u, stream.write(bytes, 6));
    EXPECT_EQ(0u, stream.available());
    EXPECT_EQ(4u, stream.size());
    EXPECT_EQ(0u, stream.write(uint8(9)));
    EXPECT_EQ(0u, stream.write(bytes, 1));
    EXPECT_EQ(4u, stream.size());
    const uint8 expected[8] = {1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::vector<uint8>(expected, expected + 8), std::vector<uint8>(area, area + 8));
}

TEST(qelBufferOutputStream, SingleBytesAndEmptyRequests)
{
    uint8 area[3] = {};
    const uint8 bytes[2] = {8, 9};
    qelBufferOutputStream stream(area, 3);
    EXPECT_EQ(0u, stream.write(bytes, 0));
    EXPECT_EQ(0u, stream.write(nullptr, 2)); // a null source writes nothing
    // Capacity 3: one byte, then two, fill it; the next byte gets 0.
    EXPECT_EQ(1u, stream.write(uint8(7)));
    EXPECT_EQ(2u, stream.write(bytes, 2));
    EXPECT_EQ(0u, stream.write(uint8(1)));
    // flush has no visible effect on a buffer: size stays 3.
    stream.flush();
    EXPECT_EQ(3u, stream.size());
    EXPECT_EQ(7, area[0]);
    EXPECT_EQ(9, area[2]);

    // Capacity 0 leaves the stream open but full from the start.
    qelBufferOutputStream none(area, 0);
    EXPECT_FALSE(none.isClosed());
    EXPECT_EQ(0u, none.available());
    EXPECT_EQ(0u, none.write(uint8(1)));
}

TEST(qelBufferOutputStream, CopiesWriteIntoTheSameBytesFromTheirOwnPositions)
{
    uint8 area[4] = {};
    qelBufferOutputStream original(area, 4);
    EXPECT_EQ(1u, original.write(uint8(1)));

    qelBufferOutputStream copy(original);
    // The copy writes at index 1 while the original's position stays at 1.
    EXPECT_EQ(1u, copy.write(uint8(2)));
    EXPECT_EQ(1u, original.size());
    EXPECT_EQ(1u, original.write(uint8(3))); // same position as the copy's write: overwrites it

    qelBufferOutputStream assigned(nullptr, 0);
    // The assigned stream takes the copy's position of 2, so 4 - 2 = 2 bytes remain and its write
    // lands at index 2.
    assigned = copy;
    EXPECT_EQ(2u, assigned.available());
    EXPECT_EQ(1u, assigned.write(uint8(4)));
    // Closing the copy leaves the original open.
    copy.close();
    EXPECT_FALSE(original.isClosed());
    const uint8 expected[4] = {1, 3, 4, 0};
    EXPECT_EQ(std::vector<uint8>(expected, expected + 4), std::vector<uint8>(area, area + 4));
}

// ---------------------------------------------------------------------------------------------
// copyStream

TEST(qelStreamUtils, NullStreamsReadNothing)
{
    std::vector<uint8> bytes = pattern(10);
    uint8 area[10] = {};
    qelBufferInputStream input(bytes.data(), 10);
    qelBufferOutputStream output(area, 10);
    // Any null stream gives false without reading or writing a byte.
    EXPECT_FALSE(qelStreamUtils::copyStream(nullptr, &output));
    EXPECT_FALSE(qelStreamUtils::copyStream(&input, nullptr));
    EXPECT_FALSE(qelStreamUtils::copyStream(nullptr, nullptr));
    EXPECT_EQ(10u, input.size());
    EXPECT_EQ(0u, output.size());
}

TEST(qelStreamUtils, CopiesInChunksOf10240Bytes)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("copy");
    std::vector<uint8> bytes = pattern(25000);
    TappedInput input(bytes.data(), 25000);
    {
        // The inner scope ends the output before the file is read back.
        qelFileOutputStream output(path.c_str());
        EXPECT_TRUE(qelStreamUtils::copyStream(&input, &output));
        EXPECT_EQ(25000u, output.size());
        EXPECT_FALSE(output.isClosed()); // the copy neither flushes nor closes
    }
    // 25000 = 10240 + 10240 + 4520, with no further read returning 0: the copy stops once the
    // input has no bytes left.
    EXPECT_EQ((std::vector<uint32>{10240, 10240, 4520}), input.reads);
    EXPECT_FALSE(input.isClosed());
    std::string written;
    ASSERT_TRUE(qeltest::readFileBytes(path, written));
    EXPECT_EQ(asString(bytes), written);
}

TEST(qelStreamUtils, ShortWriteEndsTheCopy)
{
    std::vector<uint8> bytes = pattern(25000);
    TappedInput input(bytes.data(), 25000);
    std::vector<uint8> area(100);
    qelBufferOutputStream output(area.data(), 100);
    // The first 10240-byte chunk is read but only 100 bytes fit, so the copy fails without reading
    // again.
    EXPECT_FALSE(qelStreamUtils::copyStream(&input, &output));
    EXPECT_EQ(std::vector<uint32>{10240}, input.reads);
    EXPECT_EQ(100u, output.size());
    EXPECT_EQ(std::vector<uint8>(bytes.begin(), bytes.begin() + 100), area);

    // A closed output takes nothing.
    qelBufferInputStream again(bytes.data(), 10);
    output.close();
    // False even though the input has bytes.
    EXPECT_FALSE(qelStreamUtils::copyStream(&again, &output));
}

TEST(qelStreamUtils, ClosedOrEmptyInputCopiesNothing)
{
    std::vector<uint8> bytes = pattern(10);
    uint8 area[10] = {};
    qelBufferOutputStream output(area, 10);

    TappedInput closed(bytes.data(), 10);
    closed.close();
    // A closed input counts as a finished copy: true, with no read call.
    EXPECT_TRUE(qelStreamUtils::copyStream(&closed, &output));
    TappedInput empty(bytes.data(), 0);
    EXPECT_TRUE(qelStreamUtils::copyStream(&empty, &output));
    // Neither input was read at all, so the copy checks for remaining bytes before it reads.
    EXPECT_TRUE(closed.reads.empty());
    EXPECT_TRUE(empty.reads.empty());
    EXPECT_EQ(0u, output.size());
}

// Every pair of stream kinds, at the sizes around the chunk and around the output's capacity.
TEST(qelStreamUtils, EveryPairOfStreamKinds)
{
    qeltest::TempDir dir;
    // Sizes just below, at and above one 10240-byte chunk, exactly three chunks (30720), and many
    // chunks.
    const size_t sizes[] = {0, 1, 10239, 10240, 10241, 30720, 100000};
    for (size_t size : sizes)
    {
        const std::vector<uint8> bytes = pattern(size);
        const std::string source = dir.file("source");
        // The same file name for every size, written again each time.
        ASSERT_TRUE(qeltest::writeFileBytes(source, asString(bytes)));
        for (bool fromFile : {false, true})
        {
            for (bool toFile : {false, true})
            {
                SCOPED_TRACE(testing::Message() << size << " bytes, " << (fromFile ? "file" : "buffer") << " to "
                                                << (toFile ? "file" : "buffer"));
                std::unique_ptr<qelInputStream> input;
                if (fromFile)
                {
                    input.reset(new qelFileInputStream(source.c_str()));
                }
                else
                {
                    input.reset(new qelBufferInputStream(bytes.data(), static_cast<uint32>(size)));
                }
                const std::string target = dir.file("target");
                // One byte larger than the capacity given to the stream, with 0xEE at area[size]
                // to catch a write past the capacity.
                std::vector<uint8> area(size + 1, 0xEE);
                std::unique_ptr<qelOutputStream> output;
                if (toFile)
                {
                    output.reset(new qelFileOutputStream(target.c_str()));
                }
                else
                {
                    output.reset(new qelBufferOutputStream(area.data(), static_cast<uint32>(size)));
                }

                EXPECT_TRUE(qelStreamUtils::copyStream(input.get(), output.get()));
                EXPECT_EQ(0u, input->size());
                EXPECT_EQ(size, output->size());
                // Closed before the target file is read back.
                output->close();
                std::string copied;
                if (toFile)
                {
                    ASSERT_TRUE(qeltest::readFileBytes(target, copied));
                }
                else
                {
                    // The sentinel past the capacity is untouched.
                    EXPECT_EQ(0xEE, area[size]);
                    copied.assign(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(size));
                }
                EXPECT_EQ(asString(bytes), copied);
            }
        }

        // One byte short of room: false, with the buffer filled.
        if (size > 0)
        {
            qelFileInputStream input(source.c_str());
            std::vector<uint8> area(size - 1);
            // Capacity size - 1: the copy must fail after filling every byte of room, e.g. size
            // 10241 leaves 10240 bytes written.
            qelBufferOutputStream output(area.data(), static_cast<uint32>(size - 1));
            EXPECT_FALSE(qelStreamUtils::copyStream(&input, &output)) << size;
            EXPECT_EQ(size - 1, output.size());
        }
    }
}

// Between two plain buffer streams the copy skips the chunk; the results must be the ones the chunk
// gives, also for buffers that overlap.
TEST(qelStreamUtils, BufferToBufferEndsAsThroughTheChunk)
{
    struct Case
    {
        size_t inputAt;
        uint32 inputSize;
        size_t outputAt;
        uint32 capacity;
        bool closeInput;
        bool closeOutput;
        bool copied;
    };
    // Both runs work on one 70000-byte area, so overlapping input and output are possible and
    // every byte of it is compared.
    const size_t area = 70000;
    // Each row: input offset and size, output offset and capacity, whether either is closed first,
    // and the result expected. With 30720 bytes and room for 20480, two 10240-byte chunks fit
    // exactly and the third fails, leaving 20480 written; room 20481 takes one more byte of the
    // third chunk before failing.
    const Case cases[] = {
        {0, 25000, 30000, 25000, false, false, true},
        {0, 25000, 30000, 100, false, false, false},   // fails in the first chunk
        {0, 30720, 35000, 20480, false, false, false}, // room ends exactly at a chunk's end
        {0, 30720, 35000, 20481, false, false, false},
        {0, 25000, 30000, 0, false, false, false},
        {0, 0, 30000, 10, false, false, true},
        {0, 25000, 30000, 25000, true, false, true},
        {0, 25000, 30000, 25000, false, true, false},
        {0, 25000, 5, 25000, false, false, true}, // output a little ahead of the input
        {5, 25000, 0, 25000, false, false, true}, // output a little behind
        {0, 25000, 10240, 30000, false, false, true},
        {0, 30000, 20000, 30000, false, false, true},
        {100, 25000, 100, 25000, false, false, true}, // onto itself
    };
    // Overlap rows matter because the chunked path reads a whole chunk before writing it, so an
    // output ahead of its input by less than a chunk changes what later chunks read; the direct
    // path must end with the same bytes.
    const std::vector<uint8> start = pattern(area);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "input " << c.inputAt << "+" << c.inputSize << ", output " << c.outputAt
                                        << "+" << c.capacity << (c.closeInput ? ", input closed" : "")
                                        << (c.closeOutput ? ", output closed" : ""));
        // Two identical copies of the start, one per path.
        std::vector<uint8> direct = start;
        std::vector<uint8> chunked = start;
        qelBufferInputStream directInput(direct.data() + c.inputAt, c.inputSize);
        qelBufferOutputStream directOutput(direct.data() + c.outputAt, c.capacity);
        // These types override nothing, yet are not plain buffer streams, so copyStream gives them
        // the chunked path.
        PlainDerivedInput chunkedInput(chunked.data() + c.inputAt, c.inputSize);
        PlainDerivedOutput chunkedOutput(chunked.data() + c.outputAt, c.capacity);
        if (c.closeInput)
        {
            directInput.close();
            chunkedInput.close();
        }
        if (c.closeOutput)
        {
            directOutput.close();
            chunkedOutput.close();
        }
        EXPECT_EQ(c.copied, qelStreamUtils::copyStream(&directInput, &directOutput));
        EXPECT_EQ(c.copied, qelStreamUtils::copyStream(&chunkedInput, &chunkedOutput));
        EXPECT_EQ(chunkedInput.size(), directInput.size());
        EXPECT_EQ(chunkedOutput.size(), directOutput.size());
        // The whole area must match, which also catches a write outside the output's capacity.
        EXPECT_EQ(chunked, direct);
    }
}
