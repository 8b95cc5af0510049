#pragma once
// Bytes of images and files for the image tests: little-endian fields read and written without the
// library's own helpers, whole files, and an image's or buffer's bytes.

#include "qelMemoryBuffer.h"
#include "qelNativeImage.h"
#include "qelTestTempDir.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace qeltest
{
using Bytes = std::vector<unsigned char>;

inline QELLIB::uint32 get16(const Bytes& data, size_t at)
{
    return static_cast<QELLIB::uint32>(data.at(at) | data.at(at + 1) << 8);
}

inline QELLIB::uint32 get32(const Bytes& data, size_t at)
{
    return get16(data, at) | get16(data, at + 2) << 16;
}

inline void put16(Bytes& data, size_t at, QELLIB::uint32 value)
{
    data.at(at) = static_cast<unsigned char>(value);
    data.at(at + 1) = static_cast<unsigned char>(value >> 8);
}

inline void put32(Bytes& data, size_t at, QELLIB::uint32 value)
{
    put16(data, at, value & 0xFFFF);
    put16(data, at + 2, value >> 16);
}

// The file's bytes; empty when it cannot be read.
inline Bytes readFile(const std::string& path)
{
    std::string text;
    if (!readFileBytes(path, text))
    {
        return {};
    }
    return Bytes(text.begin(), text.end());
}

inline bool writeFile(const std::string& path, const Bytes& data)
{
    return writeFileBytes(path, std::string(data.begin(), data.end()));
}

// Whether anything, a link included, has this name.
inline bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

inline Bytes bytesOf(const QELLIB::qelMemoryBuffer& buffer)
{
    return buffer.getSize() == 0 ? Bytes() : Bytes(buffer.getBuffer(), buffer.getBuffer() + buffer.getSize());
}

inline Bytes bytesOf(const QELLIB::imaging::qelNativeImage& image)
{
    return bytesOf(image.getImageBuffer());
}
} // namespace qeltest
