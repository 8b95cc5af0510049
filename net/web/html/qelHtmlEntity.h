#pragma once
// One HTML character entity: a named replacement for one character of the Latin-1 range 160 to
// 255, with its three written forms ("&eacute;", "&#233;", "&#xE9;") made once when it is built.
// Two entities are equal when their names and codes are; they are ordered by code. A value: copies
// are deep.

#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelHtmlEntity
{
public:
    // A null name or symbol reads as the empty text.
    qelHtmlEntity(const char* name, unsigned char code, const char* symbol);
    qelHtmlEntity(const qelHtmlEntity& other);
    virtual ~qelHtmlEntity();

    virtual qelHtmlEntity& operator=(const qelHtmlEntity& other);
    virtual bool operator==(const qelHtmlEntity& other) const; // equal names and codes
    virtual bool operator!=(const qelHtmlEntity& other) const;
    virtual bool operator<(const qelHtmlEntity& other) const; // smaller code

    const qelString& getName() const;          // "eacute"
    uint8 getCode() const;                     // 233
    const qelString& getSymbol() const;        // the character the entity stands for
    const qelString& getEntity() const;        // "&eacute;"
    const qelString& getDecimalEntity() const; // "&#233;"
    const qelString& getHexEntity() const;     // "&#xE9;"

private:
    qelString mName;
    uint8 mCode;
    qelString mSymbol;
    qelString mEntity;
    qelString mDecimalEntity;
    qelString mHexEntity;
};
} // namespace net
} // namespace QELLIB
