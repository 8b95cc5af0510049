#pragma once
// The listing filter of the recursive operations: files, and folders other than "." and "..".

#include "qelFileCriteria.h"

namespace QELLIB
{
class QEL_API qelFileCriteriaDefault : public qelFileCriteria
{
public:
    qelFileCriteriaDefault();
    qelFileCriteriaDefault(const qelFileCriteriaDefault& other);
    qelFileCriteriaDefault& operator=(const qelFileCriteriaDefault& other);
    ~qelFileCriteriaDefault() override;

    bool accept(const char* path, qelFileAttributes attributes) override;
};
} // namespace QELLIB
