#pragma once
// The shell's file operation (SHFileOperationA) as an in-process stand-in: copy, move, delete and
// rename on double-NUL lists of library paths, without any user interface.
//
// Where Linux and Windows differ:
// - Wildcards ('*', '?') are allowed in the last component of a source only; "*.*" matches every
//   name. Folders are copied and moved with their whole tree; links are copied as links, never
//   followed, and deleting one removes the link only.
// - A request that would delete or replace something and lacks FOF_NOCONFIRMATION asks the
//   confirmation hook once, before any change; a decline, or no hook installed, fails the request
//   (aborted, nothing changed). With FOF_NOCONFIRMATION an existing target is replaced.
// - FOF_ALLOWUNDO on delete moves the items to the freedesktop trash ($XDG_DATA_HOME/Trash, or
//   ~/.local/share/Trash) with their .trashinfo record; an item that cannot reach the trash (other
//   file system) stays and the request fails, never a permanent delete.
// - Never a copy or move onto the item itself, or of a folder into its own subtree (refused).
// - A copy or move that fails (full disk, unreadable source...) takes back what it made for the
//   failing item: partial and whole files, its folders, the folders made to hold it; a merge keeps
//   what the target held, but files it already replaced stay replaced (each whole, old or new).
//   A move across file systems copies the whole item before deleting the source, so a failure
//   leaves the source whole. Items the request finished before the failure stay done.
// - The result is 0 on success, else an errno value; anyOperationsAborted is set when the hook
//   declined.

#include "qelTypes.h"

#include <functional>

namespace QELLIB
{
namespace platform
{
namespace shell
{
constexpr uint32 FO_MOVE = 1;
constexpr uint32 FO_COPY = 2;
constexpr uint32 FO_DELETE = 3;
constexpr uint32 FO_RENAME = 4;

constexpr uint16 FOF_MULTIDESTFILES = 0x0001;
constexpr uint16 FOF_SILENT = 0x0004;
constexpr uint16 FOF_NOCONFIRMATION = 0x0010;
constexpr uint16 FOF_ALLOWUNDO = 0x0040;
constexpr uint16 FOF_NOERRORUI = 0x0400;

// SHFILEOPSTRUCTA without the window and title fields.
struct FileOperation
{
    uint32 function = 0;
    const char* from = nullptr; // double-NUL list of sources
    const char* to = nullptr;   // double-NUL list of targets, or null
    uint16 flags = 0;
    bool anyOperationsAborted = false;
};

// SHFileOperationA.
QEL_API int fileOperation(FileOperation& operation);

// Test seam: asked once per request that needs confirmation; true goes ahead. Returns the
// previous hook; an empty hook declines every such request.
using ConfirmationHook = std::function<bool(const FileOperation& operation)>;
QEL_API ConfirmationHook setConfirmationHook(ConfirmationHook hook);

constexpr uint32 E_FAIL_RESULT = 0x80004005;
// URLDownloadToFileA: there is no such service on Linux, so this stand-in always fails with
// E_FAIL and touches nothing; callers fall back on their own client.
QEL_API uint32 urlDownloadToFile(const char* url, const char* file);
// The console's PAUSE, in process (no shell runs): prints "Press any key to continue . . . " to
// standard output; with a terminal on standard input waits for one key (no echo, no Enter needed,
// the terminal's settings restored), otherwise returns at once; then ends the line.
QEL_API void pause();
} // namespace shell
} // namespace platform
} // namespace QELLIB
