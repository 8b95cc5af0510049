#pragma once
// A fresh folder under the system's temporary folder (or a given one), removed with everything in
// it at the end. path() is empty when no folder could be made.

#include <string>

namespace qeltest
{
class TempDir
{
public:
    TempDir();
    explicit TempDir(const std::string& base); // "" stands for the system's temporary folder
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return mPath; } // native Linux path, no trailing '/'
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// Unique names for system-wide objects (named mutexes, shared memory) so parallel tests never meet.
std::string uniqueName(const std::string& stem);

// Whole-file helpers on native paths.
bool writeFileBytes(const std::string& path, const std::string& bytes);
bool readFileBytes(const std::string& path, std::string& bytes);
} // namespace qeltest
