#pragma once
// Cuts one named element out of an XML text by plain search for "<name>" and "</name>", without
// parsing XML: attributes, white space inside the tags, comments and CDATA are not recognised, and
// the name is matched exactly, case included.

#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelStringXmlTokenizer
{
public:
    qelStringXmlTokenizer();
    qelStringXmlTokenizer(const qelStringXmlTokenizer& other);
    qelStringXmlTokenizer& operator=(const qelStringXmlTokenizer& other);
    virtual ~qelStringXmlTokenizer();

    // The text between the first "<name>" and the first "</name>" (inner), or from the first
    // "<name>" to the end of the first "</name>" (not inner); both tags are searched from the start
    // of text. The empty text when a tag is missing, for a null name and for a name too long to
    // format. When the first closing tag comes before the opening one, the result runs to the end
    // of the text (for inner false: empty when the opening tag directly follows the closing one).
    static qelString extractXmlNode(const qelString& text, const char* name, bool inner);
};
} // namespace QELLIB
