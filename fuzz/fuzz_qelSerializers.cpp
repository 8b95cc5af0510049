// Loads arbitrary bytes into each serializer (binary, memory, buffered, file over a temporary file)
// and reads them back as a script: each step reads an operation byte, then a typed value, an
// array, or a qelString, qelMemoryBuffer, qelTime or qelVariant. Serializers throw qelException
// when the data runs out; nothing else may escape. Besides crashes and leaks, broken invariants
// abort:
// - the three serializers bounded by the input (binary loaded, binary built from the bytes,
//   memory over a copy) read the same values and stop at the same step;
// - the remaining size never exceeds the size; over the bounded serializers a string or buffer
//   read never holds more bytes than the input had;
// - every object read survives its serialized form, byte for byte;
// - loading from the serializer's own bytes and appending it to itself keep the content.

#include "qelBinarySerializer.h"
#include "qelBufferedSerializer.h"
#include "qelException.h"
#include "qelFileSerializer.h"
#include "qelMemoryBuffer.h"
#include "qelMemorySerializer.h"
#include "qelString.h"
#include "qelTime.h"
#include "qelVariant.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr int MAX_STEPS = 64;

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

// What a run read, in order, and whether it ended with the serializer's exception.
struct Trace
{
    std::vector<uint8> bytes;
    bool threw = false;
    int steps = 0;

    template <typename T>
    void add(const T* values, uint32 count)
    {
        const uint8* first = reinterpret_cast<const uint8*>(values);
        bytes.insert(bytes.end(), first, first + count * sizeof(T));
    }
    bool operator==(const Trace& other) const
    {
        return bytes == other.bytes && threw == other.threw && steps == other.steps;
    }
};

std::vector<uint8> serialized(const qelISerializable& object)
{
    qelBinarySerializer s;
    object.serializeTo(s);
    const uint8* first = s.getBufferC();
    return first == nullptr ? std::vector<uint8>() : std::vector<uint8>(first, first + s.getSize());
}

// The object read back from its own serialized form writes the same bytes again.
template <typename T>
void checkRoundTrip(const T& object)
{
    const std::vector<uint8> bytes = serialized(object);
    qelBinarySerializer s(bytes.data(), static_cast<uint32>(bytes.size()));
    T back;
    back.deserializeFrom(s);
    check(serialized(back) == bytes);
    check(s.getRemainingSize() == 0);
}

template <typename T>
void readOne(qelISerializer& s, Trace& trace)
{
    T value{};
    s.deserialize(value);
    trace.add(&value, 1);
}

template <typename T>
void readArray(qelISerializer& s, uint32 count, Trace& trace)
{
    std::vector<T> values(count);
    s.deserialize(values.data(), count);
    trace.add(values.data(), count);
}

void readTyped(qelISerializer& s, uint32 type, uint32 count, bool array, Trace& trace)
{
    switch (type % 11)
    {
    case 0:
        array ? readArray<float64>(s, count, trace) : readOne<float64>(s, trace);
        break;
    case 1:
        array ? readArray<float32>(s, count, trace) : readOne<float32>(s, trace);
        break;
    case 2:
        array ? readArray<sint64>(s, count, trace) : readOne<sint64>(s, trace);
        break;
    case 3:
        array ? readArray<sint32>(s, count, trace) : readOne<sint32>(s, trace);
        break;
    case 4:
        array ? readArray<sint16>(s, count, trace) : readOne<sint16>(s, trace);
        break;
    case 5:
        array ? readArray<sint8>(s, count, trace) : readOne<sint8>(s, trace);
        break;
    case 6:
        array ? readArray<uint64>(s, count, trace) : readOne<uint64>(s, trace);
        break;
    case 7:
        array ? readArray<uint32>(s, count, trace) : readOne<uint32>(s, trace);
        break;
    case 8:
        array ? readArray<uint16>(s, count, trace) : readOne<uint16>(s, trace);
        break;
    case 9:
        array ? readArray<uint8>(s, count, trace) : readOne<uint8>(s, trace);
        break;
    default:
        if (array)
        {
            std::vector<uint8> raw(count);
            // Bools come back as 0 or 1 whatever bytes were stored.
            bool* values = reinterpret_cast<bool*>(raw.data());
            s.deserialize(values, count);
            for (uint8 byte : raw)
            {
                check(byte <= 1);
            }
            trace.add(raw.data(), count);
        }
        else
        {
            readOne<bool>(s, trace);
        }
        break;
    }
}

// The buffered and file serializers read short silently, as designed, so a reader over them
// cannot tell a claimed length from the data and allocates whatever is claimed. Readers whose
// length field claims more than the data holds are skipped there; the bounded serializers get
// every claim.
bool claimFits(const qelISerializer& s, const uint8* input, std::size_t size, uint32 skip)
{
    const uint32 remaining = s.getRemainingSize();
    if (remaining == 0)
    {
        return true; // reads deliver nothing: the length stays 0
    }
    const std::size_t at = static_cast<std::size_t>(s.getSize() - remaining) + skip;
    uint32 claim = 0;
    for (std::size_t i = 0; i < 4 && at + i < size; ++i)
    {
        claim |= static_cast<uint32>(input[at + i]) << (8 * i);
    }
    return claim <= remaining + 64;
}

void drive(qelISerializer& s, const uint8* input, std::size_t size, bool bounded, Trace& trace)
{
    try
    {
        for (trace.steps = 0; trace.steps < MAX_STEPS; ++trace.steps)
        {
            check(s.getRemainingSize() <= s.getSize());
            if (!bounded && s.getRemainingSize() == 0)
            {
                break;
            }
            uint8 operation = 0;
            s.deserialize(operation);
            trace.add(&operation, 1);
            switch (operation % 16)
            {
            case 11:
            {
                uint8 type = 0;
                uint8 count = 0;
                s.deserialize(type);
                s.deserialize(count);
                readTyped(s, type, count, true, trace);
                break;
            }
            case 12:
            {
                if (!bounded && !claimFits(s, input, size, 0))
                {
                    break;
                }
                qelString text("previous");
                text.deserializeFrom(s);
                check(text.size() <= size || !bounded);
                trace.add(text.c_str(), text.size());
                checkRoundTrip(text);
                break;
            }
            case 13:
            {
                if (!bounded && !claimFits(s, input, size, 0))
                {
                    break;
                }
                qelMemoryBuffer buffer;
                buffer.deserializeFrom(s);
                check(buffer.getSize() <= size || !bounded);
                trace.add(buffer.getBuffer(), buffer.getSize());
                checkRoundTrip(buffer);
                break;
            }
            case 14:
            {
                qelTime time(uint64(0));
                time.deserializeFrom(s);
                const uint64 raw = time.getRawTime();
                trace.add(&raw, 1);
                checkRoundTrip(time);
                break;
            }
            case 15:
            {
                if (!bounded && !claimFits(s, input, size, 1))
                {
                    break;
                }
                qelVariant variant;
                variant.deserializeFrom(s);
                const std::vector<uint8> bytes = serialized(variant);
                check(bytes.size() <= 9 || bytes.size() <= size + 5 || !bounded); // code + cell, or code + text
                trace.add(bytes.data(), static_cast<uint32>(bytes.size()));
                checkRoundTrip(variant);
                break;
            }
            default:
                readTyped(s, operation, 1, false, trace);
                break;
            }
        }
    }
    catch (const qelException&)
    {
        trace.threw = true;
    }
    check(s.getRemainingSize() <= s.getSize());
}

std::string temporaryPath()
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fuzz_qelSerializers." + std::to_string(getpid()) + ".bin");
    return path.string();
}

struct TemporaryFile
{
    std::string path = temporaryPath();
    ~TemporaryFile() { std::remove(path.c_str()); }
};

// Self-aliasing: the serializer's own bytes as a source.
void checkOwnBytes(const uint8* input, uint32 size)
{
    qelBinarySerializer s;
    s.loadData(input, size);
    if (size > 0)
    {
        const uint32 from = input[0] % size;
        const uint32 count = size - from;
        s.loadData(s.getBufferC() + from, count);
        check(s.getSize() == count);
        check(std::memcmp(s.getBufferC(), input + from, count) == 0);
    }
    const uint32 before = s.getSize();
    s += s;
    check(s.getSize() == 2 * before);
    if (before > 0)
    {
        check(std::memcmp(s.getBufferC(), s.getBufferC() + before, before) == 0);
    }

    std::vector<uint8> copy(input, input + size);
    std::vector<uint8> room(2 * size + 1, 0);
    qelMemorySerializer m(room.data(), static_cast<uint32>(room.size()));
    m.loadData(copy.data(), size);
    qelMemorySerializer head(room.data(), size);
    m += head;
    check(m.getSize() == 2 * size);
    check(size == 0 || std::memcmp(room.data(), room.data() + size, size) == 0);
    if (size > 1)
    {
        m.loadData(room.data() + 1, size);
        check(std::memcmp(room.data(), copy.data() + 1, size - 1) == 0);
        check(room[size] == 0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    const uint32 n = static_cast<uint32>(size);

    Trace loadedTrace;
    qelBinarySerializer loaded;
    loaded.setAllocationChunk(1 + (size > 0 ? data[0] : 0));
    loaded.loadData(data, n);
    check(loaded.getSize() == n);
    drive(loaded, data, size, true, loadedTrace);

    // Built from bytes: size 0, read up to the capacity, so the same bytes are readable.
    Trace builtTrace;
    qelBinarySerializer built(data, n);
    drive(built, data, size, true, builtTrace);
    check(built.getRemainingSize() == 0);
    check(builtTrace == loadedTrace);

    Trace memoryTrace;
    std::vector<uint8> buffer(data, data + size);
    qelMemorySerializer memory(buffer.data(), n);
    memory.loadData(data, n);
    drive(memory, data, size, true, memoryTrace);
    check(memoryTrace == loadedTrace);
    check(size == 0 || std::memcmp(buffer.data(), data, size) == 0);

    Trace bufferedTrace;
    qelBufferedSerializer buffered;
    buffered.loadData(data, n);
    check(buffered.getSize() == n);
    drive(buffered, data, size, false, bufferedTrace);

    static TemporaryFile file;
    {
        Trace fileTrace;
        qelFileSerializer onFile(file.path.c_str(), qelFileSerializer::FileMode::ReadAndWrite);
        onFile.loadData(data, n);
        check(onFile.getSize() == n);
        drive(onFile, data, size, false, fileTrace);
    }

    checkOwnBytes(data, n);

    for (qelISerializer* s : {static_cast<qelISerializer*>(&loaded), static_cast<qelISerializer*>(&memory),
                              static_cast<qelISerializer*>(&buffered)})
    {
        s->clearData();
        check(s->getSize() == 0 && s->getRemainingSize() == 0);
    }
    return 0;
}
