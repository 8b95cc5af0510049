/*
 * Makes a uniquely named scratch folder with mkdtemp and removes it recursively on destruction,
 * and also offers process-unique names and whole-file byte helpers. mPath stays empty when
 * creation fails, and the destructor then removes nothing.
 */
#include "qelTestTempDir.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qeltest
{
TempDir::TempDir() : TempDir(std::string())
{
}

TempDir::TempDir(const std::string& base)
{
    const char* system = std::getenv("TMPDIR");
    // A non-empty base wins, and an unset or empty TMPDIR falls back to /tmp.
    std::string folder = !base.empty() ? base : (system != nullptr && *system != '\0' ? system : "/tmp");
    std::string pattern = folder + "/qeltest.XXXXXX";
    // mkdtemp rewrites the X's in place, so the pattern becomes the created path.
    if (mkdtemp(&pattern[0]) != nullptr)
    {
        mPath = pattern;
    }
}

TempDir::~TempDir()
{
    if (!mPath.empty())
    {
        std::error_code error;
        // Read-only files and folders are made writable first so nothing is left behind.
        for (auto& entry : std::filesystem::recursive_directory_iterator(mPath, error))
        {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        }
        std::filesystem::remove_all(mPath, error);
    }
}

std::string uniqueName(const std::string& stem)
{
    static std::atomic<unsigned> counter{0};
    std::ostringstream name;
    // The pid plus a counter, e.g. "lock.4321.0" then "lock.4321.1", keeps names apart across
    // threads and processes.
    name << stem << "." << getpid() << "." << counter++;
    return name.str();
}

bool writeFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state tells whether the open and the write both succeeded.
    return static_cast<bool>(out);
}

bool readFileBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    bytes = content.str();
    return true;
}
} // namespace qeltest
