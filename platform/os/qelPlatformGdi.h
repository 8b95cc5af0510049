#pragma once
// Graphics: what a screen capture, an icon writer and menu bitmaps need of GDI (GetDesktopWindow,
// GetWindowRect, GetDC, ReleaseDC, CreateCompatibleDC, DeleteDC, CreateCompatibleBitmap, CreateBitmap,
// SelectObject, DeleteObject, BitBlt with SRCCOPY, GetDIBits, GetBitmapBits, SetBitmapBits, GetObject
// of a bitmap, GetIconInfo, DrawIconEx, DestroyIcon, ExtractIconExA over .ico files), as an in-process
// stand-in over the virtual screen of qelPlatformUi.h. Windows, device contexts, bitmaps and icons
// are handles of the process-wide table (qelPlatform.h).
//
// Decisions:
// - One desktop window, made on first use and never counted as a live object; its rectangle is
//   the screen's size at the time of the call. A null window means the desktop too (GetDC(NULL)).
// - A screen device context (getDC) reads the screen as it is at each bitBlt; the screen is
//   read-only: a screen DC as the destination of bitBlt fails with EACCES, and nothing but a bitmap
//   is ever selected into it (EINVAL).
// - A memory DC starts holding the stock bitmap: 1 x 1, monochrome, black. Only bitmaps are
//   selected; a bitmap is in one DC at a time (EBUSY otherwise), the stock one in any number.
//   Deleting a DC lets its bitmap go, so the bitmap can be selected again or deleted.
// - createCompatibleBitmap makes 32-bit bitmaps, all 0 at start; width and height must be
//   positive (EINVAL) and the bitmap at most 2^31 bytes (ENOMEM, checked before allocating). The
//   stock bitmap and the mask copies of getIconInfo are monochrome (1 bit per pixel): their pixels
//   read as black or white; written, white stays white and any other colour becomes black, as with
//   the default background colour.
// - bitBlt clips to both surfaces: pixels whose source or destination lies outside are left alone.
//   Only SRCCOPY is supported; a negative size fails (EINVAL), a size of 0 copies nothing.
// - getDIBits takes a 40-byte header only (biSize 40, EINVAL otherwise) and DIB_RGB_COLORS only.
//   Bits are given for biBitCount 32 or 1 and BI_RGB alone, biWidth and |biHeight| equal to the
//   bitmap's size (EINVAL otherwise), from a bitmap of either kind. At 32 bits rows are whole (4 bytes
//   per pixel, no padding) in the bytes blue, green, red, fourth. At 1 bit the leftmost pixel is the
//   highest bit, rows are padded with 0 to 4 bytes, a pixel is 1 when it is white (the background;
//   a monochrome bitmap's bits as stored) and 0 otherwise, and the two-entry colour table (black
//   0,0,0,0 then white 255,255,255,0) is written to bmiColors: as on Windows, the caller passes a
//   BitmapInfo followed by room for 2^biBitCount entries when biBitCount <= 8. The query (bits null)
//   fills the header alone. Scan lines count from the bottom row for a positive biHeight and from the top row
//   for a negative one (top-down), and the buffer's first row is scan line startScan. A start
//   beyond the last row or 0 lines copies nothing: 0, EINVAL. The bitmap may be selected into a DC
//   (Windows advises against it; here it changes nothing).
// - deleteObject of a bitmap selected into a DC fails (EBUSY); of the stock bitmap succeeds and does
//   nothing. deleteDC refuses a screen DC and releaseDC a memory DC (EINVAL).
// - getObject describes bitmaps only (EBADF for other handles): bmType 0, bmWidthBytes even-aligned
//   as Windows aligns it, bmPlanes 1, bmBitsPixel 1 or 32, bmBits null. With a null buffer it gives
//   the record's size; a smaller size than the record's fails (EINVAL), writing nothing.
// - An icon (createIcon, for the library's tests and icon loading; the layer is internal to the
//   library) keeps its own copy of a 32-bit colour image and a 1-bit mask; it is never selected and
//   ends with destroyIcon alone (deleteObject refuses it: EBADF). getIconInfo gives fIcon true, the
//   hotspot at the centre (width / 2, height / 2) and new copies of both images, bitmaps the caller
//   deletes; the icon stays as it was. A mask bit of 1 (transparent) is a white pixel of hbmMask.
//   An icon made without colour pixels is monochrome, as on Windows: its mask holds 2 x height rows
//   (the AND mask over the XOR image), hbmMask is width x 2 height and hbmColor is null.
// - createBitmap checks planes and depth before the size, so a bad depth fails (EINVAL) with an
//   empty size too; an empty size then gives the stock bitmap and its bits go unused.
// - getBitmapBits and setBitmapBits move the smaller of count and the bitmap's size in bytes
//   (getObject's bmWidthBytes x bmHeight), at most 2^31 - 1 bytes, what the result can say. A count
//   may end inside a pixel: setBitmapBits leaves that pixel's later bytes as they were. There is no
//   size query: a null buffer or a count of 0 or less fails (EINVAL); getObject gives the size. At
//   1 bit, padding bits read as 0 and are ignored when written.
// - The stock bitmap is one bitmap shared by every memory DC: writing it (bitBlt, drawIconEx,
//   setBitmapBits) changes it for all of them.
// - drawIconEx checks the DC and the icon (EBADF), then step, brush, flags and a negative size
//   (EINVAL), then the target (a screen DC: EACCES). Only the part inside the target bitmap is drawn,
//   so a huge size costs no more than the target; into a monochrome bitmap each result is stored as
//   bitBlt stores it. An icon blends when any of its colour pixels has an alpha other than 0; then
//   every pixel blends (alpha 0 leaves the target's colour), DI_NORMAL ignores the mask, and each
//   channel becomes (icon x alpha + target x (255 - alpha) + 127) / 255, the nearest value. Every
//   pixel drawIconEx writes has a fourth byte of 0: masks and colours without alpha carry none, the
//   mask's white clears the target's in the AND, and a blend uses the icon's alpha and drops it.
// - A null, closed or stale handle, or a handle of another kind, fails with EBADF. Objects may be
//   used from several threads; one DC or bitmap by one thread at a time, as on Windows.
// - liveObjectCount counts DCs, bitmaps and icons alive (handle not yet closed, or a call still using
//   it), for tests to find leaks; the desktop window and the stock bitmap are never counted.

#include "qelPlatform.h"

namespace QELLIB
{
namespace platform
{
namespace gdi
{
// RECT.
struct Rect
{
    sint32 left;
    sint32 top;
    sint32 right;
    sint32 bottom;
};

// BITMAPINFOHEADER, laid out as Windows lays it out.
struct BitmapInfoHeader
{
    uint32 biSize;
    sint32 biWidth;
    sint32 biHeight;
    uint16 biPlanes;
    uint16 biBitCount;
    uint32 biCompression;
    uint32 biSizeImage;
    sint32 biXPelsPerMeter;
    sint32 biYPelsPerMeter;
    uint32 biClrUsed;
    uint32 biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "BITMAPINFOHEADER is 40 bytes");

// BITMAPINFO with its first colour table entry (RGBQUAD: blue, green, red, 0 from the lowest byte;
// unused for 32-bit bits). For 1-bit bits the caller provides room for a second entry after it.
struct BitmapInfo
{
    BitmapInfoHeader bmiHeader;
    uint32 bmiColors[1];
};

// BITMAP, as GetObject describes a bitmap.
struct Bitmap
{
    sint32 bmType;
    sint32 bmWidth;
    sint32 bmHeight;
    sint32 bmWidthBytes;
    uint16 bmPlanes;
    uint16 bmBitsPixel;
    void* bmBits;
};

// ICONINFO.
struct IconInfo
{
    bool fIcon;
    uint32 xHotspot;
    uint32 yHotspot;
    Handle hbmMask;
    Handle hbmColor;
};

constexpr uint32 SRCCOPY = 0x00CC0020;
constexpr uint32 BI_RGB = 0;
constexpr uint32 DIB_RGB_COLORS = 0;
constexpr uint32 DIB_PAL_COLORS = 1;

// The kinds liveObjectCount counts.
enum class ObjectKind
{
    DeviceContext, // screen and memory DCs
    Bitmap,
    Icon,
    Menu, // the menus of qelPlatformMenu.h
};

// GetDesktopWindow: the desktop window's handle, the same on every call; NULL_HANDLE (last error)
// only when the handle table is full.
QEL_API Handle getDesktopWindow();
// GetWindowRect of the desktop window: 0, 0, the screen's width and height. False (EBADF) for
// another handle.
QEL_API bool getWindowRect(Handle window, Rect& rect);

// GetDC of the desktop window (or null): a screen DC. NULL_HANDLE with the last error on failure.
QEL_API Handle getDC(Handle window);
// ReleaseDC: ends a screen DC of getDC. False with the last error on failure.
QEL_API bool releaseDC(Handle window, Handle dc);

// CreateCompatibleDC(dc or null): a memory DC holding the stock bitmap. NULL_HANDLE on failure.
QEL_API Handle createCompatibleDC(Handle dc);
// DeleteDC of a memory DC; its bitmap is let go. False with the last error on failure.
QEL_API bool deleteDC(Handle dc);

// CreateCompatibleBitmap: a 32-bit bitmap of width x height pixels, all 0. NULL_HANDLE on failure.
QEL_API Handle createCompatibleBitmap(Handle dc, sint32 width, sint32 height);
// DeleteObject of a bitmap. False with the last error for one selected into a DC or a bad handle.
QEL_API bool deleteObject(Handle object);
// SelectObject of a bitmap into a memory DC: the bitmap selected before, NULL_HANDLE on failure.
QEL_API Handle selectObject(Handle dc, Handle bitmap);

// BitBlt: copies width x height pixels at srcX, srcY of the source DC's surface to x, y of the
// destination's, clipped to both. False with the last error on failure.
QEL_API bool bitBlt(Handle destDC, sint32 x, sint32 y, sint32 width, sint32 height, Handle srcDC, sint32 srcX,
                    sint32 srcY, uint32 rop);

// GetDIBits: with bits null fills info's header and returns nonzero; otherwise copies scan lines
// into bits and returns how many. 0 with the last error on failure.
QEL_API sint32 getDIBits(Handle dc, Handle bitmap, uint32 startScan, uint32 scanLines, void* bits, BitmapInfo* info,
                         uint32 usage);

// GetObject of a bitmap: writes a Bitmap record to buffer (size bytes) and returns its size; with a
// null buffer only returns the size. 0 with the last error on failure.
QEL_API sint32 getObject(Handle object, sint32 size, void* buffer);

// An icon of width x height pixels: colour is 0xAARRGGBB, top row first (null: a monochrome icon,
// whose mask has 2 x height rows); mask has rows of (width + 7) / 8 bytes, top row first, the
// leftmost pixel in the highest bit, 1 = transparent. NULL_HANDLE with the last error on failure:
// EINVAL for a size that is not positive or a null mask, ENOMEM for more than 2^31 bytes of colour.
QEL_API Handle createIcon(sint32 width, sint32 height, const uint32* colour, const unsigned char* mask);
// DestroyIcon. False with the last error (EBADF) for a handle that is not a live icon.
QEL_API bool destroyIcon(Handle icon);
// GetIconInfo: fills info with new copies of the icon's bitmaps, which the caller deletes. False
// with the last error on failure, info unchanged.
QEL_API bool getIconInfo(Handle icon, IconInfo& info);

// CreateBitmap: a bitmap of width x height pixels at 32 bits per pixel (planes 1, bitsPerPixel 32;
// EINVAL otherwise), its rows copied from bits (width x height values 0xAARRGGBB, top row first) or
// all 0 when bits is null. A width or height of 0 gives the stock bitmap (1 x 1, monochrome), as
// Windows does; a negative one fails (EINVAL), more than 2^31 bytes with ENOMEM. NULL_HANDLE with
// the last error on failure.
QEL_API Handle createBitmap(sint32 width, sint32 height, uint32 planes, uint32 bitsPerPixel, const void* bits);
// GetBitmapBits: copies at most count bytes of the bitmap's bits (top row first; 32-bit: blue, green,
// red, fourth byte per pixel; monochrome: 1 bit per pixel, leftmost highest, 1 for white, rows padded
// to 2 bytes) and returns how many; 0 with the last error on failure.
QEL_API sint32 getBitmapBits(Handle bitmap, sint32 count, void* bits);
// SetBitmapBits: the reverse of getBitmapBits; returns the bytes used, 0 with the last error.
QEL_API sint32 setBitmapBits(Handle bitmap, uint32 count, const void* bits);

// DrawIconEx flags.
constexpr uint32 DI_MASK = 0x1;
constexpr uint32 DI_IMAGE = 0x2;
constexpr uint32 DI_NORMAL = 0x3;

// DrawIconEx into the bitmap selected into a memory DC, stretched to width x height (0: the icon's
// own size) by nearest neighbour: target x takes source x * iconWidth / width. DI_MASK draws the
// mask (white where transparent, black elsewhere); DI_IMAGE copies the colours, or blends them over
// the target (not premultiplied) when the icon's colours carry alpha; DI_NORMAL draws as Windows
// does (target AND mask, then XOR image; alpha icons blend). A monochrome icon's image is the lower
// half of its mask. step must be 0 and brush null (EINVAL). False with the last error.
QEL_API bool drawIconEx(Handle dc, sint32 x, sint32 y, Handle icon, sint32 width, sint32 height, uint32 step,
                        Handle brush, uint32 flags);

// ExtractIconExA over a library path to an .ico file (read in binary mode through the stdio
// stand-in). Index -1 with both outputs null gives the number of icons in the file (1 for a valid
// .ico, 0 otherwise). Otherwise only index 0 and count 1 give icons: large is the entry nearest
// 32 x 32, small nearest 16 x 16 (the deepest on a tie), each scaled to that size; the result is the
// number of icons made (large and small each count). Icons in programs and libraries are not read.
QEL_API uint32 extractIconEx(const char* libraryPath, sint32 index, Handle* large, Handle* small, uint32 count);
// The same for .ico bytes in memory: an icon of width x height made from the entry nearest that size,
// or NULL_HANDLE with the last error (EINVAL for bytes that are not a valid .ico).
QEL_API Handle createIconFromIco(const void* bytes, uint64 size, sint32 width, sint32 height);

// For tests: how many objects of a kind are alive.
QEL_API uint32 liveObjectCount(ObjectKind kind);
} // namespace gdi
} // namespace platform
} // namespace QELLIB
