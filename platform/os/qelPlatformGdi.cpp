/*
 * Emulates a small drawing layer over a handle table: a desktop window, screen and memory device
 * contexts, bitmaps and icons, each registered with registerHandle and checked on use through
 * HandleUseAs. Each public function calls a helper that returns 0 or an errno value, and
 * internal::succeedOrSetLastError turns that value into the result and the last error. A memory DC
 * starts out holding one shared 1x1 monochrome stock bitmap. selectObject swaps bitmaps under
 * selectionLock, which also guards the deleted flags, so a bitmap held by a DC cannot be deleted
 * (EBUSY). Pixels are 0xAARRGGBB with the top row first, and a screen DC can only be read, as a
 * bitBlt source.
 */
#include "qelPlatformGdi.h"

#include "qelPlatformMenu.h"
#include "qelPlatformUi.h"
#include "internal/qelPlatformErrors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace gdi
{
namespace
{
// The colour bits of a white pixel with a zero alpha byte. Monochrome pixels hold either this
// value or 0, and tests mask a pixel with it so that alpha never affects them.
constexpr uint32 WHITE = 0x00FFFFFF;
// Cap on pixel storage, checked as width * height * 4 before allocating. For example, 32768 x
// 16384 is exactly 2^31 bytes and is allowed (the test is >), while one more row gives ENOMEM.
constexpr uint64 MAX_BITMAP_BYTES = uint64(1) << 31;

// Raised in constructors and lowered in destructors, so a count falls only when the last
// shared_ptr to an object goes, not when its handle is closed. Relaxed order is enough because the
// counts are only read by liveObjectCount.
std::atomic<uint32> gLiveDCs{0};
std::atomic<uint32> gLiveBitmaps{0};
std::atomic<uint32> gLiveIcons{0};

// Guards which bitmap each DC holds and in which DC each bitmap is. Never destroyed: objects may
// be used while static objects are being destroyed.
std::mutex& selectionLock()
{
    // Created on the first call; the function-local static is initialised once even when several
    // threads call at the same time.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// Carries no data: only its type matters, so HandleUseAs<DesktopWindow> tells the desktop handle
// apart from every other handle.
class DesktopWindow : public HandleObject
{
};

class BitmapObject : public HandleObject
{
public:
    // Delegates with width * height zero pixels (black, alpha 0). The sizes are cast to size_t
    // before multiplying; callers check the MAX_BITMAP_BYTES cap first.
    BitmapObject(sint32 width, sint32 height, bool monochrome, bool counted)
        : BitmapObject(width, height, monochrome, counted,
                       std::vector<uint32>(static_cast<size_t>(width) * static_cast<size_t>(height), 0))
    {
    }
    BitmapObject(sint32 width, sint32 height, bool monochrome, bool counted, std::vector<uint32> pixels)
        : width(width), height(height), monochrome(monochrome), counted(counted), pixels(std::move(pixels))
    {
        // Only counted bitmaps enter gLiveBitmaps, so the stock bitmap never shows up in
        // liveObjectCount.
        if (counted)
        {
            gLiveBitmaps.fetch_add(1, std::memory_order_relaxed);
        }
    }
    ~BitmapObject() override
    {
        if (counted)
        {
            gLiveBitmaps.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    const sint32 width;
    const sint32 height;
    const bool monochrome;           // the stock bitmap: pixels are 0 (black) or WHITE
    const bool counted;              // false for the stock bitmap, which is never deleted
    std::vector<uint32> pixels;      // 0xAARRGGBB, top row first; used by one thread at a time
    // The handle of the DC holding this bitmap, or NULL_HANDLE. Only counted bitmaps set it, which
    // lets the uncounted stock bitmap sit in any number of DCs.
    Handle selectedIn = NULL_HANDLE; // guarded by selectionLock()
    // Set by removeBitmap before it closes the handle, so a select that already holds a lookup of
    // this bitmap from another thread gets EBADF instead of keeping it.
    bool deleted = false;            // guarded by selectionLock()
};

typedef std::shared_ptr<BitmapObject> BitmapPtr;

// Never changed after it is made, so any number of threads may copy it.
class IconObject : public HandleObject
{
public:
    // alpha is computed from this->colour because the parameter has already been moved from. This
    // works only because colour is declared, and so initialised, before alpha.
    IconObject(sint32 width, sint32 height, std::vector<uint32> colour, std::vector<uint32> mask)
        : width(width), height(height), colour(std::move(colour)), mask(std::move(mask)),
          alpha(std::any_of(this->colour.begin(), this->colour.end(), [](uint32 pixel) { return pixel >> 24 != 0; }))
    {
        gLiveIcons.fetch_add(1, std::memory_order_relaxed);
    }
    ~IconObject() override { gLiveIcons.fetch_sub(1, std::memory_order_relaxed); }

    const sint32 width;
    const sint32 height;
    const std::vector<uint32> colour; // 0xAARRGGBB, top row first; empty for a monochrome icon
    const std::vector<uint32> mask;   // 0 or WHITE, top row first; twice the rows when monochrome
    const bool alpha;                 // some colour pixel has an alpha: drawing blends
};

class DeviceContext : public HandleObject
{
public:
    // A screen DC is built with a null bitmap; a memory DC is built with the stock bitmap and its
    // handle.
    DeviceContext(bool screen, BitmapPtr bitmap, Handle bitmapHandle)
        : screen(screen), bitmap(std::move(bitmap)), bitmapHandle(bitmapHandle)
    {
        gLiveDCs.fetch_add(1, std::memory_order_relaxed);
    }
    ~DeviceContext() override { gLiveDCs.fetch_sub(1, std::memory_order_relaxed); }

    const bool screen;
    BitmapPtr bitmap;     // memory DC: the selected bitmap; guarded by selectionLock()
    Handle bitmapHandle;  // its handle; guarded by selectionLock()
    bool deleted = false; // guarded by selectionLock()
};

// The handles made once: the desktop window and the stock bitmap. Remade when a caller closed one.
struct Fixed
{
    // Serialises checking and remaking the desktop and stock handles, so two threads never
    // register two of them.
    std::mutex lock;
    Handle desktop = NULL_HANDLE;
    Handle stockBitmap = NULL_HANDLE;
    // Keeps the stock object alive, so every memory DC made afterwards shares this same bitmap.
    BitmapPtr stock;
};

Fixed& fixed()
{
    static Fixed* instance = new Fixed;
    return *instance;
}

// True when handle still names a live object of kind T; leaves the last error alone.
template <class T>
bool stillNames(Handle handle)
{
    // A null handle names nothing, so no lookup is made for it.
    if (handle == NULL_HANDLE)
    {
        return false;
    }
    // The failed lookup is the expected case when a handle must be remade. Restoring the last
    // error keeps that failure from showing up after a call that succeeds.
    const uint32 saved = getLastError();
    const bool live = static_cast<bool>(HandleUseAs<T>(handle));
    setLastError(saved);
    return live;
}

// 0 with handle the desktop window, or the error of the handle table.
int desktopWindow(Handle& handle)
{
    std::lock_guard<std::mutex> guard(fixed().lock);
    // Runs on the first call, or after a caller closed the desktop handle; the new handle may have
    // a different value.
    if (!stillNames<DesktopWindow>(fixed().desktop))
    {
        try
        {
            // A failed registration's error is handed back as the return value and the last error
            // is restored; the public wrapper then sets the last error from that value.
            const uint32 saved = getLastError();
            fixed().desktop = registerHandle(std::make_shared<DesktopWindow>());
            if (fixed().desktop == NULL_HANDLE)
            {
                const int error = static_cast<int>(getLastError());
                setLastError(saved);
                return error;
            }
        }
        catch (const std::bad_alloc&)
        {
            // make_shared threw before anything was registered, so nothing needs undoing.
            return ENOMEM;
        }
    }
    handle = fixed().desktop;
    return 0;
}

// 0 with the stock bitmap and its handle, or the error.
int stockBitmap(BitmapPtr& bitmap, Handle& handle)
{
    std::lock_guard<std::mutex> guard(fixed().lock);
    if (!stillNames<BitmapObject>(fixed().stockBitmap))
    {
        try
        {
            const uint32 saved = getLastError();
            // A 1x1 uncounted monochrome bitmap whose single pixel is 0 (black).
            BitmapPtr stock = std::make_shared<BitmapObject>(1, 1, true, false);
            const Handle registered = registerHandle(stock);
            if (registered == NULL_HANDLE)
            {
                const int error = static_cast<int>(getLastError());
                setLastError(saved);
                return error;
            }
            // Stored only after registration succeeds. On failure the old, dead values stay in
            // place and the next call tries again.
            fixed().stock = std::move(stock);
            fixed().stockBitmap = registered;
        }
        catch (const std::bad_alloc&)
        {
            return ENOMEM;
        }
    }
    bitmap = fixed().stock;
    handle = fixed().stockBitmap;
    return 0;
}

// 0 when window names the desktop window (null included), EBADF otherwise.
int checkDesktop(Handle window)
{
    // A null window stands for the desktop.
    if (window == NULL_HANDLE)
    {
        return 0;
    }
    return HandleUseAs<DesktopWindow>(window) ? 0 : EBADF;
}

// 0 with the new handle of object, or the error of the handle table.
int enter(std::shared_ptr<HandleObject> object, Handle& handle)
{
    // Same save-and-restore of the last error as in desktopWindow, so the error travels only as
    // the return value.
    const uint32 saved = getLastError();
    handle = registerHandle(std::move(object));
    if (handle == NULL_HANDLE)
    {
        const int error = static_cast<int>(getLastError());
        setLastError(saved);
        return error;
    }
    return 0;
}

// What bitBlt reads or writes: the screen's pixels or a bitmap's.
struct Surface
{
    // Surface size in pixels, held as sint64 so that coordinate sums in copyPixels cannot
    // overflow.
    sint64 width = 0;
    sint64 height = 0;
    const uint32* source = nullptr; // null with no target: an all-black screen
    BitmapObject* target = nullptr; // a bitmap, written or read
};

// The surface of a DC; screen keeps the screen's pixels alive while they are read.
Surface surfaceOf(DeviceContext& dc, ui::ScreenSurface& screen, BitmapPtr& held)
{
    Surface surface;
    if (dc.screen)
    {
        // The screen is sampled fresh for each call. A screen surface is given no target, so it
        // can only be read.
        screen = ui::getScreenSurface();
        surface.width = screen.width;
        surface.height = screen.height;
        surface.source = screen.pixels ? screen.pixels->data() : nullptr;
        return surface;
    }
    {
        // The bitmap pointer is copied under the lock so that a concurrent selectObject cannot
        // free the bitmap while it is in use. Its pixels are then read and written without the
        // lock.
        std::lock_guard<std::mutex> guard(selectionLock());
        held = dc.bitmap;
    }
    surface.width = held->width;
    surface.height = held->height;
    surface.target = held.get();
    surface.source = held->pixels.data();
    return surface;
}

// For a monochrome bitmap a pixel stays WHITE only when all three colour bytes are 0xFF; anything
// else becomes 0. For example, 0x00FFFFFE is stored as 0. A colour bitmap keeps the pixel
// unchanged.
uint32 stored(const BitmapObject& bitmap, uint32 pixel)
{
    return !bitmap.monochrome ? pixel : ((pixel & WHITE) == WHITE ? WHITE : 0);
}

// 0 after copying, EINVAL for a negative size.
int copyPixels(const Surface& dest, sint64 x, sint64 y, sint64 width, sint64 height, const Surface& src, sint64 srcX,
               sint64 srcY)
{
    // A zero size passes this check and copies nothing, because the clipped rectangle comes out
    // empty.
    if (width < 0 || height < 0)
    {
        return EINVAL;
    }
    // The rectangle in destination coordinates that lies inside both surfaces.
    const sint64 shiftX = x - srcX;
    const sint64 shiftY = y - srcY;
    // Worked example: dest 100x100, src 50x50, x=10, y=0, width=80, height=20, srcX=srcY=0. shift
    // is (10,0), left = max(10,0,10) = 10, right = min(90,100,60) = 60, top = 0 and bottom =
    // min(20,100,50) = 20, so 50 columns by 20 rows are copied.
    const sint64 left = std::max({x, sint64(0), shiftX});
    const sint64 top = std::max({y, sint64(0), shiftY});
    const sint64 right = std::min({x + width, dest.width, src.width + shiftX});
    const sint64 bottom = std::min({y + height, dest.height, src.height + shiftY});
    if (left >= right || top >= bottom)
    {
        return 0;
    }
    // The row buffer lets a source row that overlaps its destination horizontally be read whole
    // before any of it is written.
    const size_t columns = static_cast<size_t>(right - left);
    std::vector<uint32> row(columns);
    // Row by row through a copy, in the order that leaves an overlapping source intact.
    const bool upwards = dest.target == src.target && shiftY > 0;
    for (sint64 i = 0; i < bottom - top; ++i)
    {
        const sint64 destRow = upwards ? bottom - 1 - i : top + i;
        const sint64 srcRow = destRow - shiftY;
        // A null source comes from a screen with no pixels and is copied as black.
        if (src.source != nullptr)
        {
            const uint32* from = src.source + srcRow * src.width + (left - shiftX);
            std::memcpy(row.data(), from, columns * sizeof(uint32));
        }
        else
        {
            std::fill(row.begin(), row.end(), 0);
        }
        // dest.target is never null here, because blit refuses a screen DC as the destination.
        uint32* to = dest.target->pixels.data() + destRow * dest.width + left;
        for (size_t c = 0; c < columns; ++c)
        {
            to[c] = stored(*dest.target, row[c]);
        }
    }
    return 0;
}

int blit(Handle destDC, sint32 x, sint32 y, sint32 width, sint32 height, Handle srcDC, sint32 srcX, sint32 srcY,
         uint32 rop)
{
    // The HandleUseAs objects hold both DCs for the length of the call; one DC may serve as both
    // destination and source.
    HandleUseAs<DeviceContext> dest(destDC);
    HandleUseAs<DeviceContext> src(srcDC);
    if (!dest || !src)
    {
        return EBADF;
    }
    // SRCCOPY is the only raster operation accepted.
    if (rop != SRCCOPY)
    {
        return EINVAL;
    }
    // A screen DC has no pixels that can be written, so it cannot be the destination.
    if (dest->screen)
    {
        return EACCES;
    }
    ui::ScreenSurface screen;
    BitmapPtr destBitmap;
    BitmapPtr srcBitmap;
    // Because the destination is never a screen, only the source can fill screen, so one
    // ScreenSurface variable is enough for both calls.
    const Surface to = surfaceOf(*dest.get(), screen, destBitmap);
    const Surface from = surfaceOf(*src.get(), screen, srcBitmap);
    return copyPixels(to, x, y, width, height, from, srcX, srcY);
}

// Fills header from bitmap as the query form of GetDIBits does.
void describe(const BitmapObject& bitmap, BitmapInfoHeader& header)
{
    const uint16 bitCount = bitmap.monochrome ? 1 : 32;
    // Rows are padded to 4 bytes. For example, width 10 gives (10+31)/32*4 = 4 bytes at 1 bit and
    // (320+31)/32*4 = 40 bytes at 32 bits.
    const uint64 rowBytes = (uint64(bitmap.width) * bitCount + 31) / 32 * 4;
    std::memset(&header, 0, sizeof(header));
    header.biSize = sizeof(BitmapInfoHeader);
    header.biWidth = bitmap.width;
    // A positive height describes rows stored bottom up, the order readBits uses unless the caller
    // asks for a negative height.
    header.biHeight = bitmap.height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<uint32>(rowBytes * uint64(bitmap.height));
}

// Writes count rows at 1 bit per pixel from scan line startScan: 1 for white, the leftmost pixel
// highest, each row padded with 0 to 4 bytes.
void writeMonochromeRows(const BitmapObject& map, uint32 startScan, uint32 count, bool topDown, unsigned char* out)
{
    // For example, width 40 gives (40+31)/32*4 = 8 bytes: 5 bytes carry pixels and 3 stay zero.
    const size_t rowBytes = (size_t(map.width) + 31) / 32 * 4;
    for (uint32 i = 0; i < count; ++i)
    {
        const uint32 scan = startScan + i;
        // Bottom-up output begins at the last stored row. For example, with height 10, scan 0
        // reads row 9.
        const size_t row = topDown ? scan : uint32(map.height) - 1 - scan;
        const uint32* from = map.pixels.data() + row * size_t(map.width);
        unsigned char* to = out + size_t(i) * rowBytes;
        std::memset(to, 0, rowBytes);
        for (sint32 c = 0; c < map.width; ++c)
        {
            if ((from[c] & WHITE) == WHITE)
            {
                // Column 10 sets bit 0x80 >> 2 = 0x20 in byte 1.
                to[c / 8] = static_cast<unsigned char>(to[c / 8] | (0x80 >> (c % 8)));
            }
        }
    }
}

// 0 with rows the number of scan lines copied (or nonzero for the query), or the error.
int readBits(Handle dc, Handle bitmap, uint32 startScan, uint32 scanLines, void* bits, BitmapInfo* info, uint32 usage,
             sint32& rows)
{
    HandleUseAs<DeviceContext> context(dc);
    HandleUseAs<BitmapObject> source(bitmap);
    if (!context || !source)
    {
        return EBADF;
    }
    // The header size must match exactly; a larger header version is refused.
    if (info == nullptr || usage != DIB_RGB_COLORS || info->bmiHeader.biSize != sizeof(BitmapInfoHeader))
    {
        return EINVAL;
    }
    BitmapInfoHeader& header = info->bmiHeader;
    const BitmapObject& map = *source.get();
    // The query form: with no bits the header is filled, and 1 is returned as a nonzero row count.
    if (bits == nullptr)
    {
        describe(map, header);
        rows = 1;
        return 0;
    }
    const bool topDown = header.biHeight < 0;
    const sint64 height = topDown ? -sint64(header.biHeight) : sint64(header.biHeight);
    // The requested depth may differ from the bitmap's own. A colour bitmap read at 1 bit is
    // reduced by the WHITE test, and a monochrome bitmap read at 32 bits gives pixels of 0 or
    // 0x00FFFFFF. Width and height must match the bitmap exactly.
    if ((header.biBitCount != 32 && header.biBitCount != 1) || header.biCompression != BI_RGB ||
        header.biWidth != map.width || height != map.height || scanLines == 0 || startScan >= uint32(map.height))
    {
        return EINVAL;
    }
    // The request is clipped to the rows that exist. For example, height 10, startScan 8 and
    // scanLines 5 give 2 rows.
    const uint32 count = std::min(scanLines, uint32(map.height) - startScan);
    unsigned char* out = static_cast<unsigned char*>(bits);
    if (header.biBitCount == 1)
    {
        writeMonochromeRows(map, startScan, count, topDown, out);
        // The table follows the header in the caller's larger record, as on Windows.
        const uint32 table[2] = {0, WHITE};
        // Entry 0 is black and entry 1 is white, matching a clear bit and a set bit. The caller's
        // info must have room for both entries after the header.
        std::memcpy(reinterpret_cast<unsigned char*>(info) + offsetof(BitmapInfo, bmiColors), table, sizeof(table));
        rows = static_cast<sint32>(count);
        return 0;
    }
    for (uint32 i = 0; i < count; ++i)
    {
        const uint32 scan = startScan + i;
        const size_t row = topDown ? scan : uint32(map.height) - 1 - scan;
        const uint32* from = map.pixels.data() + row * size_t(map.width);
        for (sint32 c = 0; c < map.width; ++c)
        {
            const uint32 pixel = from[c];
            // Each pixel is written low byte first (blue, green, red, alpha) with no row padding,
            // since a 32-bit row already fills whole 4-byte units.
            out[0] = static_cast<unsigned char>(pixel);
            out[1] = static_cast<unsigned char>(pixel >> 8);
            out[2] = static_cast<unsigned char>(pixel >> 16);
            out[3] = static_cast<unsigned char>(pixel >> 24);
            out += 4;
        }
    }
    rows = static_cast<sint32>(count);
    return 0;
}

int select(Handle dc, Handle bitmap, Handle& previous)
{
    HandleUseAs<DeviceContext> context(dc);
    // Unlike HandleUseAs, this gives a shared_ptr that outlives the call, because it is stored in
    // the DC.
    BitmapPtr chosen = lookupHandleAs<BitmapObject>(bitmap);
    if (!context || !chosen)
    {
        return EBADF;
    }
    if (context->screen)
    {
        return EINVAL;
    }
    std::lock_guard<std::mutex> guard(selectionLock());
    // Checked under the lock because removeDC and removeBitmap set these flags under it before
    // closing their handles.
    if (context->deleted || chosen->deleted)
    {
        return EBADF;
    }
    // A counted bitmap can be held by at most one DC; selecting it again into the DC that already
    // holds it is allowed. The stock bitmap may be in any number of DCs.
    if (chosen->counted && chosen->selectedIn != NULL_HANDLE && chosen->selectedIn != dc)
    {
        return EBUSY;
    }
    // The replaced bitmap's handle is returned to the caller, who can select it back later; for a
    // new DC it is the stock handle.
    previous = context->bitmapHandle;
    if (context->bitmap->counted)
    {
        context->bitmap->selectedIn = NULL_HANDLE;
    }
    if (chosen->counted)
    {
        chosen->selectedIn = dc;
    }
    context->bitmap.swap(chosen); // the one let go is released after the lock
    context->bitmapHandle = bitmap;
    return 0;
}

// screen must match the DC's kind: releaseDC passes true for DCs from getDC, and deleteDC passes
// false for memory DCs.
int removeDC(Handle dc, bool screen)
{
    HandleUseAs<DeviceContext> context(dc);
    if (!context)
    {
        return EBADF;
    }
    if (context->screen != screen)
    {
        return EINVAL;
    }
    BitmapPtr released;
    {
        std::lock_guard<std::mutex> guard(selectionLock());
        if (context->deleted)
        {
            return EBADF;
        }
        // The DC is marked deleted under the lock, so a racing select gets EBADF. Its bitmap is
        // unmarked so that it can be deleted or selected elsewhere, and the reference is let go
        // only after the lock through released.
        context->deleted = true;
        if (context->bitmap && context->bitmap->counted)
        {
            context->bitmap->selectedIn = NULL_HANDLE;
        }
        released.swap(context->bitmap);
        context->bitmapHandle = NULL_HANDLE;
    }
    // The handle is closed outside the lock; the DC is already marked deleted even if the close
    // fails.
    return closeHandle(dc) ? 0 : EBADF;
}

// Declared here so that iconInfo can undo a half-made result.
int removeBitmap(Handle object);

int describeObject(Handle object, sint32 size, void* buffer, sint32& written)
{
    HandleUseAs<BitmapObject> bitmap(object);
    if (!bitmap)
    {
        return EBADF;
    }
    // The size is reported even when buffer is null, which serves as the size query.
    written = static_cast<sint32>(sizeof(Bitmap));
    if (buffer == nullptr)
    {
        return 0;
    }
    if (size < written)
    {
        return EINVAL;
    }
    const uint16 bits = bitmap->monochrome ? 1 : 32;
    Bitmap record{};
    record.bmType = 0;
    record.bmWidth = bitmap->width;
    record.bmHeight = bitmap->height;
    // Rows padded to 2 bytes. For example, width 10 gives (10+15)/16*2 = 2 bytes at 1 bit and
    // (320+15)/16*2 = 40 bytes at 32 bits.
    record.bmWidthBytes = static_cast<sint32>((sint64(bitmap->width) * bits + 15) / 16 * 2);
    record.bmPlanes = 1;
    record.bmBitsPixel = bits;
    record.bmBits = nullptr;
    std::memcpy(buffer, &record, sizeof(record));
    return 0;
}

// 0 with handle a new icon, or the error.
int makeIcon(sint32 width, sint32 height, const uint32* colour, const unsigned char* mask, Handle& handle)
{
    if (width <= 0 || height <= 0 || mask == nullptr)
    {
        return EINVAL;
    }
    // With no colour, the mask has twice the rows: the top half is the AND mask and the bottom
    // half is the image that iconPixel reads at row height + row.
    const uint64 maskRows = colour != nullptr ? uint64(height) : uint64(height) * 2;
    const uint64 pixels = uint64(width) * maskRows;
    // Only the mask is checked, since it has at least as many pixels as the colour data.
    if (pixels * 4 > MAX_BITMAP_BYTES)
    {
        return ENOMEM;
    }
    try
    {
        std::vector<uint32> colourCopy;
        if (colour != nullptr)
        {
            // colour must hold width * height pixels.
            colourCopy.assign(colour, colour + size_t(width) * size_t(height));
        }
        // Mask rows come packed one bit per pixel and are padded only to a whole byte. For
        // example, width 10 gives 2 bytes per row.
        const size_t rowBytes = (size_t(width) + 7) / 8;
        std::vector<uint32> maskCopy(static_cast<size_t>(pixels), 0);
        for (size_t y = 0; y < maskRows; ++y)
        {
            for (size_t x = 0; x < size_t(width); ++x)
            {
                if ((mask[y * rowBytes + x / 8] & (0x80 >> (x % 8))) != 0)
                {
                    maskCopy[y * size_t(width) + x] = WHITE;
                }
            }
        }
        return enter(std::make_shared<IconObject>(width, height, std::move(colourCopy), std::move(maskCopy)), handle);
    }
    catch (const std::bad_alloc&)
    {
        return ENOMEM;
    }
}

int removeIcon(Handle icon)
{
    // The kind is checked before closing, so destroyIcon never closes a bitmap or DC handle.
    if (!HandleUseAs<IconObject>(icon))
    {
        return EBADF;
    }
    return closeHandle(icon) ? 0 : EBADF;
}

// 0 with info holding new bitmaps copied from the icon, or the error with none left behind.
int iconInfo(Handle icon, IconInfo& info)
{
    HandleUseAs<IconObject> source(icon);
    if (!source)
    {
        return EBADF;
    }
    const IconObject& made = *source.get();
    const bool monochrome = made.colour.empty();
    Handle mask = NULL_HANDLE;
    Handle colour = NULL_HANDLE;
    int error = 0;
    try
    {
        // The mask becomes a counted monochrome bitmap, twice as tall for a monochrome icon; in
        // that case hbmColor stays null. Each bitmap gets its own copy of the icon's pixels.
        error = enter(std::make_shared<BitmapObject>(made.width, monochrome ? made.height * 2 : made.height, true, true,
                                                     made.mask),
                      mask);
        if (error == 0 && !monochrome)
        {
            error = enter(std::make_shared<BitmapObject>(made.width, made.height, false, true, made.colour), colour);
        }
    }
    catch (const std::bad_alloc&)
    {
        error = ENOMEM;
    }
    // If the colour bitmap fails, the mask bitmap already made is removed, so the caller gets
    // either both handles or none.
    if (error != 0)
    {
        if (mask != NULL_HANDLE)
        {
            removeBitmap(mask);
        }
        return error;
    }
    info.fIcon = true;
    // The hotspot is the centre, rounded down. For example, a 32x32 icon gives (16,16).
    info.xHotspot = static_cast<uint32>(made.width / 2);
    info.yHotspot = static_cast<uint32>(made.height / 2);
    info.hbmMask = mask;
    info.hbmColor = colour;
    return 0;
}

int removeBitmap(Handle object)
{
    HandleUseAs<BitmapObject> bitmap(object);
    if (!bitmap)
    {
        return EBADF;
    }
    // Deleting the stock bitmap succeeds but does nothing, so the DCs that share it keep it.
    if (!bitmap->counted)
    {
        return 0;
    }
    {
        std::lock_guard<std::mutex> guard(selectionLock());
        if (bitmap->deleted)
        {
            return EBADF;
        }
        // A bitmap still held by a DC cannot be deleted; another bitmap must be selected into that
        // DC first.
        if (bitmap->selectedIn != NULL_HANDLE)
        {
            return EBUSY;
        }
        bitmap->deleted = true; // no DC selects it from now on
    }
    return closeHandle(object) ? 0 : EBADF;
}

// The most bytes getBitmapBits and setBitmapBits move: what their sint32 results can say.
constexpr uint64 MAX_BITS_MOVED = 0x7FFFFFFF;

// 0 with handle a new bitmap (or the stock one for an empty size), or the error.
int makeBitmap(sint32 width, sint32 height, uint32 planes, uint32 bitsPerPixel, const void* bits, Handle& handle)
{
    // Only one plane at 32 bits per pixel is accepted.
    if (planes != 1 || bitsPerPixel != 32 || width < 0 || height < 0)
    {
        return EINVAL;
    }
    if (width == 0 || height == 0)
    {
        // A zero width or height allocates nothing and gives the shared stock handle, which
        // deleteObject then leaves in place.
        BitmapPtr stock;
        return stockBitmap(stock, handle);
    }
    const uint64 pixels = uint64(width) * uint64(height);
    if (pixels * 4 > MAX_BITMAP_BYTES)
    {
        return ENOMEM;
    }
    try
    {
        std::vector<uint32> copy(static_cast<size_t>(pixels), 0);
        if (bits != nullptr)
        {
            // A non-null bits must hold width * height * 4 bytes; a null bits leaves every pixel
            // black.
            std::memcpy(copy.data(), bits, copy.size() * sizeof(uint32));
        }
        return enter(std::make_shared<BitmapObject>(width, height, false, true, std::move(copy)), handle);
    }
    catch (const std::bad_alloc&)
    {
        return ENOMEM;
    }
}

// Bytes per row of getBitmapBits' layout: whole pixels at 32 bits, padded to 2 bytes at 1 bit.
uint64 bitmapRowBytes(const BitmapObject& bitmap)
{
    // For example, width 20 gives (20+15)/16*2 = 4 bytes at 1 bit and 80 bytes at 32 bits.
    return bitmap.monochrome ? (uint64(bitmap.width) + 15) / 16 * 2 : uint64(bitmap.width) * 4;
}

// How many of count bytes a transfer of the bitmap's bits moves.
uint64 bytesMoved(const BitmapObject& bitmap, uint64 count)
{
    // The smallest of the request, the whole bitmap and MAX_BITS_MOVED. For example, a 10x2 colour
    // bitmap holds 80 bytes, so a count of 100 moves 80.
    return std::min({count, bitmapRowBytes(bitmap) * uint64(bitmap.height), MAX_BITS_MOVED});
}

// 0 with copied the bytes written to bits, or the error.
int readBitmapBits(Handle bitmap, sint32 count, void* bits, sint32& copied)
{
    HandleUseAs<BitmapObject> source(bitmap);
    if (!source)
    {
        return EBADF;
    }
    if (bits == nullptr || count <= 0)
    {
        return EINVAL;
    }
    const BitmapObject& map = *source.get();
    const uint64 total = bytesMoved(map, uint64(count));
    unsigned char* out = static_cast<unsigned char*>(bits);
    if (map.monochrome)
    {
        const uint64 rowBytes = bitmapRowBytes(map);
        const uint64 width = uint64(map.width);
        for (uint64 i = 0; i < total; ++i)
        {
            // Byte i covers row i / rowBytes, pixels first to first + 7. For example, with width
            // 20 and rowBytes 4, byte 5 is row 1, pixels 8 to 15, while byte 7 starts at pixel 24,
            // past the width, and so comes out 0 as padding.
            const uint64 first = i % rowBytes * 8;
            const uint32* row = map.pixels.data() + i / rowBytes * width;
            unsigned char byte = 0;
            for (uint64 b = 0; b < 8 && first + b < width; ++b)
            {
                if ((row[first + b] & WHITE) == WHITE)
                {
                    byte = static_cast<unsigned char>(byte | (0x80 >> b));
                }
            }
            out[i] = byte;
        }
    }
    else
    {
        for (uint64 i = 0; i < total; ++i)
        {
            // Byte i is byte i % 4 of pixel i / 4, low byte first, in the same blue, green, red,
            // alpha order as readBits.
            out[i] = static_cast<unsigned char>(map.pixels[i / 4] >> (i % 4 * 8));
        }
    }
    copied = static_cast<sint32>(total);
    return 0;
}

// 0 with used the bytes taken from bits, or the error.
int writeBitmapBits(Handle bitmap, uint32 count, const void* bits, sint32& used)
{
    HandleUseAs<BitmapObject> target(bitmap);
    if (!target)
    {
        return EBADF;
    }
    if (bits == nullptr || count == 0)
    {
        return EINVAL;
    }
    BitmapObject& map = *target.get();
    const uint64 total = bytesMoved(map, count);
    const unsigned char* in = static_cast<const unsigned char*>(bits);
    if (map.monochrome)
    {
        const uint64 rowBytes = bitmapRowBytes(map);
        const uint64 width = uint64(map.width);
        for (uint64 i = 0; i < total; ++i)
        {
            const uint64 first = i % rowBytes * 8;
            uint32* row = map.pixels.data() + i / rowBytes * width;
            // Padding bits past the row's end are ignored.
            for (uint64 b = 0; b < 8 && first + b < width; ++b)
            {
                row[first + b] = (in[i] & (0x80 >> b)) != 0 ? WHITE : 0;
            }
        }
    }
    else
    {
        // A count that ends inside a pixel leaves that pixel's later bytes as they were.
        for (uint64 i = 0; i < total; ++i)
        {
            const uint32 shift = uint32(i % 4 * 8);
            uint32& pixel = map.pixels[i / 4];
            // The one byte is cleared and then set. For example, i = 6 replaces bits 16 to 23
            // (red) of pixel 1.
            pixel = (pixel & ~(uint32(0xFF) << shift)) | uint32(in[i]) << shift;
        }
    }
    used = static_cast<sint32>(total);
    return 0;
}

// One channel of colour over target at alpha, not premultiplied, rounded to the nearest value (255 is
// odd, so there is no tie).
uint32 blendChannel(uint32 colour, uint32 target, uint32 alpha)
{
    // For example, colour 200 over target 100 at alpha 128 gives (25600 + 12700 + 127) / 255 =
    // 150.
    return (colour * alpha + target * (255 - alpha) + 127) / 255;
}

// The icon's colour blended over target; the fourth byte is 0, as in every pixel drawIconEx writes.
uint32 blendPixel(uint32 colour, uint32 target)
{
    // Only the icon's alpha counts; the target's alpha byte is ignored, and the result's alpha
    // byte is 0.
    const uint32 alpha = colour >> 24;
    uint32 blended = 0;
    for (uint32 shift = 0; shift < 24; shift += 8)
    {
        blended |= blendChannel((colour >> shift) & 0xFF, (target >> shift) & 0xFF, alpha) << shift;
    }
    return blended;
}

// What drawIconEx puts over target from the icon's pixel at column, row.
uint32 iconPixel(const IconObject& icon, uint32 flags, size_t column, size_t row, uint32 target)
{
    const size_t width = size_t(icon.width);
    const uint32 mask = icon.mask[row * width + column];
    // DI_MASK writes the mask itself (0 or WHITE) in place of the target's pixel.
    if (flags == DI_MASK)
    {
        return mask;
    }
    // Without alpha a colour icon's pixels have a fourth byte of 0, like the mask's.
    const uint32 image = icon.colour.empty() ? icon.mask[(size_t(icon.height) + row) * width + column]
                                             : icon.colour[row * width + column];
    // An icon with alpha blends for both DI_IMAGE and DI_NORMAL and ignores its mask.
    if (icon.alpha)
    {
        return blendPixel(image, target);
    }
    if (flags == DI_IMAGE)
    {
        return image;
    }
    // The mask keeps the target's colour bits (alpha dropped), and the image then inverts them bit
    // by bit. For example, mask 0 gives the image as it is, and mask WHITE with image 0 gives the
    // target unchanged.
    return (target & mask) ^ image;
}

int drawIcon(Handle dc, sint32 x, sint32 y, Handle icon, sint32 width, sint32 height, uint32 step, Handle brush,
             uint32 flags)
{
    HandleUseAs<DeviceContext> context(dc);
    HandleUseAs<IconObject> source(icon);
    if (!context || !source)
    {
        return EBADF;
    }
    // Only step 0, a null brush and one of the three exact flag values are accepted.
    if (step != 0 || brush != NULL_HANDLE || (flags != DI_MASK && flags != DI_IMAGE && flags != DI_NORMAL) ||
        width < 0 || height < 0)
    {
        return EINVAL;
    }
    if (context->screen)
    {
        return EACCES;
    }
    BitmapPtr target;
    {
        std::lock_guard<std::mutex> guard(selectionLock());
        // The bitmap is taken under the lock, as in surfaceOf; its pixels are then written without
        // the lock.
        if (context->deleted || !context->bitmap)
        {
            return EBADF;
        }
        target = context->bitmap;
    }
    const IconObject& drawn = *source.get();
    // A width or height of 0 means the icon's own size.
    const sint64 drawWidth = width == 0 ? drawn.width : width;
    const sint64 drawHeight = height == 0 ? drawn.height : height;
    // Only the part inside the target is visited, so a huge size costs no more than the target.
    const sint64 left = std::max(sint64(x), sint64(0));
    const sint64 top = std::max(sint64(y), sint64(0));
    const sint64 right = std::min(sint64(x) + drawWidth, sint64(target->width));
    const sint64 bottom = std::min(sint64(y) + drawHeight, sint64(target->height));
    if (left >= right || top >= bottom)
    {
        return 0;
    }
    try
    {
        // Target column x + i takes source column i * iconWidth / drawWidth; the product needs 64 bits.
        std::vector<size_t> columns(static_cast<size_t>(right - left));
        for (size_t c = 0; c < columns.size(); ++c)
        {
            // Nearest-lower sampling. For example, a 32-wide icon drawn 64 wide at x = -10 starts
            // at left 0, so c = 0 takes source column (0+10)*32/64 = 5.
            columns[c] = size_t(uint64(left - x + sint64(c)) * uint64(drawn.width) / uint64(drawWidth));
        }
        for (sint64 ty = top; ty < bottom; ++ty)
        {
            // Rows are scaled the same way as columns.
            const size_t row = size_t(uint64(ty - y) * uint64(drawn.height) / uint64(drawHeight));
            uint32* to = target->pixels.data() + ty * sint64(target->width) + left;
            for (size_t c = 0; c < columns.size(); ++c)
            {
                // The result is reduced by stored, so a monochrome target gets only 0 or WHITE.
                to[c] = stored(*target, iconPixel(drawn, flags, columns[c], row, to[c]));
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        // Only the columns vector can throw here.
        return ENOMEM;
    }
    return 0;
}
} // namespace

Handle getDesktopWindow()
{
    Handle handle = NULL_HANDLE;
    // The same handle is given back while it stays open.
    return internal::succeedOrSetLastError(desktopWindow(handle)) ? handle : NULL_HANDLE;
}

bool getWindowRect(Handle window, Rect& rect)
{
    if (!HandleUseAs<DesktopWindow>(window))
    {
        return false;
    }
    uint32 width = 0;
    uint32 height = 0;
    ui::getScreenSize(width, height);
    rect.left = 0;
    rect.top = 0;
    // A screen wider than a RECT can say is reported at the largest coordinate.
    rect.right = width > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<sint32>(width);
    rect.bottom = height > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<sint32>(height);
    return true;
}

Handle getDC(Handle window)
{
    Handle handle = NULL_HANDLE;
    int error = checkDesktop(window);
    if (error == 0)
    {
        try
        {
            // A screen DC holds no bitmap.
            error = enter(std::make_shared<DeviceContext>(true, nullptr, NULL_HANDLE), handle);
        }
        catch (const std::bad_alloc&)
        {
            error = ENOMEM;
        }
    }
    return internal::succeedOrSetLastError(error) ? handle : NULL_HANDLE;
}

bool releaseDC(Handle window, Handle dc)
{
    int error = checkDesktop(window);
    if (error == 0)
    {
        error = removeDC(dc, true);
    }
    return internal::succeedOrSetLastError(error);
}

Handle createCompatibleDC(Handle dc)
{
    Handle handle = NULL_HANDLE;
    int error = 0;
    // dc need only be null or a live DC; the new DC does not depend on it.
    if (dc != NULL_HANDLE && !HandleUseAs<DeviceContext>(dc))
    {
        error = EBADF;
    }
    BitmapPtr stock;
    Handle stockHandle = NULL_HANDLE;
    if (error == 0)
    {
        // Every new memory DC starts out holding the stock bitmap.
        error = stockBitmap(stock, stockHandle);
    }
    if (error == 0)
    {
        try
        {
            error = enter(std::make_shared<DeviceContext>(false, std::move(stock), stockHandle), handle);
        }
        catch (const std::bad_alloc&)
        {
            error = ENOMEM;
        }
    }
    return internal::succeedOrSetLastError(error) ? handle : NULL_HANDLE;
}

bool deleteDC(Handle dc)
{
    return internal::succeedOrSetLastError(removeDC(dc, false));
}

// Always a 32-bit colour bitmap with black pixels, whatever the DC; a zero size here is EINVAL,
// unlike createBitmap.
Handle createCompatibleBitmap(Handle dc, sint32 width, sint32 height)
{
    Handle handle = NULL_HANDLE;
    int error = HandleUseAs<DeviceContext>(dc) ? 0 : EBADF;
    if (error == 0 && (width <= 0 || height <= 0))
    {
        error = EINVAL;
    }
    if (error == 0 && uint64(width) * uint64(height) * 4 > MAX_BITMAP_BYTES)
    {
        error = ENOMEM;
    }
    if (error == 0)
    {
        try
        {
            error = enter(std::make_shared<BitmapObject>(width, height, false, true), handle);
        }
        catch (const std::bad_alloc&)
        {
            error = ENOMEM;
        }
    }
    return internal::succeedOrSetLastError(error) ? handle : NULL_HANDLE;
}

// Only bitmaps can be deleted here; any other kind of handle gives EBADF.
bool deleteObject(Handle object)
{
    return internal::succeedOrSetLastError(removeBitmap(object));
}

Handle selectObject(Handle dc, Handle bitmap)
{
    Handle previous = NULL_HANDLE;
    return internal::succeedOrSetLastError(select(dc, bitmap, previous)) ? previous : NULL_HANDLE;
}

bool bitBlt(Handle destDC, sint32 x, sint32 y, sint32 width, sint32 height, Handle srcDC, sint32 srcX, sint32 srcY,
            uint32 rop)
{
    return internal::succeedOrSetLastError(blit(destDC, x, y, width, height, srcDC, srcX, srcY, rop));
}

sint32 getDIBits(Handle dc, Handle bitmap, uint32 startScan, uint32 scanLines, void* bits, BitmapInfo* info,
                 uint32 usage)
{
    sint32 rows = 0;
    // 0 on failure, and also for a copy that moved no rows.
    return internal::succeedOrSetLastError(readBits(dc, bitmap, startScan, scanLines, bits, info, usage, rows)) ? rows
                                                                                                                : 0;
}

sint32 getObject(Handle object, sint32 size, void* buffer)
{
    sint32 written = 0;
    return internal::succeedOrSetLastError(describeObject(object, size, buffer, written)) ? written : 0;
}

Handle createIcon(sint32 width, sint32 height, const uint32* colour, const unsigned char* mask)
{
    Handle handle = NULL_HANDLE;
    return internal::succeedOrSetLastError(makeIcon(width, height, colour, mask, handle)) ? handle : NULL_HANDLE;
}

bool destroyIcon(Handle icon)
{
    return internal::succeedOrSetLastError(removeIcon(icon));
}

bool getIconInfo(Handle icon, IconInfo& info)
{
    return internal::succeedOrSetLastError(iconInfo(icon, info));
}

Handle createBitmap(sint32 width, sint32 height, uint32 planes, uint32 bitsPerPixel, const void* bits)
{
    Handle handle = NULL_HANDLE;
    return internal::succeedOrSetLastError(makeBitmap(width, height, planes, bitsPerPixel, bits, handle)) ? handle
                                                                                                          : NULL_HANDLE;
}

sint32 getBitmapBits(Handle bitmap, sint32 count, void* bits)
{
    sint32 copied = 0;
    return internal::succeedOrSetLastError(readBitmapBits(bitmap, count, bits, copied)) ? copied : 0;
}

sint32 setBitmapBits(Handle bitmap, uint32 count, const void* bits)
{
    sint32 used = 0;
    return internal::succeedOrSetLastError(writeBitmapBits(bitmap, count, bits, used)) ? used : 0;
}

bool drawIconEx(Handle dc, sint32 x, sint32 y, Handle icon, sint32 width, sint32 height, uint32 step, Handle brush,
                uint32 flags)
{
    return internal::succeedOrSetLastError(drawIcon(dc, x, y, icon, width, height, step, brush, flags));
}

uint32 liveObjectCount(ObjectKind kind)
{
    switch (kind)
    {
    case ObjectKind::DeviceContext:
        return gLiveDCs.load(std::memory_order_relaxed);
    case ObjectKind::Bitmap:
        return gLiveBitmaps.load(std::memory_order_relaxed);
    case ObjectKind::Icon:
        return gLiveIcons.load(std::memory_order_relaxed);
    // Menus are counted by the ui layer rather than in this file.
    case ObjectKind::Menu:
        return ui::liveMenuCount();
    }
    return 0;
}
} // namespace gdi
} // namespace platform
} // namespace QELLIB
