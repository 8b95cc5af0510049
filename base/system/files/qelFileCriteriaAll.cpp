/*
 * A stateless filter: accept ignores both path and attributes and returns true, and copying or
 * assigning moves no data.
 */
#include "qelFileCriteriaAll.h"

namespace QELLIB
{
qelFileCriteriaAll::qelFileCriteriaAll()
{
}

qelFileCriteriaAll::qelFileCriteriaAll(const qelFileCriteriaAll& other) : qelFileCriteria(other)
{
}

qelFileCriteriaAll& qelFileCriteriaAll::operator=(const qelFileCriteriaAll&)
{
    return *this;
}

qelFileCriteriaAll::~qelFileCriteriaAll()
{
}

bool qelFileCriteriaAll::accept(const char*, qelFileAttributes)
{
    return true;
}
} // namespace QELLIB
