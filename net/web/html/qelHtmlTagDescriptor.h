#pragma once
// One tag found in a parsed text: its parameters (name="value"), its flags (the other words of the
// tag), its name, its type, and where it lies in the text (offset of its "<", end at its last
// character). Descriptors compare by tag name only, also in the lists that hold them. A value:
// copies are deep.

#include "qelListString.h"
#include "qelListTagParameter.h"
#include "qelString.h"
#include "qelTagType.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelHtmlTagDescriptor
{
public:
    qelHtmlTagDescriptor(); // empty lists and name, type 0, offset 0, end 0 (length 1)
    qelHtmlTagDescriptor(const qelHtmlTagDescriptor& other);
    virtual ~qelHtmlTagDescriptor();

    virtual qelHtmlTagDescriptor& operator=(const qelHtmlTagDescriptor& other);
    virtual bool operator==(const qelHtmlTagDescriptor& other) const; // equal tag names
    virtual bool operator!=(const qelHtmlTagDescriptor& other) const;
    virtual bool operator<(const qelHtmlTagDescriptor& other) const; // smaller tag name

    // Copies everything in; a null name reads as the empty text.
    void set(const qelListTagParameter& parameters, const qelListString& flags, const char* name,
             const qelTagType& type, uint32 offset, uint32 end);
    void setName(const char* name);
    qelTagType getType();
    const char* getTagName() const;
    const qelListTagParameter& getParameters() const;
    qelListTagParameter& getParameters();
    const qelListString& getFlags() const;
    qelListString& getFlags();
    uint32 getOffset() const; // position of the tag's "<" in the parsed text
    uint32 getLength() const; // end - offset + 1
    // The value of the first parameter of that name (case-sensitive); "" when there is none.
    qelString getParameterValue(const char* name);
    // tag receives the tag's text: getLength() bytes of text from the offset, fewer when a NUL
    // byte comes first. text is the parsed text; null gives "".
    void getTag(const char* text, qelString& tag);

private:
    qelListTagParameter mParameters;
    qelListString mFlags;
    qelString mTagName;
    qelTagType mType;
    uint32 mOffset;
    uint32 mEnd;
};
} // namespace net
} // namespace QELLIB
