#pragma once
// A tree node that carries a text; menu items are text nodes. Everything about the tree is
// qelNode's (see qelNode.h); the text plays no part in it.

#include "qelNode.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelTextNode : public qelNode
{
public:
    // Each attaches to the parent as qelNode's constructor does, then sets the text (empty when
    // none is given or it is null).
    qelTextNode();
    explicit qelTextNode(qelNode* parent);
    qelTextNode(qelNode* parent, const char* text);
    qelTextNode(qelNode* parent, const char* text, uint32 maxChildren);
    qelTextNode(const qelTextNode&) = delete;
    qelTextNode& operator=(const qelTextNode&) = delete;
    // Out of line, so that the run-time type lives in the library and applications' subclasses
    // are recognised as text nodes across the library boundary.
    ~qelTextNode() override;

    // A null text is the empty text.
    void setText(const char* text);
    // Valid until the text changes or the node is destroyed.
    const char* getText() const;

    // "qelTextNode@" and the low 32 bits of this node's address in decimal; not the text.
    qelString toString() const override;

private:
    qelString mText;
};
} // namespace QELLIB
