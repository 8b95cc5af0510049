// Starting processes without a shell: command lines, and the shell's open verb.
#include "qelPlatformProcess.h"

#include "internal/qelAscii.h"
#include "internal/qelPlatformChildRegistry.h"
#include "internal/qelPlatformEnvLock.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformFileHandles.h"
#include "internal/qelPlatformPaths.h"
#include "internal/qelPlatformRetry.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace QELLIB
{
namespace platform
{
namespace process
{
namespace
{
// What one spawn needs, all in native form.
struct SpawnRequest
{
    std::string program; // a native absolute path, or a bare name looked up on PATH
    bool searchPath = false;
    std::vector<std::string> arguments; // argv, the first entry included
    const char* folder = nullptr;       // native; null: the caller's
    StandardStreams streams = StandardStreams::Inherit;
    int output = -1; // takes stdout and stderr when not -1
};

// The caller's current folder: 0 or errno.
int currentFolder(std::string& folder)
{
    std::vector<char> buffer(4096);
    for (;;)
    {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
        {
            folder.assign(buffer.data());
            return 0;
        }
        if (errno != ERANGE || buffer.size() >= (1u << 20))
        {
            return errno;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A library path made native and absolute against the caller's folder (the child changes folder
// before it runs the program).
int absoluteNativePath(const char* libraryPath, std::string& nativePath)
{
    int error = internal::translatePath(libraryPath, nativePath);
    if (error != 0)
    {
        return error;
    }
    if (nativePath.empty())
    {
        return ENOENT;
    }
    if (nativePath[0] != '/')
    {
        std::string folder;
        error = currentFolder(folder);
        if (error != 0)
        {
            return error;
        }
        nativePath = folder + (folder.size() > 1 ? "/" : "") + nativePath;
    }
    return 0;
}

bool isProgramPath(const std::string& program)
{
    return program.find('/') != std::string::npos || program.find('\\') != std::string::npos;
}

// The program of a command line: a path (translated, absolute) or a bare name for PATH.
int resolveProgram(const std::string& program, SpawnRequest& request)
{
    if (program.empty())
    {
        return EINVAL;
    }
    request.searchPath = !isProgramPath(program);
    if (request.searchPath)
    {
        request.program = program;
        return 0;
    }
    return absoluteNativePath(program.c_str(), request.program);
}

// Spawns the request and registers the child: 0 with id set, or the spawn's error.
int spawnChild(const SpawnRequest& request, uint32& id)
{
    posix_spawn_file_actions_t actions;
    int error = posix_spawn_file_actions_init(&actions);
    if (error != 0)
    {
        return error;
    }
    posix_spawnattr_t attributes;
    error = posix_spawnattr_init(&attributes);
    if (error != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return error;
    }
    // A new program starts with no signal blocked and every disposition at its default: what the
    // calling thread blocks or the program ignores (SIGPIPE for sockets) is not the child's business.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    if (request.folder != nullptr)
    {
        error = posix_spawn_file_actions_addchdir_np(&actions, request.folder);
    }
    // The output file first: should it sit on descriptor 0, opening /dev/null there comes after.
    if (error == 0 && request.output >= 0)
    {
        error = posix_spawn_file_actions_adddup2(&actions, request.output, 1);
        if (error == 0)
        {
            error = posix_spawn_file_actions_adddup2(&actions, request.output, 2);
        }
    }
    const bool nullInput = request.output >= 0 || request.streams != StandardStreams::Inherit;
    const bool nullOutput = request.output < 0 && request.streams == StandardStreams::Hidden;
    if (error == 0 && nullInput)
    {
        error = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (error == 0 && nullOutput)
    {
        error = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (error == 0)
        {
            error = posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        }
    }
    if (error == 0)
    {
        error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    if (error == 0)
    {
        std::vector<char*> argv;
        argv.reserve(request.arguments.size() + 1);
        for (const std::string& argument : request.arguments)
        {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        pid_t child = 0;
        {
            // posix_spawnp reads environ (PATH and the child's environment).
            std::lock_guard<std::mutex> guard(internal::environmentLock());
            error = request.searchPath
                        ? posix_spawnp(&child, request.program.c_str(), &actions, &attributes, argv.data(), environ)
                        : posix_spawn(&child, request.program.c_str(), &actions, &attributes, argv.data(), environ);
        }
        if (error == 0)
        {
            id = static_cast<uint32>(child);
            internal::registerChild(id);
        }
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// A regular file with an execute bit.
bool isExecutableFile(const std::string& nativePath)
{
    struct stat info;
    return ::stat(nativePath.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// A bare name found as an executable file in one of PATH's folders (posix_spawnp's search).
bool isExecutableOnPath(const std::string& name)
{
    std::string path;
    if (!internal::readEnvironment("PATH", path))
    {
        path = "/bin:/usr/bin"; // the C library's default
    }
    size_t begin = 0;
    for (;;)
    {
        size_t end = path.find(':', begin);
        std::string folder = path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (folder.empty())
        {
            folder = "."; // an empty entry is the current folder
        }
        if (isExecutableFile(folder + "/" + name))
        {
            return true;
        }
        if (end == std::string::npos)
        {
            return false;
        }
        begin = end + 1;
    }
}

// "scheme://..." (two letters at least, so that "C://x" stays a drive path) or "mailto:...".
bool isUrl(const char* text)
{
    size_t length = 0;
    while (ascii::isLetter(text[length]))
    {
        ++length;
    }
    if (length < 2 || text[length] != ':')
    {
        return false;
    }
    if (text[length + 1] == '/' && text[length + 2] == '/')
    {
        return true;
    }
    return length == 6 && ascii::equalsIgnoreCase(text, 6, "mailto");
}

// Hands one document, folder or URL to the desktop's opener; the child is reaped by the registry.
int openWithDesktop(const std::string& target, const char* folder)
{
    SpawnRequest request;
    request.program = "xdg-open";
    request.searchPath = true;
    request.arguments = {"xdg-open", target};
    request.folder = folder;
    request.streams = StandardStreams::InheritOutput;
    uint32 id = 0;
    return spawnChild(request, id);
}
} // namespace

uint32 startProcess(const char* commandLine, const StartOptions& options)
{
    internal::reapChildren();
    const std::vector<std::string> pieces = splitCommandLine(commandLine != nullptr ? commandLine : "");
    SpawnRequest request;
    int error = pieces.empty() ? EINVAL : resolveProgram(pieces[0], request);
    if (!internal::succeedOrSetLastError(error))
    {
        return 0;
    }
    request.arguments = pieces;
    request.streams = options.streams;
    std::string folder;
    if (options.workingFolder != nullptr)
    {
        if (!internal::succeedOrSetLastError(internal::translatePath(options.workingFolder, folder)))
        {
            return 0;
        }
        request.folder = folder.c_str();
    }
    std::shared_ptr<HandleObject> outputFile; // keeps the descriptor open until the child has it
    if (options.outputFile != NULL_HANDLE)
    {
        if (!internal::succeedOrSetLastError(
                internal::writableFileDescriptor(options.outputFile, outputFile, request.output)))
        {
            return 0;
        }
    }
    uint32 id = 0;
    if (!internal::succeedOrSetLastError(spawnChild(request, id)))
    {
        return 0;
    }
    return id;
}

uint32 shellExecute(const char* verb, const char* file, const char* parameters, const char* workingFolder)
{
    internal::reapChildren();
    if (verb != nullptr && verb[0] != '\0' && !ascii::equalsIgnoreCase(verb, std::strlen(verb), "open"))
    {
        setLastError(EINVAL);
        return 0;
    }
    if (file == nullptr || file[0] == '\0')
    {
        setLastError(file == nullptr ? EINVAL : ENOENT);
        return 0;
    }
    std::string folder;
    if (workingFolder != nullptr && !internal::succeedOrSetLastError(internal::translatePath(workingFolder, folder)))
    {
        return 0;
    }
    const char* const nativeFolder = workingFolder != nullptr ? folder.c_str() : nullptr;
    if (isUrl(file))
    {
        if (!internal::succeedOrSetLastError(openWithDesktop(file, nativeFolder)))
        {
            return 0;
        }
        setLastError(0);
        return 0;
    }

    const std::string name(file);
    SpawnRequest request;
    bool executable = false;
    std::string target; // the native absolute path of a file that is not started
    if (isProgramPath(name))
    {
        int error = absoluteNativePath(file, target);
        if (!internal::succeedOrSetLastError(error))
        {
            return 0;
        }
        executable = isExecutableFile(target);
        request.program = target;
    }
    else
    {
        executable = isExecutableOnPath(name);
        request.program = name;
        request.searchPath = true;
        if (!executable && !internal::succeedOrSetLastError(absoluteNativePath(file, target)))
        {
            return 0;
        }
    }
    if (executable)
    {
        std::vector<std::string> pieces = splitCommandLine("x " + std::string(parameters != nullptr ? parameters : ""));
        request.arguments.assign(1, name);
        request.arguments.insert(request.arguments.end(), pieces.begin() + 1, pieces.end());
        request.folder = nativeFolder;
        uint32 id = 0;
        if (!internal::succeedOrSetLastError(spawnChild(request, id)))
        {
            return 0;
        }
        return id;
    }
    struct stat info;
    if (internal::retryOnInterrupt(::stat, target.c_str(), &info) != 0)
    {
        setLastError(static_cast<uint32>(errno == ENOTDIR ? ENOENT : errno));
        return 0;
    }
    if (!internal::succeedOrSetLastError(openWithDesktop(target, nativeFolder)))
    {
        return 0;
    }
    setLastError(0); // a running program took the document: no process to give back
    return 0;
}
} // namespace process
} // namespace platform
} // namespace QELLIB
