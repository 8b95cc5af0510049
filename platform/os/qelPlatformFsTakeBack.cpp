#include "qelPlatformFsTakeBack.h"

#include "internal/qelPlatformFolderWalk.h"

#include <utility>

namespace QELLIB
{
namespace platform
{
namespace fs
{
void TakeBack::add(const std::string& relative)
{
    mMade.push_back(relative);
}

void TakeBack::undo(TreeFolders& folders) const
{
    undoAt(folders.rootFolder());
}

void TakeBack::undoAt(int root) const
{
    if (root < 0)
    {
        return;
    }
    for (auto made = mMade.rbegin(); made != mMade.rend(); ++made)
    {
        // Each folder on the way is opened by name, never through a link swapped in since.
        internal::Descriptor folder;
        int at = root;
        bool reached = true;
        size_t start = 0;
        for (size_t end = made->find('\\'); end != std::string::npos && reached; end = made->find('\\', start))
        {
            internal::Descriptor next;
            reached = internal::openFolderPathEntry(at, made->substr(start, end - start), next) == 0;
            folder = std::move(next);
            at = folder.get();
            start = end + 1;
        }
        if (reached)
        {
            internal::removeEntry(at, made->substr(start), true);
        }
    }
}
} // namespace fs
} // namespace platform
} // namespace QELLIB
