#pragma once
// What the hash test files share: the three functions by tag, one digest through the real streams,
// and the fixture that runs a test once per code path the processor has. Header-only: every .cpp in
// this folder is a test source.

#include "qelBufferInputStream.h"
#include "qelBufferOutputStream.h"
#include "qelCrc32HashFunction.h"
#include "qelIHashFunction.h"
#include "qelMd5HashFunction.h"
#include "qelSha1HashFunction.h"
#include "qelStringConverter.h"
#include "qelTestHashStreams.h"
#include "internal/qelHashCores.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qeltest
{
enum class HashAlgo
{
    Crc32,
    Md5,
    Sha1
};

inline const char* algoName(HashAlgo algo)
{
    switch (algo)
    {
    case HashAlgo::Crc32:
        return "Crc32";
    case HashAlgo::Md5:
        return "Md5";
    default:
        return "Sha1";
    }
}

inline size_t digestSize(HashAlgo algo)
{
    return algo == HashAlgo::Crc32 ? 4 : algo == HashAlgo::Md5 ? 16 : 20;
}

inline std::unique_ptr<QELLIB::hash::qelIHashFunction> makeHashFunction(HashAlgo algo)
{
    switch (algo)
    {
    case HashAlgo::Crc32:
        return std::make_unique<QELLIB::hash::qelCrc32HashFunction>();
    case HashAlgo::Md5:
        return std::make_unique<QELLIB::hash::qelMd5HashFunction>();
    default:
        return std::make_unique<QELLIB::hash::qelSha1HashFunction>();
    }
}

inline std::string hexOf(const std::vector<QELLIB::uint8>& bytes)
{
    return QELLIB::qelStringConverter::toHex(bytes.data(), static_cast<QELLIB::uint32>(bytes.size())).c_str();
}

// Bytes that are neither text nor periodic within a block.
inline std::vector<QELLIB::uint8> patternBytes(size_t size)
{
    std::vector<QELLIB::uint8> bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<QELLIB::uint8>((i * 131 + (i >> 8) * 7 + 5) & 0xFF);
    }
    return bytes;
}

inline std::vector<QELLIB::uint8> bytesOf(const std::string& text)
{
    return std::vector<QELLIB::uint8>(text.begin(), text.end());
}

// hash() from any input into a recording output; the bytes the output took.
inline std::vector<QELLIB::uint8> digestOf(HashAlgo algo, QELLIB::qelInputStream& input)
{
    RecordingOutput output;
    auto function = makeHashFunction(algo);
    function->setInputStream(&input);
    function->setOutputStream(&output);
    function->hash();
    return output.bytes();
}

// hash() as a user runs it: a buffer input stream over the bytes, a buffer output stream.
inline std::vector<QELLIB::uint8> digestOf(HashAlgo algo, const QELLIB::uint8* data, size_t size)
{
    QELLIB::qelBufferInputStream input(data, static_cast<QELLIB::uint32>(size));
    std::vector<QELLIB::uint8> digest(32, 0);
    QELLIB::qelBufferOutputStream output(digest.data(), static_cast<QELLIB::uint32>(digest.size()));
    auto function = makeHashFunction(algo);
    function->setInputStream(&input);
    function->setOutputStream(&output);
    function->hash();
    digest.resize(output.size());
    return digest;
}

inline std::vector<QELLIB::uint8> digestOf(HashAlgo algo, const std::vector<QELLIB::uint8>& data)
{
    static const QELLIB::uint8 none = 0; // a buffer stream with a null buffer counts as closed
    return digestOf(algo, data.empty() ? &none : data.data(), data.size());
}

// Forces the portable code for its lifetime, then puts the previous choice back.
class PortableScope
{
public:
    PortableScope() : mWas(QELLIB::hash::internal::portableForced()) { QELLIB::hash::internal::forcePortable(true); }
    ~PortableScope() { QELLIB::hash::internal::forcePortable(mWas); }
    PortableScope(const PortableScope&) = delete;
    PortableScope& operator=(const PortableScope&) = delete;

private:
    bool mWas;
};

// One function on one code path. MD5 has a single path; CRC-32 also has the 128-bit path forced
// (narrow) where the default is the 512-bit one.
struct HashPath
{
    HashAlgo algo;
    bool portable;
    bool narrow = false;
};

inline void PrintTo(const HashPath& path, std::ostream* out)
{
    *out << algoName(path.algo) << (path.portable ? " portable" : path.narrow ? " 128-bit" : " default");
}

inline std::vector<HashPath> allHashPaths()
{
    return {{HashAlgo::Crc32, true}, {HashAlgo::Crc32, false}, {HashAlgo::Crc32, false, true},
            {HashAlgo::Md5, false},  {HashAlgo::Sha1, true},   {HashAlgo::Sha1, false}};
}

inline std::string hashPathName(const testing::TestParamInfo<HashPath>& info)
{
    std::string name = algoName(info.param.algo);
    if (info.param.algo != HashAlgo::Md5)
    {
        name += info.param.portable ? "_portable" : info.param.narrow ? "_fast128" : "_fast";
    }
    return name;
}

inline bool hasFastPath(HashAlgo algo)
{
    return algo == HashAlgo::Crc32 ? QELLIB::hash::internal::crc32HasFastPath()
                                   : algo == HashAlgo::Sha1 && QELLIB::hash::internal::sha1HasFastPath();
}

// Runs each test on the path of its parameter: the portable code forced, the fast path, or the
// 128-bit CRC-32 path forced; a fast path the processor lacks is skipped (never passed), and so is
// the forced 128-bit one where it is already the default.
class HashPathTest : public testing::TestWithParam<HashPath>
{
protected:
    void SetUp() override
    {
        const HashPath path = GetParam();
        if (path.algo != HashAlgo::Md5 && !path.portable && !hasFastPath(path.algo))
        {
            GTEST_SKIP() << "this processor has no fast " << algoName(path.algo) << " path";
        }
        if (path.narrow && !QELLIB::hash::internal::crc32HasWidePath())
        {
            GTEST_SKIP() << "this processor has no 512-bit CRC-32 path: the fast case runs the 128-bit one";
        }
        QELLIB::hash::internal::forcePortable(path.portable);
        QELLIB::hash::internal::forceNarrowCrc32(path.narrow);
        ASSERT_EQ(path.portable, QELLIB::hash::internal::portableForced());
        ASSERT_EQ(path.narrow, QELLIB::hash::internal::narrowCrc32Forced());
    }

    void TearDown() override
    {
        QELLIB::hash::internal::forcePortable(false);
        QELLIB::hash::internal::forceNarrowCrc32(false);
    }

    HashAlgo algo() const { return GetParam().algo; }
};
} // namespace qeltest
