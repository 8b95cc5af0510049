#pragma once
// The ready-made separator line: a qelMenu with an empty caption and the separator flag, which
// accepts no children (maximum 0), so it always stays a leaf.

#include "qelMenu.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelMenuSeparator : public qelMenu
{
public:
    // Attaches to the parent as qelMenu does; null makes a root.
    explicit qelMenuSeparator(qelMenu* parent);
    qelMenuSeparator(const qelMenuSeparator&) = delete;
    qelMenuSeparator& operator=(const qelMenuSeparator&) = delete;
    ~qelMenuSeparator() override;
};
} // namespace QELLIB
