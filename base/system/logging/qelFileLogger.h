#pragma once
// A logger that writes to a file it creates (emptied when it exists): every "\n" of a text becomes
// the system line separator, "\r\n", so a CR LF already in the text becomes CR CR LF.
//
// A file that cannot be opened (a missing folder, a file another open does not share) is reported
// nowhere: every print is dropped until createLogFile succeeds. Write and flush errors are ignored.
// Without autoFlush text may wait in the file's buffer until the logger goes; with it each print
// reaches the file before it returns. createLogFile and setAutoFlush take no lock: callers that
// switch while other threads print hold the lock themselves (enterCriticalSection).

#include "qelBaseLogger.h"
#include "qelTypes.h"

#include <memory>

namespace QELLIB
{
namespace platform
{
namespace fs
{
class StdFile;
}
} // namespace platform

class QEL_API qelFileLogger : public qelBaseLogger
{
public:
    // Opens the library path for writing; construction never fails.
    qelFileLogger(const char* path, bool autoFlush);
    virtual ~qelFileLogger(); // closes the file

    // Writes the text with its line feeds translated, under the logger's lock; a null text writes nothing.
    virtual void print(const char* text) override;

    // Takes effect at the next print.
    void setAutoFlush(bool autoFlush);

protected:
    // Closes the current file, then creates the path anew ("wb"); no file on failure.
    void createLogFile(const char* path);

private:
    std::unique_ptr<platform::fs::StdFile> mFile; // null when no file could be opened
    bool mAutoFlush;
};
} // namespace QELLIB
