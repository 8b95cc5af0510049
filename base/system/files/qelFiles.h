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
    // Every member is static; an object holds nothing.
    qelFiles();
    // Copies nothing, as there is nothing to copy.
    qelFiles(const qelFiles& other);
    virtual ~qelFiles();

    // Existence and attributes.

    // True when path names a file that opens for reading; false for a folder, a missing or an
    // unreadable file, and null.
    static bool fileExists(const char* path);
    // True when path names a folder the process could make its current one (it exists and may be
    // searched); false for a file, a missing folder and null.
    static bool folderExists(const char* path);
    // The item's attributes: Folder for a folder or a link to one, File for anything else, Hidden
    // for a name starting with '.', ReadOnly when the owner may not write (never for a link),
    // CurrentFolder or ParentFolder when path is "." or "..". None when neither fileExists nor
    // folderExists holds for path (an unreadable file included).
    static qelFileAttributes getItemAttributes(const char* path);
    // Only ReadOnly takes effect: set, it clears every write permission; clear, it gives the
    // owner write permission back. The other attributes are ignored and a link is left as it is
    // (true). False for null or an item that is not there; the last error tells why.
    static bool setFileAttributes(const char* path, const qelFileAttributes& attributes);
    // The characters a file name must not hold: < > \ : " * ? | CR LF, as one static text.
    static const char* getFileInvalidCharacters();
    // The process's current folder as a library path ("C:\home\user"); empty when it cannot be
    // read.
    static qelString getCurrentFolder();

    // Sizes.

    // The length in bytes of the file (of what a link leads to); 0 for a folder, a missing or an
    // unreadable file.
    static uint64 getFileSize(const char* path);
    // The total of getFileSize over every file in the folder's tree, all levels down (links to
    // folders are not entered), modulo 2^32; 0 for a missing folder.
    static uint32 getFolderSize(const char* path);
    // The number of entries getFiles lists with the default criteria: files and folders alike
    // (links and other items too), "." and ".." left out; with recursive, those of every folder
    // below as well. 0 for a missing folder or an empty or null path.
    static uint32 getNumFilesInFolder(const char* path, bool recursive);
    // The size in the largest unit whose value stays below 1000 (1024 for bytes): "512 bytes",
    // "1.50 KB", "2.25 MB", then GB and TB, as getUserFriendlySize(size, unit) writes it.
    static qelString getUserFriendlySize(uint64 size);
    // The size in the given unit: Bytes as "N bytes", the others with two decimals, cut rather
    // than rounded, and " KB", " MB", " GB" or " TB" (units of 1024). A value outside the unit's
    // table gives "0.00".
    static qelString getUserFriendlySize(uint64 size, qelFileSizeUnit unit);

    // Listings.

    // Clears names, then adds the names (no folder part) of every entry of the folder, each file,
    // folder and link: "." and ".." first (the file system's root has none), then the others in
    // byte order; a name holding a backslash, which no path can name, is left out. Stays empty
    // for a null or empty path and a folder that cannot be read.
    static void getFiles(const char* folder, qelListString& names);
    // Adds to entries, without clearing it, the entries of the folder that criteria accepts
    // (null accepts all), depth first: each folder's "." and ".." first, then the others in
    // byte order, each accepted folder followed by its own entries when recursive (links are
    // listed, never entered; a refused folder is not entered). fullPaths adds the folder's text
    // joined with the names below it by '\', else the entry's own name. criteria->accept gets
    // that full path. A null or empty path or a folder that cannot be read adds nothing.
    static void getFiles(const char* folder, qelListString& entries, bool recursive, bool fullPaths,
                         qelFileCriteria* criteria);

    // File content.

    // The file's bytes as they are (no text translation), buffer sized to them. False, with
    // buffer cleared, for a missing, unreadable or empty file, one larger than 4294967295
    // bytes, or a failed allocation or read.
    static bool loadFile(const char* path, qelMemoryBuffer& buffer);
    // The file's bytes up to the first NUL, line ends untranslated; when loadFile fails (an empty
    // file too) content keeps what it held.
    static void getTextFileContent(const char* path, qelString& content);
    // loadFile into content; content is cleared when that fails.
    static void getTextFileContent(const char* path, qelMemoryBuffer& content);
    // Clears lines, then adds the lines as text mode reads them: CR LF or LF ends a line (a lone
    // CR stays in it), 0x1A ends the file, each line without its line end and up to its first
    // NUL. A line is cut after every 10239 bytes, its line end counting as one (so a line of
    // exactly 10239 bytes is followed by an empty one). Empty for an unreadable file.
    static void getTextFileContent(const char* path, qelListString& lines);
    // The number of lines getTextFileContent(path, lines) gives; 0 for an unreadable file.
    static uint32 getLinesInFile(const char* path);
    // find(path, 0, text).
    static uint32 find(const char* path, const char* text);
    // The offset of the first occurrence of text in the file at or after the byte offset start:
    // start plus the characters before it as text mode reads them (a CR LF counts as one). A
    // match spanning a line end is not found. 0 when there is none, when the file cannot be read
    // or start cannot be reached, and also for a match at the very start of the scan; a null
    // text matches there.
    static uint32 find(const char* path, uint32 start, const char* text);

    // Path text. Only the backslash separates; nothing here touches the file system.

    // The text after the last '.' of name (a folder's '.' counts too). Without a '.', name is
    // appended to extension, not assigned. Nothing for a null name.
    static void getFileExtention(const char* name, qelString& extension);
    // Cuts path after its last backslash: folder keeps that backslash ("a\b\"), name is the rest.
    // Without a backslash, folder is ".\" and name the whole path; null is the empty path. path
    // may be either output's own text.
    static void splitPaths(const char* path, qelString& folder, qelString& name);
    // The name part of splitPaths.
    static void getFileName(const char* path, qelString& name);
    // The folder part of splitPaths, with its backslash.
    static void getFolderName(const char* path, qelString& folder);
    // The folder part of path without one trailing backslash: "a\b\" and "a\b" both give "a\".
    static void getParentName(const char* path, qelString& parent);
    // Adds the non-empty pieces between backslashes to pieces, without clearing it; nothing for
    // null.
    static void splitPaths(const char* path, qelListString& pieces);
    // first, a backslash unless first is empty or null or ends with one, then second (null counts
    // as empty).
    static void concat(const char* first, const char* second, qelString& result);
    // The result of concat(first, second, result).
    static qelString concat(const char* first, const char* second);
    // True when path holds '*' or '?'; false for null.
    static bool isWildcardPath(const char* path);
    // Adds one text per character between the first '[' and the ']' after it, that character in
    // place of the brackets ("f[12].txt": "f1.txt", "f2.txt"); only the first pair expands.
    // Without such a pair adds the pattern itself (null as the empty text); "[]" adds nothing.
    // results is not cleared.
    static void expand(const char* pattern, qelListString& results);

    // Changing the file system. Deletions and copies publish their progress events
    // (qelFileDeleteEvent, qelFolderDeleteEvent, qelFileCopyEvent, qelFolderCopyEvent) and
    // qelCancelActionEvent through qelEventPublisher; a subscriber that cancels stops them.

    // A new file of size zero bytes. False when a readable file is there already, the file cannot
    // be made exclusively (anything at path), or the size written falls short (what was written
    // stays).
    static bool createFile(const char* path, uint32 size);
    // The folder and the missing folders above it; true also when it is there already.
    static bool createFolder(const char* path);
    // deleteFile(path, false).
    static bool deleteFile(const char* path);
    // Removes a file; a link goes itself, never what it leads to. wipe first overwrites the whole
    // file with spaces and syncs it to the disk; a wipe that fails keeps the file. True when
    // nothing is left at path, also when nothing was there; false for a folder and when
    // cancelled (the file stays).
    static bool deleteFile(const char* path, bool wipe);
    // deleteFolder(path, false).
    static bool deleteFolder(const char* path);
    // Removes the folder with its whole tree, deepest entries first, each file as deleteFile does
    // (wipe included); a link to a folder goes itself. True when the folder is gone, and at once
    // when path names no folder (a file there stays); false when cancelled (what is deleted
    // stays deleted) or the folder is still there.
    static bool deleteFolder(const char* path, bool wipe);
    // Copies the file's bytes to the file target names (made, or emptied and overwritten in
    // place; a link there is written through). False when the source cannot be read, target's
    // folder is missing, target is the source itself (under any name) or a read or write fails.
    // A failed copy removes the target it made; a target that was there is overwritten in place.
    static bool copyFile(const char* source, const char* target);
    // Copies the folder's tree into target\<source's name>, merging into a folder of that name
    // that is there (its files overwritten); both folders must exist. Links to files are copied
    // as files, links to folders as empty folders. A failed copy removes what it made (that
    // folder, or what it added when merging into one that was there); files it overwrote there
    // stay overwritten.
    static bool copyFolder(const char* source, const char* target);
    // Renames or moves a file or folder within one file system; never replaces: false when
    // something is at to already, or from is missing. The last error tells why.
    static bool rename(const char* from, const char* to);
    // The shell's file operation on library paths, without any user interface. Copy and Move take
    // one target, Rename one target per source, Delete a null targets; sources may hold '*' and
    // '?' in their last component. flags are tested as bits: under ShowConfirmation (2, held by
    // Recycle, 3, too) a request that would delete or replace something is declined, changing
    // nothing, as no confirmation is ever given (so a Delete to the trash, Recycle, always is);
    // without it an existing target is replaced. False when the lists do not fit the type, the
    // request is declined or the operation fails (what it made for the failing item is taken
    // back; items finished before stay done).
    static bool processFilesOperation(const qelFileOperationType& type, const qelListString& sources,
                                      const qelListString* targets, const qelFileOperationFlag& flags);
    // The same with the one target path (null for Delete).
    static bool processFilesOperation(const qelFileOperationType& type, const qelListString& sources,
                                      const char* target, const qelFileOperationFlag& flags);
};
} // namespace QELLIB
