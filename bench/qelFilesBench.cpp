// qelFiles against standard-library references on the same files. The files are made once in a
// fresh folder under /tmp and removed at exit. The whole-file loads and the line lists take their
// memory from a warm heap.

#include "qelFileCriteriaDefault.h"
#include "qelFiles.h"
#include "qelPlatformFs.h"
#include "internal/qelBenchHeap.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace QELLIB;

namespace
{
// 64 << 20 = 67,108,864 bytes, which is 64 MiB.
constexpr size_t BIG_SIZE = 64u << 20;
constexpr size_t TEXT_SIZE = 32u << 20;
// 256 MiB, which is exactly four 64 MiB blocks, so the copy source is written by repeating the big
// file's bytes.
constexpr size_t COPY_SIZE = 256u << 20;
// A load holds the file's bytes and little else.
constexpr size_t LOAD_HEAP_ROOM = BIG_SIZE + (1u << 20);
// The lines and their list, with a list's old and new store while it grows, stay under twice the text.
constexpr size_t LINES_HEAP_ROOM = 2 * TEXT_SIZE;
constexpr int FOLDERS = 100;
// Each of the 100 folders adds itself plus 99 files, so 100 × (99 + 1) = 10,000 entries; the
// listings check against this product.
constexpr int FILES_PER_FOLDER = 99; // 100 folders + 9,900 files = 10,000 entries

// Owns the temporary folder holding the big file, the copy source, the CR LF text file and the
// tree, builds all of them in the constructor, and removes everything in the destructor.
class BenchFiles
{
public:
    BenchFiles()
    {
        std::string pattern = "/tmp/qelFilesBench.XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
        {
            std::perror("mkdtemp");
            std::abort();
        }
        mRoot = pattern;

        // One 64 MiB buffer fills both the big file and, written four times, the copy source.
        std::vector<char> bytes(BIG_SIZE);
        for (size_t i = 0; i < BIG_SIZE; ++i)
        {
            bytes[i] = static_cast<char>(i * 131 + (i >> 12));
        }
        write(big(), bytes.data(), bytes.size());
        {
            std::ofstream out(copySource(), std::ios::binary | std::ios::trunc);
            // done takes 0, 64, 128 and 192 MiB, giving four writes that total exactly COPY_SIZE,
            // because COPY_SIZE is a whole multiple of BIG_SIZE.
            for (size_t done = 0; done < COPY_SIZE; done += BIG_SIZE)
            {
                out.write(bytes.data(), static_cast<std::streamsize>(BIG_SIZE));
            }
        }

        std::string text;
        // A line is at most 119 letters plus CR LF, and the loop stops once the size reaches
        // TEXT_SIZE, so the text ends fewer than 121 bytes past TEXT_SIZE and the extra 256 is
        // enough.
        text.reserve(TEXT_SIZE + 256);
        for (size_t line = 0; text.size() < TEXT_SIZE; ++line)
        {
            text.append(20 + (line * 37) % 100, static_cast<char>('a' + line % 26));
            text.append("\r\n");
            // Every line ends in CR LF and mLines counts each one, so the file has no partial last
            // line and both line readers must return exactly mLines.
            ++mLines;
        }
        // The local string named text hides the member function, so the path is fetched through
        // this->text().
        write(this->text(), text.data(), text.size());

        std::filesystem::create_directory(tree());
        char name[32];
        for (int folder = 0; folder < FOLDERS; ++folder)
        {
            // Folders are named "/d000" to "/d099" and files "/file00.dat" to "/file98.dat", each
            // one byte long.
            std::snprintf(name, sizeof(name), "/d%03d", folder);
            std::string folderPath = tree() + name;
            std::filesystem::create_directory(folderPath);
            for (int file = 0; file < FILES_PER_FOLDER; ++file)
            {
                std::snprintf(name, sizeof(name), "/file%02d.dat", file);
                write(folderPath + name, "x", 1);
            }
        }
    }

    ~BenchFiles()
    {
        std::error_code error;
        std::filesystem::remove_all(mRoot, error);
    }

    // Each accessor builds its path fresh from mRoot and returns it by value.
    std::string big() const { return mRoot + "/big.bin"; }
    std::string copySource() const { return mRoot + "/copy.bin"; }
    std::string copyTarget() const { return mRoot + "/copy.out"; }
    std::string text() const { return mRoot + "/text.txt"; }
    std::string tree() const { return mRoot + "/tree"; }
    size_t lines() const { return mLines; }

private:
    static void write(const std::string& path, const char* data, size_t size)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(data, static_cast<std::streamsize>(size));
    }

    std::string mRoot;
    size_t mLines = 0;
};

const BenchFiles& files()
{
    // The single instance is built on the first call, which happens outside every timed loop, and
    // destroyed at program exit, so all the benchmarks in this file share the same files.
    static BenchFiles instance;
    return instance;
}
} // namespace

static void Reference_FreadIntoVector(benchmark::State& state)
{
    const std::string path = files().big();
    // The heap is warmed with room for one whole-file load before the loop; when warmHeap returns
    // false the benchmark returns without running any iteration.
    if (!qelbench::warmHeap(state, LOAD_HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        // The size comes from seeking to the end, so the vector is allocated once at its full
        // length before the single fread.
        std::fseek(file, 0, SEEK_END);
        long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        std::vector<uint8> bytes(static_cast<size_t>(size));
        size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(bytes.data());
        if (got != BIG_SIZE)
        {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BIG_SIZE));
}
BENCHMARK(Reference_FreadIntoVector)->Unit(benchmark::kMillisecond);

static void Files_LoadFile(benchmark::State& state)
{
    const std::string path = platform::fs::toLibraryPath(files().big());
    if (!qelbench::warmHeap(state, LOAD_HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        // A fresh buffer in each iteration makes every load allocate its own memory, as the
        // reference's vector does.
        qelMemoryBuffer buffer;
        bool loaded = qelFiles::loadFile(path.c_str(), buffer);
        benchmark::DoNotOptimize(buffer.getBuffer());
        // A load must report success and hold exactly 64 MiB.
        if (!loaded || buffer.getSize() != BIG_SIZE)
        {
            state.SkipWithError("load failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BIG_SIZE));
}
BENCHMARK(Files_LoadFile)->Unit(benchmark::kMillisecond);
QEL_BENCH_TARGET("loadFile, 64 MiB cached", "Files_LoadFile", "Reference_FreadIntoVector", 1.1);

static void Reference_GetlineDroppingCr(benchmark::State& state)
{
    const std::string path = files().text();
    if (!qelbench::warmHeap(state, LINES_HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        std::vector<std::string> lines;
        std::ifstream in(path, std::ios::binary);
        std::string line;
        // getline splits only at '\n', so each line keeps its CR; popping it gives the same lines
        // as CR LF splitting, with "aaaa\r" becoming "aaaa".
        while (std::getline(in, line))
        {
            if (!line.empty() && line.back() == '\r')
            {
                line.pop_back();
            }
            lines.push_back(line);
        }
        // The line count is the only check on either side, and it is compared against the count
        // made while the file was written.
        if (lines.size() != files().lines())
        {
            state.SkipWithError("line count");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TEXT_SIZE));
}
BENCHMARK(Reference_GetlineDroppingCr)->Unit(benchmark::kMillisecond);

static void Files_TextLinesIntoList(benchmark::State& state)
{
    const std::string path = platform::fs::toLibraryPath(files().text());
    if (!qelbench::warmHeap(state, LINES_HEAP_ROOM))
    {
        return;
    }
    for (auto _ : state)
    {
        qelListString lines;
        // Only the number of lines in the list is checked against the count from setup.
        qelFiles::getTextFileContent(path.c_str(), lines);
        if (lines.size() != files().lines())
        {
            state.SkipWithError("line count");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TEXT_SIZE));
}
BENCHMARK(Files_TextLinesIntoList)->Unit(benchmark::kMillisecond);
QEL_BENCH_TARGET("CR LF text into a list of lines, 32 MiB", "Files_TextLinesIntoList", "Reference_GetlineDroppingCr",
                 1.3);

static void Reference_RecursiveDirectoryIterator(benchmark::State& state)
{
    const std::string root = files().tree();
    for (auto _ : state)
    {
        std::vector<std::string> paths;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        {
            // symlink_status costs one status call per entry, which is why this reference is kept
            // only for scale.
            benchmark::DoNotOptimize(it->symlink_status(error));
            paths.push_back(it->path().string());
        }
        // Folders and files are both counted, 10,000 entries in all.
        if (paths.size() != FOLDERS * (FILES_PER_FOLDER + 1))
        {
            state.SkipWithError("entry count");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * FOLDERS * (FILES_PER_FOLDER + 1)));
}
BENCHMARK(Reference_RecursiveDirectoryIterator)->Unit(benchmark::kMillisecond);

// The fastest a listing gets by hand for what the library promises: readdir's entry types (d_type),
// an lstat only where the file system gives none (DT_UNKNOWN), each folder's names in byte order as
// the library lists them; full paths.
static void listByEntryType(const std::string& folder, std::vector<std::string>& paths)
{
    // A folder that cannot be opened adds nothing, and the walk goes on with its siblings.
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
    {
        return;
    }
    std::vector<std::pair<std::string, unsigned char>> entries;
    while (const struct dirent* entry = ::readdir(directory))
    {
        const char* name = entry->d_name;
        // Skips exactly "." and "..", while names such as ".x" or "..x" are kept.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
        {
            continue;
        }
        entries.emplace_back(name, entry->d_type);
    }
    ::closedir(directory);
    // The pairs sort by name first; names are unique within one folder, so the type never decides
    // the order.
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries)
    {
        std::string path = folder + "/" + entry.first;
        bool isFolder = entry.second == DT_DIR;
        // Only an unknown type costs an lstat, and since lstat does not follow links, a link to a
        // folder is listed without being entered.
        if (entry.second == DT_UNKNOWN)
        {
            struct stat status;
            isFolder = ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        }
        // Each folder's path is added before its contents, so the list is in preorder with every
        // folder sorted in itself.
        paths.push_back(path);
        if (isFolder)
        {
            // The recursion goes as deep as the tree, which here is two levels below the root.
            listByEntryType(path, paths);
        }
    }
}

static void Reference_ReaddirEntryTypes(benchmark::State& state)
{
    const std::string root = files().tree();
    for (auto _ : state)
    {
        std::vector<std::string> paths;
        listByEntryType(root, paths);
        if (paths.size() != FOLDERS * (FILES_PER_FOLDER + 1))
        {
            state.SkipWithError("entry count");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * FOLDERS * (FILES_PER_FOLDER + 1)));
}
BENCHMARK(Reference_ReaddirEntryTypes)->Unit(benchmark::kMillisecond);

static void Files_RecursiveListing(benchmark::State& state)
{
    const std::string root = platform::fs::toLibraryPath(files().tree());
    for (auto _ : state)
    {
        qelListString paths;
        qelFileCriteriaDefault criteria;
        // Checked only by its count, the same 10,000 full paths the two references produce.
        qelFiles::getFiles(root.c_str(), paths, true, true, &criteria);
        if (paths.size() != FOLDERS * (FILES_PER_FOLDER + 1))
        {
            state.SkipWithError("entry count");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * FOLDERS * (FILES_PER_FOLDER + 1)));
}
BENCHMARK(Files_RecursiveListing)->Unit(benchmark::kMillisecond);
// Full paths on both sides, each folder sorted as the library promises; the reference asks nothing
// beyond readdir's entry types. The directory iterator with one lstat per entry is kept for scale.
QEL_BENCH_TARGET("recursive listing, 10,000 entries, vs sorted readdir with its entry types", "Files_RecursiveListing",
                 "Reference_ReaddirEntryTypes", 1.5);

static void Reference_FilesystemCopyFile(benchmark::State& state)
{
    const std::string source = files().copySource();
    const std::string target = files().copyTarget();
    for (auto _ : state)
    {
        std::error_code error;
        // overwrite_existing matters from the second iteration on, when the target from the
        // previous copy already exists and is replaced.
        bool copied =
            std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error);
        // Both copies are checked by the target's size on disk as well as by their own result.
        if (!copied || std::filesystem::file_size(target, error) != COPY_SIZE)
        {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * COPY_SIZE));
}
BENCHMARK(Reference_FilesystemCopyFile)->Unit(benchmark::kMillisecond);

static void Files_CopyFile(benchmark::State& state)
{
    const std::string source = platform::fs::toLibraryPath(files().copySource());
    const std::string target = platform::fs::toLibraryPath(files().copyTarget());
    for (auto _ : state)
    {
        std::error_code error;
        bool copied = qelFiles::copyFile(source.c_str(), target.c_str());
        // The size is read through the native path from files(), not through the library-form
        // string passed to copyFile.
        if (!copied || std::filesystem::file_size(files().copyTarget(), error) != COPY_SIZE)
        {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * COPY_SIZE));
}
BENCHMARK(Files_CopyFile)->Unit(benchmark::kMillisecond);
// The target exists and is replaced on both sides.
QEL_BENCH_TARGET("copyFile, 256 MiB cached", "Files_CopyFile", "Reference_FilesystemCopyFile", 1.3);
