#pragma once
// Decides which nodes a search (qelNode::findNodes) keeps.

#include "qelTypes.h"

namespace QELLIB
{
class qelNode;

// No virtual destructor: filters are destroyed through their own class, never through this
// interface, so the destructor is protected to make a delete through it fail to compile.
// Implementers derive from it virtually.
class QEL_API qelNodeFilter
{
public:
    // Whether the search keeps node; asked once for each node the search reaches.
    virtual bool matches(const qelNode* node) const = 0;

protected:
    qelNodeFilter();
    qelNodeFilter(const qelNodeFilter& other);
    qelNodeFilter& operator=(const qelNodeFilter& other);
    ~qelNodeFilter();
};
} // namespace QELLIB
