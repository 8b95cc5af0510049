#pragma once
// Orders nodes by their addresses: the same node 0, a lower address -1, a higher one 1.

#include "qelNodeComparator.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelNodeDefaultComparator : public virtual qelNodeComparator
{
public:
    qelNodeDefaultComparator();
    qelNodeDefaultComparator(const qelNodeDefaultComparator& other);
    qelNodeDefaultComparator& operator=(const qelNodeDefaultComparator& other);
    virtual ~qelNodeDefaultComparator();

    int compare(const qelNode* a, const qelNode* b) const override;
};
} // namespace QELLIB
