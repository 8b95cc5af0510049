#pragma once
// User interface: the message box (MessageBoxA without an owner window) and the screen (its size as
// GetSystemMetrics with SM_CXSCREEN and SM_CYSCREEN gives it, and its pixels, which the gdi service
// of qelPlatformGdi.h reads), as in-process stand-ins.
//
// Linux has no desktop to show a box on, so every box goes to a responder: a function that gets
// the text, the caption and the style and gives the Windows answer. The default responder:
// - with a terminal on standard input and standard error, prints the caption and the text to
//   standard error and reads the answer from the terminal (a line with a button's name or its
//   first letter where that letter is unique, such as y or n); a box with OK alone answers IDOK
//   after printing. End of input answers as a failed box (0, last error EIO).
// - without such a terminal, prints the caption and the text to standard error and answers as a
//   failed box: 0, last error ENOTTY. It never waits for a person who is not there.
// A style whose low four bits name no Windows button set fails at once: 0, last error EINVAL,
// nothing printed.
//
// The screen is a virtual desktop of 1024 x 768 pixels unless its size was set: one 32-bit surface,
// each pixel 0xAARRGGBB (in memory the bytes blue, green, red, fourth), top row first, all 0
// (black) until a test sets pixels. The size and the pixels change together under one lock, so a
// reader never sees the size of one set with the pixels of another.
//
// Test seams: setMessageBoxResponder replaces the responder for the whole process; setScreenSize
// sets the virtual screen's size (all black); setScreenPixels sets its size and pixels.

#include "qelTypes.h"

#include <functional>
#include <memory>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace ui
{
// Buttons (the low four bits of the style).
constexpr uint32 MB_OK = 0x0;
constexpr uint32 MB_OKCANCEL = 0x1;
constexpr uint32 MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32 MB_YESNOCANCEL = 0x3;
constexpr uint32 MB_YESNO = 0x4;
constexpr uint32 MB_RETRYCANCEL = 0x5;
constexpr uint32 MB_CANCELTRYCONTINUE = 0x6;
constexpr uint32 MB_TYPEMASK = 0xF;
// Icons (shown by the default responder as a word before the caption).
constexpr uint32 MB_ICONERROR = 0x10;
constexpr uint32 MB_ICONHAND = 0x10;
constexpr uint32 MB_ICONSTOP = 0x10;
constexpr uint32 MB_ICONQUESTION = 0x20;
constexpr uint32 MB_ICONWARNING = 0x30;
constexpr uint32 MB_ICONEXCLAMATION = 0x30;
constexpr uint32 MB_ICONINFORMATION = 0x40;
constexpr uint32 MB_ICONASTERISK = 0x40;
constexpr uint32 MB_ICONMASK = 0xF0;

// Answers; 0 is a box that could not be shown.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

typedef std::function<int(const char* text, const char* caption, uint32 style)> MessageBoxResponder;

// MessageBoxA(no owner, text, caption, style): the current responder's answer. A null text is
// shown as the empty text and a null caption as "Error", as Windows does; the responder never
// gets a null pointer. The responder runs outside any lock, so it may show boxes itself.
QEL_API int messageBox(const char* text, const char* caption, uint32 style);

// Test seam: installs a responder for every thread and returns the one it replaces. An empty
// function puts the default responder back. Safe to call from any thread.
QEL_API MessageBoxResponder setMessageBoxResponder(MessageBoxResponder responder);

constexpr uint32 DEFAULT_SCREEN_WIDTH = 1024;
constexpr uint32 DEFAULT_SCREEN_HEIGHT = 768;

// GetSystemMetrics(SM_CXSCREEN) and (SM_CYSCREEN): the virtual screen's size in pixels, read
// together so a concurrent setScreenSize never mixes two sizes.
QEL_API void getScreenSize(uint32& width, uint32& height);
// Test seam: the size the screen reports from now on, for every thread, every pixel black. A width
// or height of 0 puts the default size back.
QEL_API void setScreenSize(uint32 width, uint32 height);

// GetSystemMetrics indexes the stand-in answers; any other index gives 0, as Windows does for an
// unknown one.
constexpr sint32 SM_CXSCREEN = 0;
constexpr sint32 SM_CYSCREEN = 1;
constexpr sint32 SM_CXICON = 11;
constexpr sint32 SM_CYICON = 12;
constexpr sint32 SM_CXSMICON = 49;
constexpr sint32 SM_CYSMICON = 50;
constexpr sint32 SM_CXMENUCHECK = 71;
constexpr sint32 SM_CYMENUCHECK = 72;

// GetSystemMetrics: the screen's size (as getScreenSize), icons 32 x 32 (small 16 x 16) and the
// menu check mark 16 x 16.
QEL_API sint32 getSystemMetrics(sint32 index);

// GetSysColor indexes; colours are 0x00BBGGRR.
constexpr sint32 COLOR_MENU = 4;
constexpr sint32 COLOR_WINDOW = 5;
constexpr sint32 COLOR_WINDOWTEXT = 8;
constexpr sint32 COLOR_MENUTEXT = 7;

// GetSysColor: the menu 0x00F0F0F0, menu and window text black, window white; 0 for other indexes.
QEL_API uint32 getSysColor(sint32 index);

// The most pixels setScreenPixels takes: 2^29, so that a surface stays within 2^31 bytes.
constexpr uint64 MAX_SCREEN_PIXELS = uint64(1) << 29;

// Test seam: the screen becomes width x height pixels copied from pixels (width x height values
// 0xAARRGGBB, top row first; null makes every pixel black). A width or height of 0 gives an empty
// desktop: getScreenSize reports 0 x 0 until the next set (setScreenSize(0, 0) puts the default
// back). False with last error ENOMEM, the screen unchanged, above MAX_SCREEN_PIXELS or when memory
// runs out.
QEL_API bool setScreenPixels(uint32 width, uint32 height, const uint32* pixels);

// One reading of the screen: its size and its pixels as they were set together.
struct ScreenSurface
{
    uint32 width = 0;
    uint32 height = 0;
    std::shared_ptr<const std::vector<uint32>> pixels; // width x height values, top row first; null: all black
};

// The screen as it is now, for the gdi service. Later sets leave the returned pixels unchanged.
QEL_API ScreenSurface getScreenSurface();
} // namespace ui
} // namespace platform
} // namespace QELLIB
