#include "qelPlatformFs.h"
#include "qelPlatformGdi.h"

#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformIco.h"

#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace gdi
{
namespace
{
// An .ico holding every size up to 256 x 256 as 32-bit BMP entries is about 400 KiB; far larger
// files are not icons and are not read.
constexpr sint64 MAX_ICO_FILE_BYTES = sint64(4) << 20;
constexpr sint32 LARGE_SIDE = 32;
constexpr sint32 SMALL_SIDE = 16;

// ALREADY_SET: an error that an exported call made here has set as the last error already.
constexpr int ALREADY_SET = -1;

bool report(int error)
{
    return error == ALREADY_SET ? false : internal::succeedOrSetLastError(error);
}

// 0 with handle an icon of width x height from the .ico bytes, or the error.
int iconFromIco(const unsigned char* bytes, uint64 size, sint32 width, sint32 height, Handle& handle)
{
    internal::IcoPicture picture;
    const int error = internal::readIco(bytes, size, width, height, picture);
    if (error != 0)
    {
        return error;
    }
    handle = createIcon(picture.width, picture.height, picture.colour.empty() ? nullptr : picture.colour.data(),
                        picture.mask.data());
    return handle != NULL_HANDLE ? 0 : ALREADY_SET;
}

// 0 with bytes the whole file, or the error.
int readIcoFile(const char* libraryPath, std::vector<unsigned char>& bytes)
{
    // Opening a named pipe for reading waits for a writer: refuse anything but a file beforehand
    // (the check after the open stays, for a file replaced in between).
    std::string native;
    struct stat status;
    if (libraryPath != nullptr && fs::toNativePath(libraryPath, native) && ::stat(native.c_str(), &status) == 0 &&
        !S_ISREG(status.st_mode))
    {
        return EINVAL;
    }
    const std::unique_ptr<fs::StdFile> file = fs::StdFile::open(libraryPath, "rb");
    if (!file)
    {
        return ALREADY_SET;
    }
    if (!file->isRegularFile())
    {
        return EINVAL;
    }
    const sint64 size = file->getSize();
    if (size < 0)
    {
        return ALREADY_SET;
    }
    if (size > MAX_ICO_FILE_BYTES)
    {
        return EFBIG;
    }
    try
    {
        bytes.assign(static_cast<size_t>(size), 0);
    }
    catch (const std::bad_alloc&)
    {
        return ENOMEM;
    }
    // A file that shrank since getSize reads short: what it holds now is checked like any bytes.
    bytes.resize(file->read(bytes.data(), bytes.size()));
    return file->error() ? ALREADY_SET : 0;
}
} // namespace

uint32 extractIconEx(const char* libraryPath, sint32 index, Handle* large, Handle* small, uint32 count)
{
    const bool counting = index == -1 && large == nullptr && small == nullptr;
    if (!counting && (index != 0 || count != 1 || (large == nullptr && small == nullptr)))
    {
        report(EINVAL);
        return 0;
    }
    if (large != nullptr)
    {
        *large = NULL_HANDLE;
    }
    if (small != nullptr)
    {
        *small = NULL_HANDLE;
    }
    std::vector<unsigned char> bytes;
    const int error = readIcoFile(libraryPath, bytes);
    if (error != 0)
    {
        report(error);
        return 0;
    }
    if (counting)
    {
        return internal::icoHasEntry(bytes.data(), bytes.size()) ? 1 : 0;
    }
    uint32 made = 0;
    int failure = 0;
    Handle* outputs[2] = {large, small};
    const sint32 sides[2] = {LARGE_SIDE, SMALL_SIDE};
    for (int i = 0; i < 2; ++i)
    {
        if (outputs[i] == nullptr)
        {
            continue;
        }
        const int result = iconFromIco(bytes.data(), bytes.size(), sides[i], sides[i], *outputs[i]);
        if (result == 0)
        {
            ++made;
        }
        else
        {
            failure = result;
        }
    }
    if (failure != 0)
    {
        report(failure);
    }
    return made;
}

Handle createIconFromIco(const void* bytes, uint64 size, sint32 width, sint32 height)
{
    Handle handle = NULL_HANDLE;
    return report(iconFromIco(static_cast<const unsigned char*>(bytes), size, width, height, handle)) ? handle
                                                                                                      : NULL_HANDLE;
}
} // namespace gdi
} // namespace platform
} // namespace QELLIB
