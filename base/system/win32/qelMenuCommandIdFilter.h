#pragma once
// Keeps the menu items (qelMenu or a class derived from it, by run-time type) whose command id
// equals a given id; every other node is refused. For qelNode::findNodes.

#include "qelNodeFilter.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelMenuCommandIdFilter : public virtual qelNodeFilter
{
public:
    explicit qelMenuCommandIdFilter(sint32 id);
    qelMenuCommandIdFilter(const qelMenuCommandIdFilter& other);
    qelMenuCommandIdFilter& operator=(const qelMenuCommandIdFilter& other);
    virtual ~qelMenuCommandIdFilter();

    // False for null and for nodes that are not menu items.
    bool matches(const qelNode* node) const override;

private:
    sint32 mId;
};
} // namespace QELLIB
