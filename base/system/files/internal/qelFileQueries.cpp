/*
 * Answers what the file operations also ask: whether a path opens as a file or enters as a folder,
 * a file's length found by seeking to its end, and how two path texts join.
 */
#include "internal/qelFileQueries.h"

#include "qelPlatformFs.h"
#include "qelPlatformFsItems.h"

#include <memory>

namespace QELLIB
{
namespace internal
{
namespace fs = platform::fs;

bool fileExists(const char* path)
{
    return fs::StdFile::open(path, "rb") != nullptr;
}

bool folderExists(const char* path)
{
    return path != nullptr && fs::isEnterableFolder(path);
}

uint64 fileSize(const char* path)
{
    return fileSize(fs::StdFile::open(path, "rb"));
}

uint64 fileSize(std::unique_ptr<fs::StdFile> file)
{
    // A file that cannot be opened or sought and a length that tells no position both give 0.
    if (file == nullptr || !file->seek(0, fs::StdFile::SeekOrigin::End))
    {
        return 0;
    }
    const sint64 position = file->tell();
    return position > 0 ? static_cast<uint64>(position) : 0;
}

void joinPath(const char* first, const char* second, std::string& result)
{
    result.clear();
    // An empty first text adds no separator: "" and "x" give "x", while "a\\" and "x" give "a\\x".
    if (first != nullptr && first[0] != '\0')
    {
        result.append(first);
        if (result.back() != '\\')
        {
            result.push_back('\\');
        }
    }
    if (second != nullptr)
    {
        result.append(second);
    }
}
} // namespace internal
} // namespace QELLIB
