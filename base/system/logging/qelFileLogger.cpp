/*
 * Implements the file logger: print splits each text at line feeds and sends the runs, with the
 * system separator between them, through a stack buffer to the StdFile under the logger's lock.
 * The separator is looked up once per process, and createLogFile swaps the file that print writes
 * to.
 */
#include "qelFileLogger.h"

#include "qelPlatformFs.h"
#include "qelSystem.h"
#include "internal/qelLoggerHold.h"

#include <cstring>

namespace QELLIB
{
using platform::fs::StdFile;

namespace
{
struct Separator
{
    const char* text;
    size_t length;
};

const Separator& lineSeparator()
{
    // A function-local static is initialised once and race-free, so the separator's length is
    // measured only on first use.
    static const Separator separator = {qelSystem::getLineSeparator(), std::strlen(qelSystem::getLineSeparator())};
    return separator;
}

// Gathers the translated bytes on the stack and hands them to the file in few writes: no
// allocation per print.
class TranslatedWriter
{
public:
    explicit TranslatedWriter(StdFile& file) : mFile(file) {}

    void append(const char* bytes, size_t count)
    {
        // Example: with 1000 of 1024 bytes used, 30 more bytes do not fit, so the buffer is
        // flushed and the 30 are copied to its start.
        if (count > sizeof(mBuffer) - mUsed)
        {
            flush();
            // A piece as large as the whole buffer goes straight to the file after the flush,
            // keeping the bytes in order.
            if (count >= sizeof(mBuffer))
            {
                mFile.write(bytes, count);
                return;
            }
        }
        std::memcpy(mBuffer + mUsed, bytes, count);
        mUsed += count;
    }

    void flush()
    {
        if (mUsed > 0)
        {
            mFile.write(mBuffer, mUsed);
            mUsed = 0;
        }
    }

private:
    StdFile& mFile;
    size_t mUsed = 0;
    char mBuffer[1024];
};
} // namespace

qelFileLogger::qelFileLogger(const char* path, bool autoFlush) : mAutoFlush(autoFlush)
{
    createLogFile(path);
}

qelFileLogger::~qelFileLogger()
{
}

void qelFileLogger::print(const char* text)
{
    if (text == nullptr)
    {
        return;
    }
    // The separator is fetched before the lock, so its one-time setup never runs while the lock is
    // held.
    const Separator& separator = lineSeparator();
    internal::LoggerHold hold(*this);
    if (mFile != nullptr)
    {
        TranslatedWriter writer(*mFile);
        for (const char* rest = text;;)
        {
            // Example: "a\nb" appends "a", then the separator, steps over the "\n" and appends
            // "b"; an empty text appends nothing and breaks at once.
            const size_t run = std::strcspn(rest, "\n");
            writer.append(rest, run);
            rest += run;
            if (*rest == '\0')
            {
                break;
            }
            writer.append(separator.text, separator.length);
            ++rest;
        }
        // The stack buffer must be emptied before the writer goes out of scope, or the last bytes
        // of the text would be lost.
        writer.flush();
        if (mAutoFlush)
        {
            mFile->flush();
        }
    }
}

void qelFileLogger::setAutoFlush(bool autoFlush)
{
    mAutoFlush = autoFlush;
}

void qelFileLogger::createLogFile(const char* path)
{
    // The old file is closed before the new open, so the path is never opened twice at once.
    mFile.reset();
    mFile = StdFile::open(path, "wb");
}
} // namespace QELLIB
