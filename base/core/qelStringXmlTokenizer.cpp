#include "qelStringXmlTokenizer.h"

#include "qelStringConverter.h"

namespace QELLIB
{
qelStringXmlTokenizer::qelStringXmlTokenizer()
{
}

qelStringXmlTokenizer::qelStringXmlTokenizer(const qelStringXmlTokenizer&)
{
}

qelStringXmlTokenizer& qelStringXmlTokenizer::operator=(const qelStringXmlTokenizer&)
{
    return *this;
}

qelStringXmlTokenizer::~qelStringXmlTokenizer()
{
}

qelString qelStringXmlTokenizer::extractXmlNode(const qelString& text, const char* name, bool inner)
{
    if (name == nullptr)
    {
        return qelString();
    }
    const qelString open = qelStringConverter::format("<%s>", name);
    const qelString close = qelStringConverter::format("</%s>", name);
    // An empty tag means the formatter refused the name; it would be found everywhere.
    if (open.empty() || close.empty())
    {
        return qelString();
    }
    uint32 p = 0;
    uint32 q = 0;
    if (!text.find(open, p) || !text.find(close, q))
    {
        return qelString();
    }
    // Unsigned on purpose: a closing tag before the opening one wraps the length, and subString
    // cuts it at the end of the text.
    if (inner)
    {
        const uint32 start = p + open.size();
        return text.subString(start, q - start);
    }
    return text.subString(p, q + close.size() - p);
}
} // namespace QELLIB
