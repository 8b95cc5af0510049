#pragma once
// Graphics: what a screen capture needs of GDI (GetDesktopWindow, GetWindowRect, GetDC, ReleaseDC,
// CreateCompatibleDC, DeleteDC, CreateCompatibleBitmap, SelectObject, DeleteObject, BitBlt with
// SRCCOPY, GetDIBits), as an in-process stand-in over the virtual screen of qelPlatformUi.h. Windows,
// device contexts and bitmaps are handles of the process-wide table (qelPlatform.h).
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
// - Every bitmap made here has 32 bits per pixel, all 0 at start; width and height must be
//   positive (EINVAL) and the bitmap at most 2^31 bytes (ENOMEM, checked before allocating).
//   Monochrome pixels read as black or white; written, white stays white and any other colour
//   becomes black, as with the default background colour.
// - bitBlt clips to both surfaces: pixels whose source or destination lies outside are left alone.
//   Only SRCCOPY is supported; a negative size fails (EINVAL), a size of 0 copies nothing.
// - getDIBits takes a 40-byte header only (biSize 40, EINVAL otherwise) and DIB_RGB_COLORS only.
//   Bits are given for biBitCount 32 and BI_RGB alone, biWidth and |biHeight| equal to the bitmap's
//   size (EINVAL otherwise); rows are whole (4 bytes per pixel, no padding) in the bytes blue, green,
//   red, fourth. Scan lines count from the bottom row for a positive biHeight and from the top row
//   for a negative one (top-down), and the buffer's first row is scan line startScan. A start
//   beyond the last row or 0 lines copies nothing: 0, EINVAL. The bitmap may be selected into a DC
//   (Windows advises against it; here it changes nothing).
// - deleteObject of a bitmap selected into a DC fails (EBUSY); of the stock bitmap succeeds and does
//   nothing. deleteDC refuses a screen DC and releaseDC a memory DC (EINVAL).
// - A null, closed or stale handle, or a handle of another kind, fails with EBADF. Objects may be
//   used from several threads; one DC or bitmap by one thread at a time, as on Windows.
// - liveObjectCount counts DCs and bitmaps alive (handle not yet closed, or a call still using it),
//   for tests to find leaks; the desktop window and the stock bitmap are never counted.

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

// BITMAPINFO with its one colour table entry (unused for 32-bit bits).
struct BitmapInfo
{
    BitmapInfoHeader bmiHeader;
    uint32 bmiColors[1];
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

// For tests: how many objects of a kind are alive.
QEL_API uint32 liveObjectCount(ObjectKind kind);
} // namespace gdi
} // namespace platform
} // namespace QELLIB
