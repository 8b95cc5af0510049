#pragma once
// A listing filter that accepts every entry.

#include "qelFileCriteria.h"

namespace QELLIB
{
class QEL_API qelFileCriteriaAll : public qelFileCriteria
{
public:
    qelFileCriteriaAll();
    qelFileCriteriaAll(const qelFileCriteriaAll& other);
    qelFileCriteriaAll& operator=(const qelFileCriteriaAll& other);
    ~qelFileCriteriaAll() override;

    bool accept(const char* path, qelFileAttributes attributes) override;
};
} // namespace QELLIB
