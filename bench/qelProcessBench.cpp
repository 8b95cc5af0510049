// The process library against direct POSIX references measured in the same run: a hidden job of
// /bin/true run to its end against posix_spawnp and waitpid, and the process listing against a
// /proc walk that reads the same files (status, the exe link, maps) of every process.

#include "qelListProcess.h"
#include "qelProcessHandler.h"
#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// posix_spawnp is handed environ, so the spawned child gets this process's environment.
extern char** environ;

using namespace QELLIB;

// UseRealTime appends "/real_time" to the reported names, and these strings must match them.
QEL_BENCH_TARGET("run /bin/true hidden to its end", "BM_qelProcess_RunCommandLine/real_time",
                 "BM_Ref_PosixSpawnWait/real_time", 1.1);
QEL_BENCH_TARGET("list every process with its record", "BM_qelProcess_GetProcesses/real_time",
                 "BM_Ref_ProcWalk/real_time", 1.5);

namespace
{
void BM_qelProcess_RunCommandLine(benchmark::State& state)
{
    for (auto _ : state)
    {
        bool done = process::qelProcessHandler::runCommandLineProcess("/bin/true", nullptr, nullptr, false);
        benchmark::DoNotOptimize(done);
        if (!done)
        {
            state.SkipWithError("runCommandLineProcess failed");
            break;
        }
    }
}
BENCHMARK(BM_qelProcess_RunCommandLine)->UseRealTime();

void BM_Ref_PosixSpawnWait(benchmark::State& state)
{
    // The argv of posix_spawnp takes non-const char pointers, so the program name is copied into a
    // writable array.
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    for (auto _ : state)
    {
        // The file actions are rebuilt each iteration and count in the time. They open /dev/null
        // onto descriptors 0, 1 and 2, so the child reads and prints nothing.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        // posix_spawnp reports failure through its return value, not errno. waitpid reaps every
        // child, so no zombie builds up over the iterations.
        int failed = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (failed != 0 || waitpid(pid, &status, 0) != pid)
        {
            state.SkipWithError("posix_spawnp failed");
            break;
        }
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_Ref_PosixSpawnWait)->UseRealTime();

void BM_qelProcess_GetProcesses(benchmark::State& state)
{
    // The list is reused across iterations. The counter shows its size after the last listing.
    process::qelListProcess list;
    for (auto _ : state)
    {
        process::qelProcessHandler::getProcesses(list);
        benchmark::DoNotOptimize(list.size());
    }
    state.counters["processes"] = list.size();
}
BENCHMARK(BM_qelProcess_GetProcesses)->UseRealTime();

// Reads until read returns 0 or an error. An error midway still returns true with the text read so
// far; only a failed open returns false.
bool readWhole(const std::string& path, std::string& text)
{
    text.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    char buffer[16384];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0)
    {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

void BM_Ref_ProcWalk(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (auto _ : state)
    {
        // Cleared each iteration so texts holds a single walk, and the final counter counts one
        // listing.
        texts.clear();
        DIR* dir = opendir("/proc");
        if (dir == nullptr)
        {
            state.SkipWithError("opendir /proc failed");
            break;
        }
        std::string text;
        while (dirent* entry = readdir(dir))
        {
            // Only entries whose names start with 1 to 9 are process directories. Names such as
            // self or meminfo are skipped.
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            {
                continue;
            }
            const std::string base = std::string("/proc/") + entry->d_name;
            if (readWhole(base + "/status", text))
            {
                texts.push_back(text);
            }
            char link[PATH_MAX];
            // readlink does not null-terminate, so the string is built from the returned length. A
            // process whose link cannot be read is skipped for this text only.
            ssize_t n = readlink((base + "/exe").c_str(), link, sizeof(link));
            if (n > 0)
            {
                texts.emplace_back(link, static_cast<size_t>(n));
            }
            if (readWhole(base + "/maps", text))
            {
                texts.push_back(text);
            }
        }
        closedir(dir);
        benchmark::DoNotOptimize(texts.data());
    }
    // The counter is the number of texts from the last walk, up to three per process.
    state.counters["texts"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_Ref_ProcWalk)->UseRealTime();
} // namespace
