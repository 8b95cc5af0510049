// qelHash against libcrypto (EVP), zlib's crc32 and ISA-L's crc32_gzip_refl on the same bytes, at
// three levels: the block functions on a 1 MiB buffer in cache (Core), hash() from a buffer input
// stream into a buffer output stream (Buffer), and hash() over a 256 MiB file in the page cache
// (File) against fread of 256 KiB. The Fresh level hashes a 4 KiB and a 1 MiB file per call with the
// heap trimmed before each call, as a new process finds it, against fopen and fread into a block
// the caller keeps. The targets are declared at the end of this file. Each
// *_qelHashPortable case forces the portable code and each *_qelHash128 the 128-bit carry-less path
// (no target). The BM_File_ReadOnly cases read the file without hashing: the part of the File level
// both sides pay.
//
// Run: qelBench --benchmark_filter='^BM_(Core|Buffer|File|Fresh)' --benchmark_min_time=0.2

#include "qelBufferInputStream.h"
#include "qelBufferOutputStream.h"
#include "qelCrc32HashFunction.h"
#include "qelFileInputStream.h"
#include "qelMd5HashFunction.h"
#include "qelSha1HashFunction.h"
#include "internal/qelBenchTargets.h"
#include "internal/qelHashCores.h"

#include <benchmark/benchmark.h>
#include <isa-l/crc.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr size_t BUFFER_SIZE = 1u << 20;
constexpr size_t FILE_SIZE = 256u << 20;
// What the references fread at a time: the size at which the reads cost least here (64 KiB takes
// about a third longer), the same as hash() asks a file for.
constexpr size_t FREAD_SIZE = 256u << 10;
constexpr size_t FRESH_SMALL = 4u << 10;
constexpr size_t FRESH_LARGE = 1u << 20;

enum class Algo
{
    Crc32,
    Md5,
    Sha1
};

size_t digestSize(Algo algo)
{
    return algo == Algo::Crc32 ? 4 : algo == Algo::Md5 ? 16 : 20;
}

void fill(uint8* bytes, size_t size, uint64 seed)
{
    uint64 x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i < size; ++i)
    {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        bytes[i] = static_cast<uint8>(x >> 24);
    }
}

const std::vector<uint8>& buffer()
{
    static const std::vector<uint8> bytes = [] {
        std::vector<uint8> b(BUFFER_SIZE);
        fill(b.data(), b.size(), 1);
        return b;
    }();
    return bytes;
}

// The code a case runs: the default (fastest) path, the portable code or the 128-bit CRC-32 path.
enum class Path
{
    Default,
    Portable,
    Narrow
};

// Holds the path of one case forced and restores the previous settings after it.
class PortableScope
{
public:
    explicit PortableScope(Path path)
        : mPrevious(hash::internal::portableForced()), mPreviousNarrow(hash::internal::narrowCrc32Forced())
    {
        hash::internal::forcePortable(path == Path::Portable || mPrevious);
        hash::internal::forceNarrowCrc32(path == Path::Narrow || mPreviousNarrow);
    }
    ~PortableScope()
    {
        hash::internal::forcePortable(mPrevious);
        hash::internal::forceNarrowCrc32(mPreviousNarrow);
    }
    PortableScope(const PortableScope&) = delete;
    PortableScope& operator=(const PortableScope&) = delete;

private:
    bool mPrevious;
    bool mPreviousNarrow;
};

// The reference digest, streamed the way a caller of each library would: EVP init, updates, final;
// crc32 (zlib, or ISA-L's crc32_gzip_refl when isal) chained over the pieces.
class Reference
{
public:
    explicit Reference(Algo algo, bool isal = false)
        : mAlgo(algo), mIsal(isal), mCtx(algo == Algo::Crc32 ? nullptr : EVP_MD_CTX_new())
    {
    }
    ~Reference() { EVP_MD_CTX_free(mCtx); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    bool ok() const { return mAlgo == Algo::Crc32 || mCtx != nullptr; }

    void begin()
    {
        if (mAlgo == Algo::Crc32)
        {
            mCrc = crc32(0L, Z_NULL, 0);
        }
        else
        {
            EVP_DigestInit_ex(mCtx, mAlgo == Algo::Md5 ? EVP_md5() : EVP_sha1(), nullptr);
        }
    }

    void update(const uint8* data, size_t size)
    {
        if (mAlgo == Algo::Crc32 && mIsal)
        {
            mCrc = crc32_gzip_refl(static_cast<uint32_t>(mCrc), data, size);
        }
        else if (mAlgo == Algo::Crc32)
        {
            mCrc = crc32(mCrc, data, static_cast<uInt>(size));
        }
        else
        {
            EVP_DigestUpdate(mCtx, data, size);
        }
    }

    // The digest in qelHash's byte order (CRC-32 most significant byte first).
    std::vector<uint8> end()
    {
        std::vector<uint8> digest(EVP_MAX_MD_SIZE);
        if (mAlgo == Algo::Crc32)
        {
            const uint32 crc = static_cast<uint32>(mCrc);
            digest.assign({static_cast<uint8>(crc >> 24), static_cast<uint8>(crc >> 16), static_cast<uint8>(crc >> 8),
                           static_cast<uint8>(crc)});
        }
        else
        {
            unsigned int size = 0;
            EVP_DigestFinal_ex(mCtx, digest.data(), &size);
            digest.resize(size);
        }
        return digest;
    }

private:
    Algo mAlgo;
    bool mIsal;
    EVP_MD_CTX* mCtx;
    uLong mCrc = 0;
};

std::unique_ptr<hash::qelIHashFunction> makeFunction(Algo algo)
{
    switch (algo)
    {
    case Algo::Crc32:
        return std::make_unique<hash::qelCrc32HashFunction>();
    case Algo::Md5:
        return std::make_unique<hash::qelMd5HashFunction>();
    case Algo::Sha1:
        break;
    }
    return std::make_unique<hash::qelSha1HashFunction>();
}

// hash() from input into a fresh digest buffer.
std::vector<uint8> runHash(hash::qelIHashFunction& function, qelInputStream& input, Algo algo)
{
    std::vector<uint8> digest(digestSize(algo));
    qelBufferOutputStream output(digest.data(), static_cast<uint32>(digest.size()));
    function.setInputStream(&input);
    function.setOutputStream(&output);
    function.hash();
    return digest;
}

std::vector<uint8> referenceOf(Algo algo, const uint8* data, size_t size)
{
    Reference reference(algo);
    reference.begin();
    reference.update(data, size);
    return reference.end();
}

std::vector<uint8> hashOfBuffer(Algo algo, const uint8* data, size_t size)
{
    qelBufferInputStream input(data, static_cast<uint32>(size));
    return runHash(*makeFunction(algo), input, algo);
}

// A file of the given size in its own temporary folder, written at first use, read once into the
// page cache and removed with its folder when the program ends.
class CachedFile
{
public:
    explicit CachedFile(size_t size)
    {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "qelHashBench.XXXXXX").string();
        if (error || mkdtemp(pattern.data()) == nullptr)
        {
            return;
        }
        mFolder = pattern;
        const std::string path = mFolder + "/data.bin";
        std::vector<uint8> chunk(1u << 20);
        FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr)
        {
            return;
        }
        bool written = true;
        for (size_t done = 0; done < size && written; done += chunk.size())
        {
            const size_t part = size - done < chunk.size() ? size - done : chunk.size();
            fill(chunk.data(), part, 100 + done / chunk.size());
            written = std::fwrite(chunk.data(), 1, part, out) == part;
        }
        written = std::fclose(out) == 0 && written;
        if (!written)
        {
            return;
        }
        FILE* in = std::fopen(path.c_str(), "rb");
        if (in == nullptr)
        {
            return;
        }
        while (std::fread(chunk.data(), 1, chunk.size(), in) == chunk.size())
        {
        }
        std::fclose(in);
        mPath = path;
    }

    ~CachedFile()
    {
        if (!mFolder.empty())
        {
            std::error_code error;
            std::filesystem::remove_all(mFolder, error);
        }
    }

    CachedFile(const CachedFile&) = delete;
    CachedFile& operator=(const CachedFile&) = delete;

    // Empty when the file could not be made.
    const std::string& path() const { return mPath; }

private:
    std::string mFolder;
    std::string mPath;
};

const CachedFile& cachedFile()
{
    static CachedFile file(FILE_SIZE);
    return file;
}

const CachedFile& freshFile(size_t size)
{
    static CachedFile small(FRESH_SMALL);
    static CachedFile large(FRESH_LARGE);
    return size == FRESH_SMALL ? small : large;
}

// fopen, fread of 64 KiB and the reference's update on each piece.
std::vector<uint8> referenceOfFile(Reference& reference, const char* path, std::vector<uint8>& chunk)
{
    reference.begin();
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr)
    {
        return {};
    }
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0)
    {
        reference.update(chunk.data(), got);
    }
    std::fclose(in);
    return reference.end();
}

std::vector<uint8> hashOfFile(Algo algo, const char* path)
{
    qelFileInputStream input(path);
    return runHash(*makeFunction(algo), input, algo);
}

// ---- Core: the block functions against the references on a 1 MiB buffer in cache.

void coreQel(benchmark::State& state, Algo algo, Path codePath)
{
    const std::vector<uint8>& data = buffer();
    PortableScope scope(codePath);
    for (auto _ : state)
    {
        switch (algo)
        {
        case Algo::Crc32:
        {
            uint32 crc = hash::internal::crc32Update(0xFFFFFFFFu, data.data(), data.size());
            benchmark::DoNotOptimize(crc);
            break;
        }
        case Algo::Md5:
        {
            uint32 words[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
            hash::internal::md5Blocks(words, data.data(), data.size() / 64);
            benchmark::DoNotOptimize(words);
            break;
        }
        case Algo::Sha1:
        {
            uint32 words[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
            hash::internal::sha1Blocks(words, data.data(), data.size() / 64);
            benchmark::DoNotOptimize(words);
            break;
        }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void referenceBuffer(benchmark::State& state, Algo algo, bool isal)
{
    const std::vector<uint8>& data = buffer();
    Reference reference(algo, isal);
    if (!reference.ok())
    {
        state.SkipWithError("EVP_MD_CTX_new failed");
        return;
    }
    reference.begin();
    reference.update(data.data(), data.size());
    if (reference.end() != referenceOf(algo, data.data(), data.size()))
    {
        state.SkipWithError("digest differs from zlib's");
        return;
    }
    for (auto _ : state)
    {
        reference.begin();
        reference.update(data.data(), data.size());
        std::vector<uint8> digest = reference.end();
        benchmark::DoNotOptimize(digest.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

// ---- Buffer: hash() over a qelBufferInputStream into a qelBufferOutputStream.

void bufferQel(benchmark::State& state, Algo algo, Path codePath)
{
    const std::vector<uint8>& data = buffer();
    PortableScope scope(codePath);
    if (hashOfBuffer(algo, data.data(), data.size()) != referenceOf(algo, data.data(), data.size()))
    {
        state.SkipWithError("digest differs from the reference");
        return;
    }
    std::unique_ptr<hash::qelIHashFunction> function = makeFunction(algo);
    uint8 digest[20];
    for (auto _ : state)
    {
        qelBufferInputStream input(data.data(), static_cast<uint32>(data.size()));
        qelBufferOutputStream output(digest, static_cast<uint32>(sizeof(digest)));
        function->setInputStream(&input);
        function->setOutputStream(&output);
        function->hash();
        benchmark::DoNotOptimize(digest);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

// ---- File: hash() over a qelFileInputStream against fopen + fread of 64 KiB + the reference.

void fileQel(benchmark::State& state, Algo algo, Path codePath)
{
    const std::string& path = cachedFile().path();
    if (path.empty())
    {
        state.SkipWithError("could not write the temporary file");
        return;
    }
    PortableScope scope(codePath);
    Reference check(algo);
    std::vector<uint8> chunk(FREAD_SIZE);
    if (!check.ok() || hashOfFile(algo, path.c_str()) != referenceOfFile(check, path.c_str(), chunk))
    {
        state.SkipWithError("digest differs from the reference");
        return;
    }
    std::unique_ptr<hash::qelIHashFunction> function = makeFunction(algo);
    uint8 digest[20];
    for (auto _ : state)
    {
        qelFileInputStream input(path.c_str());
        qelBufferOutputStream output(digest, static_cast<uint32>(sizeof(digest)));
        function->setInputStream(&input);
        function->setOutputStream(&output);
        function->hash();
        benchmark::DoNotOptimize(digest);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_SIZE));
}

void fileReference(benchmark::State& state, Algo algo, bool isal)
{
    const std::string& path = cachedFile().path();
    Reference reference(algo, isal);
    if (path.empty() || !reference.ok())
    {
        state.SkipWithError("could not write the temporary file or make an EVP context");
        return;
    }
    std::vector<uint8> chunk(FREAD_SIZE);
    Reference zlib(algo);
    if (isal && referenceOfFile(reference, path.c_str(), chunk) != referenceOfFile(zlib, path.c_str(), chunk))
    {
        state.SkipWithError("digest differs from zlib's");
        return;
    }
    for (auto _ : state)
    {
        std::vector<uint8> digest = referenceOfFile(reference, path.c_str(), chunk);
        benchmark::DoNotOptimize(digest.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_SIZE));
}

// The reads alone, without hashing: the floor of the File level, shared by both sides.
void fileReadOnly(benchmark::State& state, bool qel)
{
    const std::string& path = cachedFile().path();
    if (path.empty())
    {
        state.SkipWithError("could not write the temporary file");
        return;
    }
    std::vector<uint8> chunk(FREAD_SIZE);
    for (auto _ : state)
    {
        size_t total = 0;
        if (qel)
        {
            qelFileInputStream input(path.c_str());
            uint32 got = 0;
            while (input.size() > 0 && (got = input.read(chunk.data(), static_cast<uint32>(chunk.size()))) > 0)
            {
                total += got;
            }
        }
        else
        {
            FILE* in = std::fopen(path.c_str(), "rb");
            size_t got = 0;
            while (in != nullptr && (got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0)
            {
                total += got;
            }
            if (in != nullptr)
            {
                std::fclose(in);
            }
        }
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_SIZE));
}

// ---- Fresh: one small file per call, the heap given back to the system before each call (what a
// new process starts with), so a block taken per call costs its pages again every time.

// What a careful caller of the references writes: fopen, fread into a block it keeps from call to
// call (as hash() now does), so that neither side pays a fresh mapping per call.
std::vector<uint8> referenceOfFreshFile(Reference& reference, const char* path)
{
    static uint8* const block = static_cast<uint8*>(std::malloc(FREAD_SIZE));
    if (block == nullptr)
    {
        return {};
    }
    reference.begin();
    FILE* in = std::fopen(path, "rb");
    if (in != nullptr)
    {
        size_t got = 0;
        while ((got = std::fread(block, 1, FREAD_SIZE, in)) > 0)
        {
            reference.update(block, got);
        }
        std::fclose(in);
    }
    return in != nullptr ? reference.end() : std::vector<uint8>();
}

void trimHeap(benchmark::State& state)
{
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

void freshQel(benchmark::State& state, Algo algo, size_t size)
{
    const std::string& path = freshFile(size).path();
    Reference check(algo);
    if (path.empty() || !check.ok() || hashOfFile(algo, path.c_str()) != referenceOfFreshFile(check, path.c_str()))
    {
        state.SkipWithError("no temporary file, or the digest differs from the reference");
        return;
    }
    std::unique_ptr<hash::qelIHashFunction> function = makeFunction(algo);
    uint8 digest[20];
    for (auto _ : state)
    {
        trimHeap(state);
        qelFileInputStream input(path.c_str());
        qelBufferOutputStream output(digest, static_cast<uint32>(sizeof(digest)));
        function->setInputStream(&input);
        function->setOutputStream(&output);
        function->hash();
        benchmark::DoNotOptimize(digest);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void freshReference(benchmark::State& state, Algo algo, bool isal, size_t size)
{
    const std::string& path = freshFile(size).path();
    Reference reference(algo, isal);
    Reference zlib(algo);
    if (path.empty() || !reference.ok() ||
        referenceOfFreshFile(reference, path.c_str()) != referenceOfFreshFile(zlib, path.c_str()))
    {
        state.SkipWithError("no temporary file or EVP context, or the digest differs from zlib's");
        return;
    }
    for (auto _ : state)
    {
        trimHeap(state);
        std::vector<uint8> digest = referenceOfFreshFile(reference, path.c_str());
        benchmark::DoNotOptimize(digest.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

const char* algoName(Algo algo)
{
    return algo == Algo::Crc32 ? "Crc32" : algo == Algo::Md5 ? "Md5" : "Sha1";
}

const char* referenceName(Algo algo)
{
    return algo == Algo::Crc32 ? "zlib" : "OpenSSL";
}

// Per level and function: qelHash, its reference, then qelHash on the portable code, so each pair
// reads side by side (BM_Core_Sha1_qelHash, BM_Core_Sha1_OpenSSL, BM_Core_Sha1_qelHashPortable).
[[maybe_unused]] const bool registered = [] {
    using Qel = void (*)(benchmark::State&, Algo, Path);
    using Ref = void (*)(benchmark::State&, Algo, bool);
    struct Level
    {
        const char* name;
        Qel qel;
        Ref reference;
        benchmark::TimeUnit unit;
    };
    const Level levels[] = {{"Core", coreQel, referenceBuffer, benchmark::kMicrosecond},
                            {"Buffer", bufferQel, referenceBuffer, benchmark::kMicrosecond},
                            {"File", fileQel, fileReference, benchmark::kMillisecond}};
    for (const Level& level : levels)
    {
        for (Algo algo : {Algo::Crc32, Algo::Md5, Algo::Sha1})
        {
            const std::string prefix = std::string("BM_") + level.name + "_" + algoName(algo) + "_";
            benchmark::RegisterBenchmark((prefix + "qelHash").c_str(), level.qel, algo, Path::Default)
                ->Unit(level.unit);
            benchmark::RegisterBenchmark((prefix + referenceName(algo)).c_str(), level.reference, algo, false)
                ->Unit(level.unit);
            if (algo == Algo::Crc32)
            {
                benchmark::RegisterBenchmark((prefix + "ISAL").c_str(), level.reference, algo, true)->Unit(level.unit);
                benchmark::RegisterBenchmark((prefix + "qelHash128").c_str(), level.qel, algo, Path::Narrow)
                    ->Unit(level.unit);
            }
            benchmark::RegisterBenchmark((prefix + "qelHashPortable").c_str(), level.qel, algo, Path::Portable)
                ->Unit(level.unit);
        }
    }
    benchmark::RegisterBenchmark("BM_File_ReadOnly_qelFileInputStream", fileReadOnly, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_File_ReadOnly_fread", fileReadOnly, false)->Unit(benchmark::kMillisecond);
    for (size_t size : {FRESH_SMALL, FRESH_LARGE})
    {
        for (Algo algo : {Algo::Crc32, Algo::Md5, Algo::Sha1})
        {
            const std::string prefix =
                std::string("BM_Fresh") + (size == FRESH_SMALL ? "4KiB_" : "1MiB_") + algoName(algo) + "_";
            benchmark::RegisterBenchmark((prefix + "qelHash").c_str(), freshQel, algo, size)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((prefix + referenceName(algo)).c_str(), freshReference, algo, false, size)
                ->Unit(benchmark::kMicrosecond);
            if (algo == Algo::Crc32)
            {
                benchmark::RegisterBenchmark((prefix + "ISAL").c_str(), freshReference, algo, true, size)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    return true;
}();

// Throughput targets as time ratios: at least 0.95x means at most 1/0.95 of the reference's time.
// CRC-32 against ISA-L holds where the processor has VPCLMULQDQ with AVX-512, through hash() on
// buffer streams and on a file; the block function alone against it is a diagnostic, it tells
// whether a miss lies in the kernel or around it. Against zlib, on every level.
QEL_BENCH_TARGET("MD5, 1 MiB in cache", "BM_Core_Md5_qelHash", "BM_Core_Md5_OpenSSL", 1 / 0.95,
                 "at least 0.95x its throughput");
QEL_BENCH_TARGET("SHA-1, 1 MiB in cache", "BM_Core_Sha1_qelHash", "BM_Core_Sha1_OpenSSL", 1 / 0.95,
                 "at least 0.95x its throughput");
QEL_BENCH_TARGET("MD5, buffer streams", "BM_Buffer_Md5_qelHash", "BM_Buffer_Md5_OpenSSL", 1 / 0.95,
                 "at least 0.95x its throughput");
QEL_BENCH_TARGET("SHA-1, buffer streams", "BM_Buffer_Sha1_qelHash", "BM_Buffer_Sha1_OpenSSL", 1 / 0.95,
                 "at least 0.95x its throughput");
QEL_BENCH_TARGET("MD5, 256 MiB file", "BM_File_Md5_qelHash", "BM_File_Md5_OpenSSL", 1 / 0.95,
                 "at least 0.95x its throughput");
QEL_BENCH_TARGET("SHA-1, 256 MiB file", "BM_File_Sha1_qelHash", "BM_File_Sha1_OpenSSL", 1 / 0.95,
                 "at least 0.95x its throughput");
QEL_BENCH_TARGET("CRC-32, 1 MiB in cache, public API (buffer streams)", "BM_Buffer_Crc32_qelHash",
                 "BM_Buffer_Crc32_ISAL", 1 / 0.8, "at least 0.8x ISA-L's throughput");
QEL_BENCH_TARGET("CRC-32, 256 MiB file, public API", "BM_File_Crc32_qelHash", "BM_File_Crc32_ISAL", 1 / 0.8,
                 "at least 0.8x ISA-L's throughput");
QEL_BENCH_TARGET("CRC-32, 1 MiB in cache, kernel only (diagnostic)", "BM_Core_Crc32_qelHash", "BM_Core_Crc32_ISAL",
                 1 / 0.8, "at least 0.8x ISA-L's throughput");
QEL_BENCH_TARGET("CRC-32, 1 MiB in cache (zlib)", "BM_Core_Crc32_qelHash", "BM_Core_Crc32_zlib", 1 / 1.5,
                 "at least 1.5x its throughput");
QEL_BENCH_TARGET("CRC-32, buffer streams (zlib)", "BM_Buffer_Crc32_qelHash", "BM_Buffer_Crc32_zlib", 1 / 1.5,
                 "at least 1.5x its throughput");
QEL_BENCH_TARGET("CRC-32, 256 MiB file (zlib)", "BM_File_Crc32_qelHash", "BM_File_Crc32_zlib", 1 / 1.5,
                 "at least 1.5x its throughput");
// A file hashed per call with the heap as a new process finds it: whatever block hash() reads into
// must cost no more than a careful caller's loop over the same reference.
QEL_BENCH_TARGET("CRC-32, 4 KiB file, trimmed heap", "BM_Fresh4KiB_Crc32_qelHash", "BM_Fresh4KiB_Crc32_ISAL", 1.25);
QEL_BENCH_TARGET("MD5, 4 KiB file, trimmed heap", "BM_Fresh4KiB_Md5_qelHash", "BM_Fresh4KiB_Md5_OpenSSL", 1.25);
QEL_BENCH_TARGET("SHA-1, 4 KiB file, trimmed heap", "BM_Fresh4KiB_Sha1_qelHash", "BM_Fresh4KiB_Sha1_OpenSSL", 1.25);
QEL_BENCH_TARGET("CRC-32, 1 MiB file, trimmed heap", "BM_Fresh1MiB_Crc32_qelHash", "BM_Fresh1MiB_Crc32_ISAL", 1.25);
QEL_BENCH_TARGET("MD5, 1 MiB file, trimmed heap", "BM_Fresh1MiB_Md5_qelHash", "BM_Fresh1MiB_Md5_OpenSSL", 1.25);
QEL_BENCH_TARGET("SHA-1, 1 MiB file, trimmed heap", "BM_Fresh1MiB_Sha1_qelHash", "BM_Fresh1MiB_Sha1_OpenSSL", 1.25);
} // namespace
