#pragma once
// How the codec plug-ins open their files: a C FILE* over the stdio stand-in (libpng and libjpeg
// take one), closed again whatever the work did. Not installed.

#include "qelPlatformFs.h"

#include <cstdio>

namespace QELLIB
{
namespace imaging
{
namespace internal
{
// work(file) on the file opened with mode ("rb" or "wb"); false when it cannot be opened. A file
// written is complete only when its close succeeds, so then a failed close fails too.
template <class Work>
bool withCFile(const char* path, const char* mode, Work work)
{
    FILE* file = platform::fs::openCFile(path, mode);
    if (file == nullptr)
    {
        return false;
    }
    const bool done = work(file);
    const bool closed = std::fclose(file) == 0;
    return done && (closed || mode[0] == 'r');
}
} // namespace internal
} // namespace imaging
} // namespace QELLIB
