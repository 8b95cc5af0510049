/*
 * Opens one file at construction and routes every dump overload through write. Once closeFile has
 * reset mFile, each later dump falls through the null check and writes nothing.
 */
#include "qelFileDumper.h"

#include "qelPlatformFs.h"
#include "qelPlatformThread.h"
#include "internal/qelDumperCore.h"

namespace QELLIB
{
using platform::fs::StdFile;

qelFileDumper::qelFileDumper(const char* path)
{
    if (path != nullptr)
    {
        mFile = StdFile::open(path, "wb");
    }
    // The path is stored only after a successful open, which is why getFilePath returns "" for a
    // file that failed to open.
    if (mFile)
    {
        mPath = path;
    }
}

qelFileDumper::~qelFileDumper()
{
    // The guard object lives until the destructor returns, so closeFile runs while it is held.
    platform::thread::ForcedEndHeldOff heldOff;
    closeFile();
}

const char* qelFileDumper::getFilePath() const
{
    return mPath.c_str();
}

void qelFileDumper::closeFile()
{
    if (mFile)
    {
        mFile->close();
        mFile.reset();
    }
}

void qelFileDumper::flushFile()
{
    if (mFile)
    {
        mFile->flush();
    }
}

// What the runtime reports is not checked: a dumper tells nobody about a failed write.
void qelFileDumper::write(const void* data, uint32 size)
{
    // A size of 0 skips the runtime call altogether.
    if (mFile && size > 0)
    {
        mFile->write(data, size);
    }
}

// Supplies the dump overloads declared in the header, with write passed as their byte sink.
QEL_DUMPER_OPERATIONS(qelFileDumper, write)
} // namespace QELLIB
