#pragma once
// The operations of qelFiles that change the file system, with their progress and cancel events;
// qelFiles's static members of the same names forward here.

#include "qelFileOperationFlag.h"
#include "qelFileOperationType.h"
#include "qelListString.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace internal
{
class FileOperations
{
public:
    static bool createFile(const char* path, uint32 size);
    static bool createFolder(const char* path);
    static bool deleteFile(const char* path, bool wipe);
    static bool deleteFolder(const char* path, bool wipe);
    static bool copyFile(const char* source, const char* target);
    static bool copyFolder(const char* source, const char* target);
    static bool rename(const char* from, const char* to);
    static bool processFilesOperation(const qelFileOperationType& type, const qelListString& sources,
                                      const qelListString* targets, const qelFileOperationFlag& flags);
};
} // namespace internal
} // namespace QELLIB
