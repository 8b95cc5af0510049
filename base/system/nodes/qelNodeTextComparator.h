#pragma once
// Orders text nodes (qelTextNode or a class derived from it, by run-time type) before all other
// nodes, and text nodes by their texts, byte-wise as qelString's < does. Two nodes that are not
// text nodes compare equal.

#include "qelNodeComparator.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelNodeTextComparator : public virtual qelNodeComparator
{
public:
    qelNodeTextComparator();
    qelNodeTextComparator(const qelNodeTextComparator& other);
    qelNodeTextComparator& operator=(const qelNodeTextComparator& other);
    virtual ~qelNodeTextComparator();

    // Null counts as a node that is not a text node.
    int compare(const qelNode* a, const qelNode* b) const override;
};
} // namespace QELLIB
