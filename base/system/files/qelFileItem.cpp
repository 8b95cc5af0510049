/*
 * Stores the one path as a qelString member that copying, assignment and setPath replace whole;
 * exists is left to the derived kinds.
 */
#include "qelFileItem.h"

namespace QELLIB
{
qelFileItem::qelFileItem()
{
}

qelFileItem::qelFileItem(const char* path) : mPath(path)
{
}

qelFileItem::qelFileItem(const qelFileItem& other) : mPath(other.mPath)
{
}

qelFileItem::~qelFileItem()
{
}

qelFileItem& qelFileItem::operator=(const qelFileItem& other)
{
    mPath = other.mPath;
    return *this;
}

void qelFileItem::setPath(const char* path)
{
    mPath = path;
}

const char* qelFileItem::getPath() const
{
    return mPath.c_str();
}
} // namespace QELLIB
