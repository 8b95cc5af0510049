#pragma once
// Keeps the menu items (qelMenu or a class derived from it, by run-time type) whose unique id
// equals a given id; every other node is refused. For qelNode::findNodes.

#include "qelNodeFilter.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelMenuUniqueIdFilter : public virtual qelNodeFilter
{
public:
    explicit qelMenuUniqueIdFilter(sint32 id);
    qelMenuUniqueIdFilter(const qelMenuUniqueIdFilter& other);
    qelMenuUniqueIdFilter& operator=(const qelMenuUniqueIdFilter& other);
    virtual ~qelMenuUniqueIdFilter();

    // False for null and for nodes that are not menu items.
    bool matches(const qelNode* node) const override;

private:
    sint32 mId;
};
} // namespace QELLIB
