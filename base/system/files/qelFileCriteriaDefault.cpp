/*
 * A stateless filter whose accept decides on the attributes alone and never looks at the path.
 */
#include "qelFileCriteriaDefault.h"

namespace QELLIB
{
qelFileCriteriaDefault::qelFileCriteriaDefault()
{
}

qelFileCriteriaDefault::qelFileCriteriaDefault(const qelFileCriteriaDefault& other) : qelFileCriteria(other)
{
}

qelFileCriteriaDefault& qelFileCriteriaDefault::operator=(const qelFileCriteriaDefault&)
{
    return *this;
}

qelFileCriteriaDefault::~qelFileCriteriaDefault()
{
}

bool qelFileCriteriaDefault::accept(const char*, qelFileAttributes attributes)
{
    // A File flag accepts on its own, before any folder flag is looked at.
    if (attributes.isFlagsEnabled(qelFileAttributes::File))
    {
        return true;
    }
    // A folder passes only without the CurrentFolder and ParentFolder flags; an entry with neither
    // File nor Folder is refused.
    return attributes.isFlagsEnabled(qelFileAttributes::Folder) &&
           !attributes.isFlagsEnabled(qelFileAttributes::CurrentFolder) &&
           !attributes.isFlagsEnabled(qelFileAttributes::ParentFolder);
}
} // namespace QELLIB
