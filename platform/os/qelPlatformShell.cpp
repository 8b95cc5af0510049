/*
 * Carries out shell file operations (delete, copy, move, rename) on lists of paths. fileOperation
 * clears the abort flag and hands the request to run. run parses the from and to lists, checks
 * their counts against the function and expands every source. It then either checks where the
 * trash is for an undoable delete or plans the transfers. A delete, or any transfer onto an
 * existing target, goes to the confirmation hook unless FOF_NOCONFIRMATION is set, and only after
 * that do runDeletes or runTransfers change anything.
 */
#include "qelPlatformShell.h"

#include "qelPlatform.h"
#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformShellSteps.h"
#include "internal/qelPlatformWildcards.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace QELLIB
{
namespace platform
{
namespace shell
{
namespace
{
// The process's single confirmation hook and the mutex that guards it; confirm reads it and
// setConfirmationHook replaces it.
struct HookState
{
    std::mutex lock;
    ConfirmationHook hook;
};

// Never destroyed: a request may still run while static objects are being destroyed.
HookState& hookState()
{
    static HookState* instance = new HookState;
    return *instance;
}

// With no hook installed the answer is false, so any operation that needs asking is cancelled.
bool confirm(const FileOperation& operation)
{
    ConfirmationHook hook;
    {
        std::lock_guard<std::mutex> guard(hookState().lock);
        hook = hookState().hook;
    }
    // Called without the lock, so a hook may install another hook.
    return hook && hook(operation);
}

// Copy and move take one target, or one target per source with FOF_MULTIDESTFILES; for example,
// three sources with that flag need exactly three targets. Rename takes literal names only, either
// one pair or one target per source. Delete ignores targets.
int checkShape(const FileOperation& operation, const std::vector<std::string>& sources,
               const std::vector<std::string>& targets)
{
    if (sources.empty())
    {
        return EINVAL;
    }
    bool multiple = (operation.flags & FOF_MULTIDESTFILES) != 0;
    switch (operation.function)
    {
    case FO_DELETE:
        return 0;
    case FO_COPY:
    case FO_MOVE:
        return targets.size() == (multiple ? sources.size() : 1) ? 0 : EINVAL;
    case FO_RENAME:
        for (const std::string& source : sources)
        {
            if (internal::hasWildcard(source))
            {
                return EINVAL;
            }
        }
        if (multiple)
        {
            return targets.size() == sources.size() ? 0 : EINVAL;
        }
        return sources.size() == 1 && targets.size() == 1 ? 0 : EINVAL;
    default:
        return EINVAL;
    }
}

int run(FileOperation& operation)
{
    std::vector<std::string> sources = parseList(operation.from);
    std::vector<std::string> targets = parseList(operation.to);
    int error = checkShape(operation, sources, targets);
    if (error != 0)
    {
        return error;
    }
    // Every source is looked at before anything changes.
    std::vector<SourceGroup> groups(sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
    {
        error = expandSource(sources[i], groups[i]);
        if (error != 0)
        {
            return error;
        }
    }
    std::vector<Transfer> plan;
    std::string trash;
    // A delete always asks; a transfer asks only when planTransfers marks an existing target.
    bool asks = operation.function == FO_DELETE;
    if (operation.function == FO_DELETE)
    {
        if ((operation.flags & FOF_ALLOWUNDO) != 0)
        {
            dev_t device = 0;
            error = trashFolder(trash);
            if (error == 0)
            {
                error = trashDevice(trash, device);
            }
            for (size_t i = 0; error == 0 && i < groups.size(); ++i)
            {
                for (const Source& item : groups[i].items)
                {
                    // Every item must be on the trash's device, so a single item elsewhere fails
                    // the whole request before anything is removed.
                    if (item.info.st_dev != device)
                    {
                        error = EXDEV; // never a permanent delete in place of the trash
                        break;
                    }
                }
            }
        }
    }
    else
    {
        error = planTransfers(operation, groups, targets, plan);
        for (const Transfer& transfer : plan)
        {
            asks = asks || transfer.targetExists;
        }
    }
    if (error != 0)
    {
        return error;
    }
    // A refusal sets anyOperationsAborted and returns ECANCELED with nothing changed.
    if (asks && (operation.flags & FOF_NOCONFIRMATION) == 0 && !confirm(operation))
    {
        operation.anyOperationsAborted = true;
        return ECANCELED;
    }
    return operation.function == FO_DELETE ? runDeletes(operation, groups, trash) : runTransfers(operation, plan);
}
} // namespace

int fileOperation(FileOperation& operation)
{
    // Cleared first, so the flag reflects only this request.
    operation.anyOperationsAborted = false;
    const int error = run(operation);
    // The same error is recorded as the last error and also returned.
    internal::succeedOrSetLastError(error);
    return error;
}

uint32 urlDownloadToFile(const char* /*url*/, const char* /*file*/)
{
    return E_FAIL_RESULT;
}

ConfirmationHook setConfirmationHook(ConfirmationHook hook)
{
    std::lock_guard<std::mutex> guard(hookState().lock);
    // The previous hook goes back to the caller so it can be reinstalled later.
    ConfirmationHook previous = std::move(hookState().hook);
    hookState().hook = std::move(hook);
    return previous;
}
} // namespace shell
} // namespace platform
} // namespace QELLIB
