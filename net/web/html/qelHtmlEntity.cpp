/*
 * Stores one entity as six fields: the constructor formats the three written forms once from name
 * and code, copies carry all six across without formatting again, and the getters return
 * references that stay valid while the object lives.
 */
#include "qelHtmlEntity.h"

#include "qelStringConverter.h"

namespace QELLIB
{
namespace net
{
// mEntity reads mName, already built because members initialise in declaration order; %02X pads to
// two hex digits, so code 10 would give "&#x0A;".
qelHtmlEntity::qelHtmlEntity(const char* name, unsigned char code, const char* symbol)
    : mName(name), mCode(code), mSymbol(symbol), mEntity(qelStringConverter::format("&%s;", mName.c_str())),
      mDecimalEntity(qelStringConverter::format("&#%d;", static_cast<int>(code))),
      mHexEntity(qelStringConverter::format("&#x%02X;", static_cast<unsigned int>(code)))
{
}

qelHtmlEntity::qelHtmlEntity(const qelHtmlEntity& other)
    : mName(other.mName), mCode(other.mCode), mSymbol(other.mSymbol), mEntity(other.mEntity),
      mDecimalEntity(other.mDecimalEntity), mHexEntity(other.mHexEntity)
{
}

qelHtmlEntity::~qelHtmlEntity()
{
}

qelHtmlEntity& qelHtmlEntity::operator=(const qelHtmlEntity& other)
{
    if (this != &other)
    {
        mName = other.mName;
        mCode = other.mCode;
        mSymbol = other.mSymbol;
        mEntity = other.mEntity;
        mDecimalEntity = other.mDecimalEntity;
        mHexEntity = other.mHexEntity;
    }
    return *this;
}

bool qelHtmlEntity::operator==(const qelHtmlEntity& other) const
{
    // Symbol and forms are not compared, so entities that differ only in symbol count as equal.
    return mName == other.mName && mCode == other.mCode;
}

bool qelHtmlEntity::operator!=(const qelHtmlEntity& other) const
{
    return !(*this == other);
}

bool qelHtmlEntity::operator<(const qelHtmlEntity& other) const
{
    // Code alone decides: two entities with the same code but different names are neither less,
    // though == calls them unequal.
    return mCode < other.mCode;
}

const qelString& qelHtmlEntity::getName() const
{
    return mName;
}

uint8 qelHtmlEntity::getCode() const
{
    return mCode;
}

const qelString& qelHtmlEntity::getSymbol() const
{
    return mSymbol;
}

const qelString& qelHtmlEntity::getEntity() const
{
    return mEntity;
}

const qelString& qelHtmlEntity::getDecimalEntity() const
{
    return mDecimalEntity;
}

const qelString& qelHtmlEntity::getHexEntity() const
{
    return mHexEntity;
}
} // namespace net
} // namespace QELLIB
