// qelFiles' folder-tree operations against standard references on the same trees: the recursive
// listing (full paths) against a tree iterator that takes each entry's kind from the listing alone,
// with the same plus one lstat per entry shown beside them for scale; copyFolder against cp -r as a
// child process, waited, on 10 folders x 100 files of 1-4 KiB (the removal of each copy outside the
// timing). The trees are made once per size in a fresh folder under /tmp and removed at exit.

#include "qelFileCriteriaDefault.h"
#include "qelFiles.h"
#include "qelPlatformFs.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Declared so posix_spawn can hand this process's environment to cp.
extern char** environ;

using namespace QELLIB;

namespace
{
constexpr int ENTRIES_PER_FOLDER = 100;
// Every 25th entry of a folder above the deepest level is a folder: trees nest 3 deep.
constexpr int SUBFOLDER_EVERY = 25;
// At depths 1 and 2, entries 0, 25, 50 and 75 of a folder become subfolders; depth 3 holds only
// files.
constexpr int DEEPEST = 3;
constexpr int COPY_FOLDERS = 10;
constexpr int COPY_FILES_PER_FOLDER = 100;
// 10 × (100 + 1) = 1,010 entries, made of 10 folders and their 1,000 files.
constexpr int COPY_ENTRIES = COPY_FOLDERS * (COPY_FILES_PER_FOLDER + 1);

class BenchTrees
{
public:
    BenchTrees()
    {
        std::string pattern = "/tmp/qelFolderTreeBench.XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
        {
            std::perror("mkdtemp");
            std::abort();
        }
        mRoot = pattern;

        std::filesystem::create_directory(copySource());
        char name[32];
        for (int folder = 0; folder < COPY_FOLDERS; ++folder)
        {
            std::snprintf(name, sizeof(name), "/d%02d", folder);
            const std::string folderPath = copySource() + name;
            std::filesystem::create_directory(folderPath);
            for (int file = 0; file < COPY_FILES_PER_FOLDER; ++file)
            {
                std::snprintf(name, sizeof(name), "/file%03d.dat", file);
                // The size is 1024 + (n × 997) % 3073 with n = folder × 100 + file, so sizes run
                // from 1,024 to 4,096 bytes; for example n = 1 gives 2,021.
                write(folderPath + name, 1024 + (folder * COPY_FILES_PER_FOLDER + file) * 997 % 3073);
            }
        }
        ::sync();
    }

    ~BenchTrees()
    {
        std::error_code error;
        std::filesystem::remove_all(mRoot, error);
    }

    // The tree of exactly `entries` files and folders, made on first use.
    const std::string& tree(size_t entries)
    {
        // Trees are cached by entry count, so each size is built only once, on its first request.
        auto found = mTrees.find(entries);
        if (found != mTrees.end())
        {
            return found->second;
        }
        const std::string root = mRoot + "/tree" + std::to_string(entries);
        std::filesystem::create_directory(root);
        size_t remaining = entries;
        char name[32];
        // Each top folder "/p000", "/p001" and so on counts as one entry before fill uses the
        // rest, and the loop stops the moment remaining reaches 0, so the tree holds exactly
        // entries items, which may cut a folder short.
        for (int top = 0; remaining > 0; ++top)
        {
            --remaining;
            std::snprintf(name, sizeof(name), "/p%03d", top);
            std::filesystem::create_directory(root + name);
            fill(root + name, 1, remaining);
        }
        // Written back now, so no timed walk meets the writeback of the tree just made.
        ::sync();
        // emplace returns the new node, and std::map nodes do not move, so the returned reference
        // stays valid while later sizes are added.
        return mTrees.emplace(entries, root).first->second;
    }

    std::string copySource() const { return mRoot + "/copysrc"; }
    std::string copyTarget() const { return mRoot + "/copydst"; }

private:
    void fill(const std::string& folder, int depth, size_t& remaining)
    {
        char name[32];
        // remaining is shared through the whole recursion, so a subfolder's contents count against
        // the same total and can end the parent's loop early.
        for (int i = 0; i < ENTRIES_PER_FOLDER && remaining > 0; ++i)
        {
            --remaining;
            if (depth < DEEPEST && i % SUBFOLDER_EVERY == 0)
            {
                std::snprintf(name, sizeof(name), "/sub%02d", i);
                std::filesystem::create_directory(folder + name);
                fill(folder + name, depth + 1, remaining);
            }
            else
            {
                std::snprintf(name, sizeof(name), "/item%02d.txt", i);
                // Sizes run from 16 to 2,015 bytes; mFiles keeps counting across every tree built,
                // so one size's files do not reuse another's sizes.
                write(folder + name, 16 + (mFiles++ * 131) % 2000);
            }
        }
    }

    static void write(const std::string& path, size_t size)
    {
        // The one 4,096-byte buffer covers every write here: copy files reach at most 4,096 bytes
        // and tree files at most 2,015.
        static const std::string bytes(4096, 'q');
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A failed open or a short write aborts the run, so no benchmark ever walks a partial
        // tree.
        if (fd < 0 || ::write(fd, bytes.data(), size) != static_cast<ssize_t>(size))
        {
            std::perror(path.c_str());
            std::abort();
        }
        ::close(fd);
    }

    std::string mRoot;
    std::map<size_t, std::string> mTrees;
    size_t mFiles = 0;
};

BenchTrees& trees()
{
    static BenchTrees instance;
    return instance;
}

template <bool WITH_LSTAT>
void iterateTree(benchmark::State& state)
{
    const size_t entries = static_cast<size_t>(state.range(0));
    // The tree is built, or found in the cache, before the loop, so its creation is never timed.
    const std::string root = trees().tree(entries);
    for (auto _ : state)
    {
        std::vector<std::string> paths;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        {
            // Without a symlink in the tree both kinds come from the listing, with no stat.
            benchmark::DoNotOptimize(it->is_directory(error));
            benchmark::DoNotOptimize(it->is_symlink(error));
            if (WITH_LSTAT)
            {
                // The template flag is fixed at compile time, so only the Lstat variant pays for
                // one symlink_status per entry.
                benchmark::DoNotOptimize(it->symlink_status(error));
            }
            paths.push_back(it->path().string());
        }
        // Every file and folder must be found, exactly the number the tree was built with.
        if (paths.size() != entries)
        {
            state.SkipWithError("entry count");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entries));
}

// Leaves the target as an existing empty folder, so cp -r and copyFolder both place the copy at
// copydst/copysrc.
void resetCopyTarget()
{
    std::error_code error;
    std::filesystem::remove_all(trees().copyTarget(), error);
    std::filesystem::create_directory(trees().copyTarget());
}

// Checked after the timed loop: every file of the source arrived.
bool copyArrived()
{
    std::error_code error;
    int count = 0;
    // The copy lands under the source folder's own name because the target folder already exists.
    const std::string copied = trees().copyTarget() + "/copysrc";
    for (auto it = std::filesystem::recursive_directory_iterator(copied, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    {
        ++count;
    }
    return count == COPY_ENTRIES;
}
} // namespace

static void Reference_TreeIteratorKinds(benchmark::State& state)
{
    iterateTree<false>(state);
}
// Each Arg becomes state.range(0), the tree size, so each size is a separate run over its own
// tree.
BENCHMARK(Reference_TreeIteratorKinds)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void Reference_TreeIteratorLstat(benchmark::State& state)
{
    iterateTree<true>(state);
}
BENCHMARK(Reference_TreeIteratorLstat)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void FolderTree_GetFilesRecursive(benchmark::State& state)
{
    const size_t entries = static_cast<size_t>(state.range(0));
    const std::string root = platform::fs::toLibraryPath(trees().tree(entries));
    for (auto _ : state)
    {
        qelListString paths;
        qelFileCriteriaDefault criteria;
        qelFiles::getFiles(root.c_str(), paths, true, true, &criteria);
        if (paths.size() != entries)
        {
            state.SkipWithError("entry count");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entries));
}
BENCHMARK(FolderTree_GetFilesRecursive)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void Reference_CpRecursive(benchmark::State& state)
{
    const std::string source = trees().copySource();
    const std::string target = trees().copyTarget();
    // argv is built once before the loop; the casts are needed because posix_spawn takes non-const
    // strings, and source and target outlive every spawn.
    char* argv[] = {const_cast<char*>("cp"), const_cast<char*>("-r"), const_cast<char*>(source.c_str()),
                    const_cast<char*>(target.c_str()), nullptr};
    for (auto _ : state)
    {
        // Clearing the previous copy happens with timing paused, so only the spawn and the copy
        // are measured.
        state.PauseTiming();
        resetCopyTarget();
        state.ResumeTiming();
        pid_t child = 0;
        int status = 0;
        // cp is spawned by its full path with no PATH search; waitpid keeps the child's whole run
        // inside the measured wall time, and any exit other than a normal status 0 ends the run.
        if (posix_spawn(&child, "/bin/cp", nullptr, nullptr, argv, environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("cp failed");
            break;
        }
    }
    // The check runs once after the loop, on the copy left by the last iteration.
    if (!copyArrived())
    {
        state.SkipWithError("copy incomplete");
    }
    // Clearing the copy after the check leaves the empty target in place for whichever benchmark
    // runs next.
    resetCopyTarget();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * COPY_ENTRIES));
}
// Wall time on both sides: cp's work is done in the child, which this process's CPU time misses.
BENCHMARK(Reference_CpRecursive)->UseRealTime()->Unit(benchmark::kMillisecond);

static void FolderTree_CopyFolder(benchmark::State& state)
{
    const std::string source = platform::fs::toLibraryPath(trees().copySource());
    const std::string target = platform::fs::toLibraryPath(trees().copyTarget());
    for (auto _ : state)
    {
        state.PauseTiming();
        resetCopyTarget();
        state.ResumeTiming();
        // copyFolder receives the same empty target as cp and is checked afterwards by the same
        // count.
        if (!qelFiles::copyFolder(source.c_str(), target.c_str()))
        {
            state.SkipWithError("copyFolder failed");
            break;
        }
    }
    if (!copyArrived())
    {
        state.SkipWithError("copy incomplete");
    }
    resetCopyTarget();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * COPY_ENTRIES));
}
BENCHMARK(FolderTree_CopyFolder)->UseRealTime()->Unit(benchmark::kMillisecond);

QEL_BENCH_TARGET("recursive getFiles, 1,000 entries", "FolderTree_GetFilesRecursive/1000",
                 "Reference_TreeIteratorKinds/1000", 1.5);
QEL_BENCH_TARGET("recursive getFiles, 10,000 entries", "FolderTree_GetFilesRecursive/10000",
                 "Reference_TreeIteratorKinds/10000", 1.5);
QEL_BENCH_TARGET("recursive getFiles, 100,000 entries", "FolderTree_GetFilesRecursive/100000",
                 "Reference_TreeIteratorKinds/100000", 1.5);
// UseRealTime adds the "/real_time" suffix to these two benchmarks' names, so the pair is named
// with it here.
QEL_BENCH_TARGET("copyFolder, 1,000 small files", "FolderTree_CopyFolder/real_time", "Reference_CpRecursive/real_time",
                 1.2);
