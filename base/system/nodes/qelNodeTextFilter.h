#pragma once
// Keeps the text nodes (qelTextNode or a class derived from it, by run-time type) whose text
// equals a given text byte for byte, case-sensitive. The filter holds its own copy of the text.

#include "qelNodeFilter.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelNodeTextFilter : public virtual qelNodeFilter
{
public:
    // A null text is the empty text.
    explicit qelNodeTextFilter(const char* text);
    qelNodeTextFilter(const qelNodeTextFilter& other);
    qelNodeTextFilter& operator=(const qelNodeTextFilter& other);
    virtual ~qelNodeTextFilter();

    // False for null and for nodes that are not text nodes.
    bool matches(const qelNode* node) const override;

private:
    qelString mText;
};
} // namespace QELLIB
