// The file renamer's preview against a standard-library stand-in doing the same work: list the
// folder with each entry's status into an ordered set, then match, build and test every new name.
// The files are made once in a fresh folder under /tmp and removed at exit.

#include "qelFileRenamer.h"
#include "qelListString.h"
#include "qelPlatformFs.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
// 10,000 files in all, and names() lists every one of them in the order they were made.
constexpr int FILES = 10000;
// With i % 10 == 0, the files for i = 0, 10, ..., 9990 are .dat, which makes 1,000 .dat files and
// 9,000 .txt files, so only 9,000 names change in a preview.
constexpr int OTHER_EVERY = 10; // one name in ten is not a .txt and keeps its name

// Makes the benchmark folder and its files when constructed and removes the whole folder when
// destroyed, so the files live exactly as long as the single instance returned by files().
class RenamerFiles
{
public:
    RenamerFiles()
    {
        std::string pattern = "/tmp/qelFileRenamerBench.XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so it is given the string's own writable buffer,
        // and mRoot then takes the finished name.
        if (mkdtemp(&pattern[0]) == nullptr)
        {
            std::perror("mkdtemp");
            std::abort();
        }
        mRoot = pattern;
        char name[32];
        for (int i = 0; i < FILES; ++i)
        {
            // For example, i = 3 gives "report00003.txt" and i = 20 gives "data00020.dat"; the
            // longest name, "report09999.txt", is 15 characters, well inside the 32-byte buffer.
            std::snprintf(name, sizeof(name), i % OTHER_EVERY == 0 ? "data%05d.dat" : "report%05d.txt", i);
            // The unnamed stream is closed at the end of this statement, so each one-byte file is
            // complete on disk before the next is made.
            std::ofstream(mRoot + "/" + name, std::ios::binary | std::ios::trunc).put('x');
            mNames.push_back(name);
        }
    }

    ~RenamerFiles()
    {
        std::error_code error;
        // The error_code overload is used so that removal at program exit reports failure through
        // error instead of throwing.
        std::filesystem::remove_all(mRoot, error);
    }

    const std::string& root() const { return mRoot; }
    const std::vector<std::string>& names() const { return mNames; }

private:
    std::string mRoot;
    std::vector<std::string> mNames;
};

const RenamerFiles& files()
{
    // A function-local static is built on the first call, by whichever benchmark runs first, and
    // destroyed at exit, so both benchmarks share one folder and its construction stays outside
    // their timing.
    static RenamerFiles instance;
    return instance;
}
} // namespace

static void Reference_DirectoryIteratorFnmatchPreview(benchmark::State& state)
{
    const std::string root = files().root();
    const std::vector<std::string>& names = files().names();
    for (auto _ : state)
    {
        // The set starts with "." and "..", the two names directory_iterator never yields, and
        // then takes every listed name.
        std::set<std::string> present{".", ".."};
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(root))
        {
            // symlink_status gives each entry's status without following links; DoNotOptimize
            // keeps that call from being dropped.
            benchmark::DoNotOptimize(entry.symlink_status().type());
            present.insert(entry.path().filename().string());
        }
        std::vector<std::string> preview;
        bool collision = false;
        for (const std::string& old : names)
        {
            std::string renamed = old;
            // fnmatch returns 0 on a match, so only names ending in .txt are rewritten.
            if (fnmatch("*.txt", old.c_str(), 0) == 0)
            {
                // Drops the 4-character ".txt" and appends ".bak", so "report00003.txt" becomes
                // "report00003.bak".
                renamed = old.substr(0, old.size() - 4) + ".bak";
            }
            preview.push_back(renamed);
            if (renamed != old)
            {
                // The old name leaves the set before the check, so a collision means the new name
                // is already taken by a file or by an earlier new name; none exist here, so
                // collision stays false.
                present.erase(old);
                collision = collision || present.count(renamed) != 0;
                present.insert(renamed);
            }
        }
        benchmark::DoNotOptimize(collision);
        // A wrong length or any collision ends the run with an error rather than timing a
        // different result.
        if (preview.size() != names.size() || collision)
        {
            state.SkipWithError("wrong preview");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * FILES);
}
BENCHMARK(Reference_DirectoryIteratorFnmatchPreview)->Unit(benchmark::kMillisecond);

static void FileRenamer_PreviewReplace(benchmark::State& state)
{
    qelListString names;
    for (const std::string& name : files().names())
    {
        names.add(qelString(name.c_str()));
    }
    qelFileRenamer renamer;
    // The folder is handed over in the form platform::fs::toLibraryPath gives, together with the
    // same 10,000 names the reference uses.
    renamer.setFiles(platform::fs::toLibraryPath(files().root()).c_str(), names);
    renamer.setReplaceMode("*.txt", "*.bak");
    for (auto _ : state)
    {
        qelListString preview;
        bool collision = false;
        // The result is checked with the same three tests the reference uses: preview reports
        // success, gives one name per file and finds no collision.
        const bool done = renamer.preview(preview, collision);
        benchmark::DoNotOptimize(collision);
        if (!done || preview.size() != names.size() || collision)
        {
            state.SkipWithError("wrong preview");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * FILES);
}
BENCHMARK(FileRenamer_PreviewReplace)->Unit(benchmark::kMillisecond);
QEL_BENCH_TARGET("preview *.txt to *.bak over 10,000 files", "FileRenamer_PreviewReplace",
                 "Reference_DirectoryIteratorFnmatchPreview", 1.5);
