/*
 * Implements the match as a run-time type check followed by strcmp against the stored qelString;
 * the copy constructor and assignment carry that string over, so a copy matches exactly the nodes
 * its source matches.
 */
#include "qelNodeTextFilter.h"

#include "qelTextNode.h"

#include <cstring>

namespace QELLIB
{
qelNodeTextFilter::qelNodeTextFilter(const char* text) : qelNodeFilter(), mText(text)
{
}

qelNodeTextFilter::qelNodeTextFilter(const qelNodeTextFilter& other) : qelNodeFilter(other), mText(other.mText)
{
}

qelNodeTextFilter& qelNodeTextFilter::operator=(const qelNodeTextFilter& other)
{
    mText = other.mText;
    return *this;
}

qelNodeTextFilter::~qelNodeTextFilter()
{
}

bool qelNodeTextFilter::matches(const qelNode* node) const
{
    const qelTextNode* textNode = dynamic_cast<const qelTextNode*>(node);
    return textNode != nullptr && std::strcmp(textNode->getText(), mText.c_str()) == 0;
}
} // namespace QELLIB
