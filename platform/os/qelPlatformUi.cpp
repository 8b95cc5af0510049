/*
 * Backs message boxes with a terminal prompt and keeps a stored screen size and picture, with
 * fixed answers for system metrics and colours. messageBox hands its text to the current
 * responder. The default responder prints the box to standard error and, when standard input and
 * standard error are both terminals, prompts until a typed line names a button. The screen size
 * lives in one atomic 64-bit word, so getScreenSize reads width and height together without a
 * lock. The pixels change under a mutex together with that word, so getScreenSurface always
 * returns a size and pixels that belong together.
 */
#include "qelPlatformUi.h"

#include "qelPlatform.h"
#include "internal/qelAscii.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformRetry.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <unistd.h>

namespace QELLIB
{
namespace platform
{
namespace ui
{
namespace
{
// A button's label as shown and typed, and the value the box returns when it is chosen.
struct Button
{
    const char* name;
    int answer;
};

struct ButtonSet
{
    const Button* buttons;
    int count;
};

const Button kOk[] = {{"OK", IDOK}};
const Button kOkCancel[] = {{"OK", IDOK}, {"Cancel", IDCANCEL}};
const Button kAbortRetryIgnore[] = {{"Abort", IDABORT}, {"Retry", IDRETRY}, {"Ignore", IDIGNORE}};
const Button kYesNoCancel[] = {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}};
const Button kYesNo[] = {{"Yes", IDYES}, {"No", IDNO}};
const Button kRetryCancel[] = {{"Retry", IDRETRY}, {"Cancel", IDCANCEL}};
const Button kCancelTryContinue[] = {{"Cancel", IDCANCEL}, {"Try Again", IDTRYAGAIN}, {"Continue", IDCONTINUE}};

template <size_t N>
constexpr ButtonSet buttonsOf(const Button (&table)[N])
{
    return {table, static_cast<int>(N)};
}

// Indexed by style & MB_TYPEMASK, so the order follows the MB_ type values MB_OK through
// MB_CANCELTRYCONTINUE; defaultResponder rejects any type past the end with EINVAL.
const ButtonSet kButtonSets[] = {
    buttonsOf(kOk),    buttonsOf(kOkCancel),    buttonsOf(kAbortRetryIgnore),  buttonsOf(kYesNoCancel),
    buttonsOf(kYesNo), buttonsOf(kRetryCancel), buttonsOf(kCancelTryContinue),
};

const char* iconWord(uint32 style)
{
    // Only the icon bits count; any icon value other than these four gives no prefix.
    switch (style & MB_ICONMASK)
    {
    case MB_ICONERROR:
        return "[Error] ";
    case MB_ICONQUESTION:
        return "[Question] ";
    case MB_ICONWARNING:
        return "[Warning] ";
    case MB_ICONINFORMATION:
        return "[Information] ";
    default:
        return "";
    }
}

// The button a typed line names: its whole name, or its first letter when no other button of the
// box starts with that letter. -1 when the line names none.
int chosenButton(const ButtonSet& set, std::string typed)
{
    // Spaces around the answer are dropped. With Yes/No/Cancel, " y " becomes "y" and only Yes
    // starts with y, giving 0. With Cancel/Try Again/Continue, "c" matches two buttons and gives
    // -1, so the whole name must be typed.
    while (!typed.empty() && ascii::isSpace(typed.back()))
    {
        typed.pop_back();
    }
    std::string::size_type start = 0;
    while (start < typed.size() && ascii::isSpace(typed[start]))
    {
        ++start;
    }
    typed.erase(0, start);
    if (typed.empty())
    {
        return -1;
    }
    int byLetter = -1;
    int letterMatches = 0;
    for (int i = 0; i < set.count; ++i)
    {
        if (ascii::equalsIgnoreCase(typed.data(), typed.size(), set.buttons[i].name))
        {
            return i;
        }
        if (typed.size() == 1 && ascii::toLower(typed[0]) == ascii::toLower(set.buttons[i].name[0]))
        {
            byLetter = i;
            ++letterMatches;
        }
    }
    return letterMatches == 1 ? byLetter : -1;
}

// One line from standard input, read byte by byte so that nothing after it is consumed: 0, or EIO
// at the end of input or on a read error.
int readTerminalLine(std::string& line)
{
    line.clear();
    for (;;)
    {
        char c;
        // A read of 0 bytes (end of input) and a failed read both end the line with EIO.
        if (internal::retryOnInterrupt(::read, STDIN_FILENO, &c, 1) <= 0)
        {
            return EIO;
        }
        if (c == '\n')
        {
            return 0;
        }
        // Bytes past the first 256 are dropped but still read up to the newline, so the next
        // prompt starts on a fresh line.
        if (line.size() < 256)
        {
            line += c;
        }
    }
}

int defaultResponder(const char* text, const char* caption, uint32 style)
{
    const uint32 type = style & MB_TYPEMASK;
    if (type >= sizeof(kButtonSets) / sizeof(kButtonSets[0]))
    {
        setLastError(EINVAL);
        return 0;
    }
    // The box is printed even when it cannot be answered; without a terminal the call then fails
    // with ENOTTY and returns 0.
    std::fprintf(stderr, "\n%s%s\n%s\n", iconWord(style), caption, text);
    std::fflush(stderr);
    if (!::isatty(STDIN_FILENO) || !::isatty(STDERR_FILENO))
    {
        setLastError(ENOTTY);
        return 0;
    }
    const ButtonSet& set = kButtonSets[type];
    // A box with only OK needs no answer and returns IDOK without prompting.
    if (set.count == 1)
    {
        return set.buttons[0].answer;
    }
    std::string prompt = "[";
    for (int i = 0; i < set.count; ++i)
    {
        prompt += (i > 0 ? "/" : "");
        prompt += set.buttons[i].name;
    }
    prompt += "] ";
    // Unrecognised answers re-prompt without limit; only the end of input or a read error leaves
    // the loop, returning 0.
    for (;;)
    {
        std::fputs(prompt.c_str(), stderr);
        std::fflush(stderr);
        std::string line;
        if (!internal::succeedOrSetLastError(readTerminalLine(line)))
        {
            std::fputs("\n", stderr);
            return 0;
        }
        int chosen = chosenButton(set, line);
        if (chosen >= 0)
        {
            return set.buttons[chosen].answer;
        }
    }
}

// Width in the high half, height in the low half: one load reads a size that was set whole.
constexpr uint64 packSize(uint32 width, uint32 height)
{
    return (uint64(width) << 32) | height;
}

// Starts at the default size with no pixels, so the screen reads as all black until a size or
// pixels are set.
std::atomic<uint64> gScreenSize{packSize(DEFAULT_SCREEN_WIDTH, DEFAULT_SCREEN_HEIGHT)};

// The screen's pixels (null: all black) and the lock under which they change with gScreenSize.
// Never destroyed: the screen may be read while static objects are being destroyed.
struct ScreenPixels
{
    std::mutex lock;
    std::shared_ptr<const std::vector<uint32>> pixels;
};

ScreenPixels& screenPixels()
{
    static ScreenPixels* instance = new ScreenPixels;
    return *instance;
}

struct ResponderState
{
    std::mutex lock;
    MessageBoxResponder responder = defaultResponder;
};

// Never destroyed: boxes may still be shown while static objects are being destroyed.
ResponderState& state()
{
    static ResponderState* instance = new ResponderState;
    return *instance;
}
} // namespace

int messageBox(const char* text, const char* caption, uint32 style)
{
    // The responder is copied under the lock and called after it is released, so a responder may
    // itself show a box or replace the responder without deadlocking.
    MessageBoxResponder responder;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        responder = state().responder;
    }
    // A null text shows as empty and a null caption as "Error".
    return responder(text != nullptr ? text : "", caption != nullptr ? caption : "Error", style);
}

MessageBoxResponder setMessageBoxResponder(MessageBoxResponder responder)
{
    // A null responder restores the default; the one replaced is returned either way.
    if (!responder)
    {
        responder = defaultResponder;
    }
    std::lock_guard<std::mutex> guard(state().lock);
    MessageBoxResponder previous = std::move(state().responder);
    state().responder = std::move(responder);
    return previous;
}

void getScreenSize(uint32& width, uint32& height)
{
    const uint64 size = gScreenSize.load(std::memory_order_acquire);
    width = static_cast<uint32>(size >> 32);
    height = static_cast<uint32>(size);
}

void setScreenSize(uint32 width, uint32 height)
{
    // Either dimension 0 falls back to the default size. The pixels are cleared in every case, so
    // the screen reads black at the new size.
    const bool fallback = width == 0 || height == 0;
    std::shared_ptr<const std::vector<uint32>> old;
    std::lock_guard<std::mutex> guard(screenPixels().lock);
    // old is declared before the guard and so is destroyed after it.
    old.swap(screenPixels().pixels); // freed after the lock is let go
    gScreenSize.store(fallback ? packSize(DEFAULT_SCREEN_WIDTH, DEFAULT_SCREEN_HEIGHT) : packSize(width, height),
                      std::memory_order_release);
}

bool setScreenPixels(uint32 width, uint32 height, const uint32* pixels)
{
    // A zero dimension makes the screen empty at 0 by 0. Null pixels mean black at the given size.
    if (width == 0 || height == 0)
    {
        width = 0;
        height = 0;
    }
    // The product of two 32-bit values always fits in 64 bits, so the limit check cannot be fooled
    // by overflow.
    const uint64 count = uint64(width) * height;
    if (count > MAX_SCREEN_PIXELS)
    {
        setLastError(ENOMEM);
        return false;
    }
    std::shared_ptr<const std::vector<uint32>> fresh;
    if (pixels != nullptr && count != 0)
    {
        try
        {
            // Copies width * height values, so the caller's buffer must hold that many.
            fresh = std::make_shared<const std::vector<uint32>>(pixels, pixels + count);
        }
        catch (const std::bad_alloc&)
        {
            setLastError(ENOMEM);
            return false;
        }
    }
    std::lock_guard<std::mutex> guard(screenPixels().lock);
    fresh.swap(screenPixels().pixels); // the old pixels are freed after the lock is let go
    gScreenSize.store(packSize(width, height), std::memory_order_release);
    return true;
}

ScreenSurface getScreenSurface()
{
    ScreenSurface surface;
    // Size and pixels are read under the same lock as the setters take, so they match. The shared
    // pointer keeps these pixels alive after a later set replaces them.
    std::lock_guard<std::mutex> guard(screenPixels().lock);
    const uint64 size = gScreenSize.load(std::memory_order_acquire);
    surface.width = static_cast<uint32>(size >> 32);
    surface.height = static_cast<uint32>(size);
    surface.pixels = screenPixels().pixels;
    return surface;
}
sint32 getSystemMetrics(sint32 index)
{
    uint32 width = 0;
    uint32 height = 0;
    switch (index)
    {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
        getScreenSize(width, height);
        // Clamped so that a width or height above 0x7FFFFFFF still fits the signed result.
        return static_cast<sint32>(std::min<uint32>(index == SM_CXSCREEN ? width : height, 0x7FFFFFFF));
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 16;
    default:
        return 0;
    }
}

uint32 getSysColor(sint32 index)
{
    switch (index)
    {
    case COLOR_MENU:
        return 0x00F0F0F0;
    case COLOR_WINDOW:
        return 0x00FFFFFF;
    default:
        return 0; // the text colours are black; unknown indexes give 0 as on Windows
    }
}
} // namespace ui
} // namespace platform
} // namespace QELLIB
