#include "qelNodeTextComparator.h"

#include "qelTextNode.h"

#include <cstring>

namespace QELLIB
{
qelNodeTextComparator::qelNodeTextComparator() : qelNodeComparator()
{
}

qelNodeTextComparator::qelNodeTextComparator(const qelNodeTextComparator& other) : qelNodeComparator(other)
{
}

qelNodeTextComparator& qelNodeTextComparator::operator=(const qelNodeTextComparator&)
{
    return *this;
}

qelNodeTextComparator::~qelNodeTextComparator()
{
}

int qelNodeTextComparator::compare(const qelNode* a, const qelNode* b) const
{
    const qelTextNode* textA = dynamic_cast<const qelTextNode*>(a);
    const qelTextNode* textB = dynamic_cast<const qelTextNode*>(b);
    if (textA == nullptr || textB == nullptr)
    {
        return textA != nullptr ? -1 : (textB != nullptr ? 1 : 0);
    }
    // The texts hold no NUL byte (they are set from C texts), so strcmp orders them as
    // qelString's < does: byte-wise, unsigned.
    const int order = std::strcmp(textA->getText(), textB->getText());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
} // namespace QELLIB
