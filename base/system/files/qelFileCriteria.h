#pragma once
// The filter of a folder listing: accept gets the entry's full path (folder and name joined by
// qelFiles::concat) and its attributes.

#include "qelFileAttributes.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelFileCriteria
{
public:
    qelFileCriteria();
    qelFileCriteria(const qelFileCriteria& other);
    qelFileCriteria& operator=(const qelFileCriteria& other);
    virtual ~qelFileCriteria();

    virtual bool accept(const char* path, qelFileAttributes attributes) = 0;
};
} // namespace QELLIB
