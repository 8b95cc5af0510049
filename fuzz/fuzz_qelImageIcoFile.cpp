// Reads any bytes as an .ico file from disk through loadIcon, at the large and the small size, and
// turns what it gives into bitmaps with createBitmapFromIcon, and the file into a menu bitmap with
// createMenuBitmap. The file must give what the platform layer makes of the same bytes in memory
// (createIconFromIco at 32 x 32 and 16 x 16): an icon exactly when it does, drawing the same
// pixels. getIconSize gives the side (twice the height for a monochrome icon); a bitmap has the
// size asked, 4 bytes a pixel, a fourth byte of 0 or 255, and the background where it is 0. After
// each input no icon, bitmap or device context is left. Any mismatch aborts, so the fuzzer reports
// it like a crash. The file is one scratch file, rewritten for each input, in a folder made once
// and removed when the process ends.
//
// Input: a whole .ico file.

#include "qelIcon.h"
#include "qelMemoryBuffer.h"
#include "qelPlatformFs.h"
#include "qelPlatformGdi.h"
#include "qelWin32Platform.h"
#include "qelWin32Utils.h"
#include "internal/qelFuzzImage.h"
#include "internal/qelFuzzInput.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace QELLIB;
using namespace QELLIB::win32;
namespace gdi = QELLIB::platform::gdi;
using qelfuzz::check;

namespace
{
const qelfuzz::ScratchFile* gScratch = nullptr;
std::string gLibrary;

template <class H>
H toHandle(platform::Handle id)
{
    return reinterpret_cast<H>(static_cast<std::uintptr_t>(id));
}

// Blue, green, red: none of them 0 or 255, so it shows wherever it lands.
const RGBQUAD BACKGROUND = {0x21, 0x43, 0x65, 0xFF};

struct Counts
{
    uint32 dcs = gdi::liveObjectCount(gdi::ObjectKind::DeviceContext);
    uint32 bitmaps = gdi::liveObjectCount(gdi::ObjectKind::Bitmap);
    uint32 icons = gdi::liveObjectCount(gdi::ObjectKind::Icon);

    bool operator==(const Counts& other) const
    {
        return dcs == other.dcs && bitmaps == other.bitmaps && icons == other.icons;
    }
};

// A bitmap's bits, 4 bytes a pixel; the bitmap is deleted.
qelMemoryBuffer bitsOf(HBITMAP bitmap)
{
    check(bitmap != nullptr);
    const SIZE size = qelWin32Platform::getBitmapSize(bitmap);
    qelMemoryBuffer bits;
    check(qelWin32Platform::getBitmapBits(bitmap, bits));
    check(size.cx > 0 && size.cy > 0 && bits.getSize() == static_cast<uint32>(size.cx * size.cy * 4));
    check(qelWin32Platform::deleteBitmap(bitmap));
    return bits;
}

// The bits of a bitmap drawn over BACKGROUND at width x height; the bitmap is deleted.
qelMemoryBuffer bitsOf(HBITMAP bitmap, sint32 width, sint32 height)
{
    check(bitmap != nullptr);
    const SIZE size = qelWin32Platform::getBitmapSize(bitmap);
    check(size.cx == width && size.cy == height);
    const qelMemoryBuffer bits = bitsOf(bitmap);
    for (uint32 at = 0; at < bits.getSize(); at += 4)
    {
        const uint8 fourth = bits[at + 3];
        check(fourth == 0 || fourth == 255);
        check(fourth != 0 || (bits[at] == BACKGROUND.rgbBlue && bits[at + 1] == BACKGROUND.rgbGreen &&
                              bits[at + 2] == BACKGROUND.rgbRed));
    }
    return bits;
}

// The icon from the file against the one from memory, then both destroyed.
void compare(HICON fromFile, platform::Handle fromMemory, sint32 side)
{
    check((fromFile != nullptr) == (fromMemory != platform::NULL_HANDLE));
    if (fromFile == nullptr)
    {
        return;
    }
    const HICON memoryIcon = toHandle<HICON>(fromMemory);
    const SIZE size = qelWin32Utils::getIconSize(fromFile);
    const SIZE memorySize = qelWin32Utils::getIconSize(memoryIcon);
    check(size.cx == side && (size.cy == side || size.cy == 2 * side));
    check(size.cx == memorySize.cx && size.cy == memorySize.cy);
    // At its own size, and stretched to a size of other proportions.
    const sint32 sizes[2][2] = {{side, side}, {7, 19}};
    for (const auto& to : sizes)
    {
        const qelMemoryBuffer bits = bitsOf(
            qelWin32Utils::createBitmapFromIcon(fromFile, uint32(to[0]), uint32(to[1]), BACKGROUND), to[0], to[1]);
        const qelMemoryBuffer memoryBits = bitsOf(
            qelWin32Utils::createBitmapFromIcon(memoryIcon, uint32(to[0]), uint32(to[1]), BACKGROUND), to[0], to[1]);
        check(bits == memoryBits);
    }
    check(qelWin32Platform::destroyIcon(fromFile));
    check(qelWin32Platform::destroyIcon(memoryIcon));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const qelfuzz::ScratchFile scratch("input.ico");
    gScratch = &scratch;
    gLibrary = platform::fs::toLibraryPath(scratch.native());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    gScratch->write(data, size);
    const Counts before;
    // A null pointer of an empty input is no .ico for the layer either.
    const uint8_t none = 0;
    const uint8_t* bytes = size == 0 ? &none : data;
    compare(qelWin32Platform::loadIcon(gLibrary.c_str(), true), gdi::createIconFromIco(bytes, size, 32, 32), 32);
    compare(qelWin32Platform::loadIcon(gLibrary.c_str(), false), gdi::createIconFromIco(bytes, size, 16, 16), 16);

    // The menu bitmap of the file's icon: one exactly when the file has a large icon.
    const HBITMAP menu = qelWin32Utils::createMenuBitmap(qelIcon(gLibrary.c_str()));
    const platform::Handle large = gdi::createIconFromIco(bytes, size, 32, 32);
    check((menu != nullptr) == (large != platform::NULL_HANDLE));
    if (menu != nullptr)
    {
        // Over the menu's colour, which this target does not choose: the same bits as the icon
        // made in memory gives.
        check(bitsOf(menu) == bitsOf(qelWin32Utils::createMenuBitmap(toHandle<HICON>(large))));
        check(gdi::destroyIcon(large));
    }
    check(Counts() == before);
    return 0;
}
