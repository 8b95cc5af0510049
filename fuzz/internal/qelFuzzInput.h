#pragma once
// What the file-system fuzz targets share: their input read as typed pieces, and a scratch folder
// or file of their own under the temporary folder.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace qelfuzz
{
// The input read front to back; past its end every piece reads as zero or empty.
class Input
{
public:
    Input(const uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    bool done() const { return mAt >= mSize; }
    uint8_t byte() { return mAt < mSize ? mData[mAt++] : 0; }
    int16_t word()
    {
        const uint8_t low = byte();
        return static_cast<int16_t>(low | (byte() << 8));
    }
    std::string bytes(std::size_t count)
    {
        count = std::min(count, mSize - std::min(mAt, mSize));
        std::string out(reinterpret_cast<const char*>(mData + mAt), count);
        mAt += count;
        return out;
    }
    // NUL-ended names up to an empty one (or the end of the input).
    std::vector<std::string> list()
    {
        std::vector<std::string> names;
        while (mAt < mSize)
        {
            const void* nul = std::memchr(mData + mAt, 0, mSize - mAt);
            const std::size_t end =
                nul == nullptr ? mSize : static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - mData);
            std::string name(reinterpret_cast<const char*>(mData + mAt), end - mAt);
            mAt = end + (nul != nullptr ? 1 : 0);
            if (name.empty())
            {
                break;
            }
            names.push_back(name);
        }
        return names;
    }

private:
    const uint8_t* mData;
    std::size_t mSize;
    std::size_t mAt = 0;
};

// A new folder under TMPDIR (or /tmp); aborts when none can be made.
inline std::string makeScratchFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qelfuzz.XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr)
    {
        std::abort();
    }
    return pattern;
}
// One file of this name in a scratch folder of its own; both go with the object (make it a static
// one, and they go when the process exits).
class ScratchFile
{
public:
    explicit ScratchFile(const char* name) : mFolder(makeScratchFolder()), mNative(mFolder + "/" + name) {}
    ~ScratchFile()
    {
        ::unlink(mNative.c_str());
        ::rmdir(mFolder.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& native() const { return mNative; }
    // The bytes as the whole file; aborts when they cannot be written.
    void write(const void* data, std::size_t size) const
    {
        std::FILE* file = std::fopen(mNative.c_str(), "wb");
        if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
        {
            std::abort();
        }
    }

private:
    std::string mFolder;
    std::string mNative;
};
} // namespace qelfuzz
