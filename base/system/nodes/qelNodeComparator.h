#pragma once
// Orders nodes for a sort (qelNode::sort).

#include "qelTypes.h"

namespace QELLIB
{
class qelNode;

// No virtual destructor: comparators are destroyed through their own class, never through this
// interface, so the destructor is protected to make a delete through it fail to compile.
// Implementers derive from it virtually.
class QEL_API qelNodeComparator
{
public:
    // -1 when a goes before b, 0 when they are equal, 1 otherwise.
    virtual int compare(const qelNode* a, const qelNode* b) const = 0;

protected:
    qelNodeComparator();
    qelNodeComparator(const qelNodeComparator& other);
    qelNodeComparator& operator=(const qelNodeComparator& other);
    ~qelNodeComparator();
};
} // namespace QELLIB
