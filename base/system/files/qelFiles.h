#pragma once
// The library's static file-system API: existence, attributes, sizes, listings, whole-file and
// line-by-line reading, text search, path text, and the operations that change the file system
// (create, delete with optional wipe, copy, rename, shell file operations) with their events.
//
// Paths are library paths: the backslash is the only separator the path-text operations know; a
// forward slash is an ordinary character to them.

#include "qelFileAttributes.h"
#include "qelFileOperationFlag.h"
#include "qelFileOperationType.h"
#include "qelFileSizeUnit.h"
#include "qelListString.h"
#include "qelMemoryBuffer.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class qelFileCriteria;

class QEL_API qelFiles
{
public:
    qelFiles();
    qelFiles(const qelFiles& other);
    virtual ~qelFiles();

    // Existence and attributes.
    static bool fileExists(const char* path);
    static bool folderExists(const char* path);
    static qelFileAttributes getItemAttributes(const char* path);
    static bool setFileAttributes(const char* path, const qelFileAttributes& attributes);
    static const char* getFileInvalidCharacters();
    static qelString getCurrentFolder();

    // Sizes.
    static uint64 getFileSize(const char* path);
    // Modulo 2^32.
    static uint32 getFolderSize(const char* path);
    static uint32 getNumFilesInFolder(const char* path, bool recursive);
    static qelString getUserFriendlySize(uint64 size);
    static qelString getUserFriendlySize(uint64 size, qelFileSizeUnit unit);

    // Listings.
    static void getFiles(const char* folder, qelListString& names);
    static void getFiles(const char* folder, qelListString& entries, bool recursive, bool fullPaths,
                         qelFileCriteria* criteria);

    // File content.
    static bool loadFile(const char* path, qelMemoryBuffer& buffer);
    static void getTextFileContent(const char* path, qelString& content);
    static void getTextFileContent(const char* path, qelMemoryBuffer& content);
    static void getTextFileContent(const char* path, qelListString& lines);
    static uint32 getLinesInFile(const char* path);
    // 0 also for a match at the very start of the scan.
    static uint32 find(const char* path, const char* text);
    static uint32 find(const char* path, uint32 start, const char* text);

    // Path text.
    static void getFileExtention(const char* name, qelString& extension);
    static void splitPaths(const char* path, qelString& folder, qelString& name);
    static void getFileName(const char* path, qelString& name);
    static void getFolderName(const char* path, qelString& folder);
    static void getParentName(const char* path, qelString& parent);
    static void splitPaths(const char* path, qelListString& pieces);
    static void concat(const char* first, const char* second, qelString& result);
    static qelString concat(const char* first, const char* second);
    static bool isWildcardPath(const char* path);
    static void expand(const char* pattern, qelListString& results);

    // Operations that change the file system; the long ones publish progress and cancel events
    // through the event publisher.
    static bool createFile(const char* path, uint32 size);
    static bool createFolder(const char* path);
    static bool deleteFile(const char* path);
    static bool deleteFile(const char* path, bool wipe);
    static bool deleteFolder(const char* path);
    static bool deleteFolder(const char* path, bool wipe);
    // A failed copy removes the target it made; a target that was there is overwritten in place.
    static bool copyFile(const char* source, const char* target);
    // Into target\<source's name>. A failed copy removes what it made (that folder, or what it added
    // when merging into one that was there); files it overwrote there stay overwritten.
    static bool copyFolder(const char* source, const char* target);
    static bool rename(const char* from, const char* to);
    static bool processFilesOperation(const qelFileOperationType& type, const qelListString& sources,
                                      const qelListString* targets, const qelFileOperationFlag& flags);
    static bool processFilesOperation(const qelFileOperationType& type, const qelListString& sources,
                                      const char* target, const qelFileOperationFlag& flags);
};
} // namespace QELLIB
