/*
 * Keeps the node's text in a qelString member; the two constructors that take a text let qelNode's
 * constructor attach the node first and then fill the member through setText, getText hands out
 * that member's buffer, and toString builds its address part with the library's string converter.
 */
#include "qelTextNode.h"

#include "qelGlobal.h"
#include "qelStringConverter.h"

namespace QELLIB
{
qelTextNode::qelTextNode() : qelNode(), mText()
{
}

qelTextNode::qelTextNode(qelNode* parent) : qelNode(parent), mText()
{
}

qelTextNode::qelTextNode(qelNode* parent, const char* text) : qelNode(parent), mText()
{
    setText(text);
}

qelTextNode::qelTextNode(qelNode* parent, const char* text, uint32 maxChildren) : qelNode(parent, maxChildren), mText()
{
    setText(text);
}

qelTextNode::~qelTextNode()
{
}

void qelTextNode::setText(const char* text)
{
    mText = text;
}

const char* qelTextNode::getText() const
{
    return mText.c_str();
}

qelString qelTextNode::toString() const
{
    qelString text("qelTextNode@");
    text.append(qelStringConverter::toString(qelGlobal().qelPtrToULong(this)));
    return text;
}
} // namespace QELLIB
