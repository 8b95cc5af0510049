#pragma once
// What a failed copy takes back, for qelFiles' copies and the shell stand-in's: the entries it made
// in folders that were there before it, each named by its relative text below one root
// (TreeEntry::relative). What it made inside a folder it made is not listed: that goes with the
// folder. What it replaced stays replaced.

#include "qelPlatformFsTree.h"

#include <string>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace fs
{
class QEL_API TakeBack
{
public:
    // An entry the copy made.
    void add(const std::string& relative);
    // Removes the entries, newest first, each with everything below it (folders in it are made
    // writable to be emptied, links go as links), from the root the folders were opened at. One
    // that is gone, or whose folder can no longer be reached by name, stays as it is. Reports
    // nothing and leaves the last error alone.
    void undo(TreeFolders& folders) const;
    // The same from an open root folder (the layer's own use).
    void undoAt(int root) const;

private:
    std::vector<std::string> mMade; // oldest first
};
} // namespace fs
} // namespace platform
} // namespace QELLIB
