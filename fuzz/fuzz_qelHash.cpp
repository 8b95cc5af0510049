// Differential target for the hash functions: every path the processor has must give the digests of
// the portable code, whatever sizes the input stream's reads deliver; CRC-32 must also match a
// plain bitwise loop. The block functions are called directly too, at any alignment and split.
//
// Input: byte 0 = flags (bits 0-3: number of scripted read sizes; bit 4: a read that fills the
// request reports more than asked; bit 5: the stream stalls for good part way), byte 1 = where the
// direct CRC-32 call splits the data (high nibble) and where the stream stalls (low nibble), both in
// sixteenths of the data, then the read sizes as 16-bit little-endian values (0xFFFF: whatever is
// asked; 0: an empty read), then the data.

#include "qelBufferInputStream.h"
#include "qelCrc32HashFunction.h"
#include "qelMd5HashFunction.h"
#include "qelSha1HashFunction.h"
#include "qelTestHashStreams.h"
#include "internal/qelHashCores.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace QELLIB;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

struct Script
{
    std::vector<uint32> sizes; // cycled; empty: every read gets what it asks
    bool overReport = false;
    bool stalls = false;
    uint32 stallAt = 0;
};

std::vector<uint8> bigEndian(uint32 value)
{
    return {static_cast<uint8>(value >> 24), static_cast<uint8>(value >> 16), static_cast<uint8>(value >> 8),
            static_cast<uint8>(value)};
}

struct Outcome
{
    std::vector<uint8> digest;
    std::vector<uint8> delivered;
};

Outcome hashScripted(hash::qelIHashFunction& function, const std::vector<uint8>& data, const Script& script,
                     size_t digestSize)
{
    qeltest::ScriptedInput input(data, script.sizes);
    if (script.overReport)
    {
        input.setOverReport(1 + static_cast<uint32>(data.size() & 0xFF));
    }
    if (script.stalls)
    {
        input.stallAt(script.stallAt);
    }
    // Far more reads than any honest loop makes: reaching it means hash() ignored empty reads.
    input.setReadLimit(static_cast<uint32>(data.size()) + 16);
    qeltest::RecordingOutput output;
    function.setInputStream(&input);
    function.setOutputStream(&output);
    function.hash();

    check(!input.readLimitReached());
    check(input.emptyReads() <= 1);
    const bool mayStop = script.stalls || std::find(script.sizes.begin(), script.sizes.end(), 0u) != script.sizes.end();
    check(mayStop || input.position() == data.size());
    check(output.writes().size() == 1);
    check(output.writes()[0].count == digestSize && !output.writes()[0].singleByte);
    return {output.bytes(), std::vector<uint8>(data.begin(), data.begin() + input.position())};
}

// The same bytes in one piece, through the library's own buffer stream.
std::vector<uint8> hashWhole(hash::qelIHashFunction& function, const std::vector<uint8>& bytes)
{
    static const uint8 none = 0;
    qelBufferInputStream input(bytes.empty() ? &none : bytes.data(), static_cast<uint32>(bytes.size()));
    qeltest::RecordingOutput output;
    function.setInputStream(&input);
    function.setOutputStream(&output);
    function.hash();
    check(output.writes().size() == 1);
    return output.bytes();
}

void fuzzFunction(hash::qelIHashFunction& function, const std::vector<uint8>& data, const Script& script,
                  size_t digestSize, bool isCrc)
{
    hash::internal::forcePortable(true);
    const Outcome portable = hashScripted(function, data, script, digestSize);
    check(hashWhole(function, portable.delivered) == portable.digest);
    hash::internal::forcePortable(false);
    const Outcome fast = hashScripted(function, data, script, digestSize);
    check(fast.delivered == portable.delivered);
    check(fast.digest == portable.digest);
    check(hashWhole(function, fast.delivered) == fast.digest);
    if (isCrc)
    {
        check(portable.digest ==
              bigEndian(qeltest::bitwiseCrc32(portable.delivered.data(), portable.delivered.size())));
    }
}

// The block functions straight on the fuzzer's bytes: any alignment, any tail, CRC-32 in two parts.
void fuzzCores(const uint8* data, size_t size, size_t split)
{
    const uint32 expected = qeltest::bitwiseCrc32(data, size);
    for (bool portable : {true, false})
    {
        hash::internal::forcePortable(portable);
        uint32 crc = hash::internal::crc32Update(0xFFFFFFFFu, data, split);
        crc = hash::internal::crc32Update(crc, data + split, size - split);
        check(~crc == expected);
    }

    uint32 md5[2][4];
    uint32 sha1[2][5];
    for (int path = 0; path < 2; ++path)
    {
        hash::internal::forcePortable(path == 0);
        const uint32 md5Start[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
        const uint32 sha1Start[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
        std::memcpy(md5[path], md5Start, sizeof(md5Start));
        std::memcpy(sha1[path], sha1Start, sizeof(sha1Start));
        hash::internal::md5Blocks(md5[path], data, size / 64);
        hash::internal::sha1Blocks(sha1[path], data, size / 64);
    }
    check(std::memcmp(md5[0], md5[1], sizeof(md5[0])) == 0);
    check(std::memcmp(sha1[0], sha1[1], sizeof(sha1[0])) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    const uint8 flags = length > 0 ? bytes[0] : 0;
    const uint8 positions = length > 1 ? bytes[1] : 0;
    size_t at = std::min<size_t>(length, 2);

    Script script;
    for (int entry = 0; entry < (flags & 0x0F) && at + 2 <= length; ++entry, at += 2)
    {
        const uint32 scripted = static_cast<uint32>(bytes[at] | (bytes[at + 1] << 8));
        script.sizes.push_back(scripted == 0xFFFF ? MAX_UINT32 : scripted);
    }

    const uint8* data = bytes + at;
    const size_t size = length - at;
    if (size > 0xFFFFFFu)
    {
        return 0;
    }
    script.overReport = (flags & 0x10) != 0;
    script.stalls = (flags & 0x20) != 0;
    script.stallAt = static_cast<uint32>(size * (positions & 0x0F) / 16);

    const std::vector<uint8> message(data, data + size);
    hash::qelCrc32HashFunction crc32;
    hash::qelMd5HashFunction md5;
    hash::qelSha1HashFunction sha1;
    fuzzFunction(crc32, message, script, 4, true);
    fuzzFunction(md5, message, script, 16, false);
    fuzzFunction(sha1, message, script, 20, false);
    fuzzCores(data, size, size * (positions >> 4) / 16);

    hash::internal::forcePortable(false);
    return 0;
}
