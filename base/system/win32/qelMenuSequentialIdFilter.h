#pragma once
// Keeps the menu items (qelMenu or a class derived from it, by run-time type) whose sequential id
// equals a given id; every other node is refused. For qelNode::findNodes.

#include "qelNodeFilter.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelMenuSequentialIdFilter : public virtual qelNodeFilter
{
public:
    explicit qelMenuSequentialIdFilter(sint32 id);
    qelMenuSequentialIdFilter(const qelMenuSequentialIdFilter& other);
    qelMenuSequentialIdFilter& operator=(const qelMenuSequentialIdFilter& other);
    virtual ~qelMenuSequentialIdFilter();

    // False for null and for nodes that are not menu items.
    bool matches(const qelNode* node) const override;

private:
    sint32 mId;
};
} // namespace QELLIB
