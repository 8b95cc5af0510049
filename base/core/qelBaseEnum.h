#pragma once
// Base of every enum class: a small value class that holds one int and knows the names of its
// rows, the ordered table of its valid values, how to step through that table and how to test and
// change bits of the value.
//
// An enum class is declared by its rows alone, in any library. In the header:
//
//     #define QEL_COLOUR_ROWS(ROW) ROW(Red, 1) ROW(Green, 2) ROW(Blue, 4)
//     QEL_ENUM_CLASS(QEL_API, qelColour, QEL_COLOUR_ROWS);
//
// and in one source file of the library that declares it, in the same namespace:
//
//     QEL_ENUM_CLASS_IMPL(qelColour, QEL_COLOUR_ROWS)
//
// Both work for a class nested in another one: QEL_ENUM_CLASS(QEL_API, Mode, ROWS) inside the
// owner, QEL_ENUM_CLASS_IMPL(Owner::Mode, ROWS) at namespace scope. The first argument is the
// declaring library's export macro; the class's code, table and virtual table live in that
// library. The table order is the order of the rows; each row's name is its constant's spelling.
// Two rows with the same value do not compile: the name is picked by a switch on the value.
//
// Nothing validates a value: an object may hold any int, also one that is no row (a combination
// of flags, a value read from outside). Enum has the fixed underlying type int, so every such
// value is a valid Enum. The default value is 0, also where 0 is no row; a value without a row
// has the empty name "", and a name that matches no row (or a null text) gives 0.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelBaseEnum
{
public:
    virtual ~qelBaseEnum();

    // The name of the row holding the current value; "" (never null) when no row holds it.
    virtual const char* toString() const = 0;
    // The class's table of valid values, in table order. It is shared, read-only data: never
    // write through the pointer.
    virtual int* getValues() const = 0;
    virtual int getNumValues() const = 0;
    // (value AND flags) == flags, so 0 is always enabled.
    virtual bool isFlagsEnabled(int flags) const = 0;
    // Sets (enable) or clears the bits of flags; other bits stay.
    virtual void setFlags(int flags, bool enable) = 0;
    virtual int getValue() const = 0;
    // To the next row, the last one wrapping to the first; a value that is no row goes to the
    // first row.
    virtual void next() = 0;
    // To the previous row, the first one wrapping to the last; a value that is no row goes to the
    // first row (not the last).
    virtual void previous() = 0;

protected:
    // No state: copies and assignments copy nothing. Assignment is protected so that assigning
    // one enum through a base reference cannot silently do nothing.
    qelBaseEnum();
    qelBaseEnum(const qelBaseEnum& other);
    qelBaseEnum& operator=(const qelBaseEnum& other);

    // The steps every enum class shares; they reach the table through the virtual getValues and
    // getNumValues of the object itself.
    //
    // Exact match of a row name first, then a row name in upper case against the text as it is;
    // the first row in table order wins each pass; 0 when nothing matches or name is null.
    int valueOfName(const char* name, const char* (*nameOf)(int)) const;
    int nextValue(int value) const;
    int previousValue(int value) const;
    static bool flagsEnabled(int value, int flags);
    static int withFlags(int value, int flags, bool enable);
};
} // namespace QELLIB

// What one row expands to in each use by the two macros below.
#define QEL_ENUM_ROW_CONSTANT(name, value) name = (value),
#define QEL_ENUM_ROW_VALUE(name, value) name,
#define QEL_ENUM_ROW_COUNT(name, value) +1
#define QEL_ENUM_ROW_NAME(name, value) \
    case name: \
        return #name;

// Declares the enum class NAME with the rows ROWS(ROW) in a header; EXPORT is the declaring
// library's export macro (empty for a class that is not exported).
#define QEL_ENUM_CLASS(EXPORT, NAME, ROWS) \
    class EXPORT NAME : public ::QELLIB::qelBaseEnum \
    { \
    public: \
        enum Enum : int \
        { \
            ROWS(QEL_ENUM_ROW_CONSTANT) \
        }; \
        static const int values[0 ROWS(QEL_ENUM_ROW_COUNT)]; \
        static_assert(sizeof(values) > 0, "an enum class needs at least one row"); \
\
        NAME() : mValue(static_cast<Enum>(0)) {} \
        NAME(int value) : mValue(static_cast<Enum>(value)) {} \
        NAME(const NAME& other) : ::QELLIB::qelBaseEnum(other), mValue(other.mValue) {} \
        ~NAME() override {} \
        NAME& operator=(int value) \
        { \
            mValue = static_cast<Enum>(value); \
            return *this; \
        } \
        NAME& operator=(const Enum& value) \
        { \
            mValue = value; \
            return *this; \
        } \
        NAME& operator=(const NAME& other) \
        { \
            mValue = other.mValue; \
            return *this; \
        } \
        NAME& operator=(const char* name) \
        { \
            mValue = static_cast<Enum>(valueOfName(name, &nameOf)); \
            return *this; \
        } \
        bool operator==(const Enum& value) const { return mValue == value; } \
        bool operator!=(const Enum& value) const { return mValue != value; } \
        /* Lets the object stand where a constant is expected; writes go to the value. */ \
        operator Enum&() { return mValue; } \
        operator const Enum&() const { return mValue; } \
\
        const char* toString() const override; \
        int* getValues() const override; \
        int getNumValues() const override; \
        bool isFlagsEnabled(int flags) const override; \
        void setFlags(int flags, bool enable) override; \
        int getValue() const override; \
        void next() override; \
        void previous() override; \
\
    private: \
        static const char* nameOf(int value); \
        Enum mValue; \
    }

// Defines the enum class declared with QEL_ENUM_CLASS; CLASS may be qualified (Owner::Mode).
#define QEL_ENUM_CLASS_IMPL(CLASS, ROWS) \
    const int CLASS::values[] = {ROWS(QEL_ENUM_ROW_VALUE)}; \
\
    const char* CLASS::nameOf(int value) \
    { \
        switch (value) \
        { \
            ROWS(QEL_ENUM_ROW_NAME) \
        default: \
            return ""; \
        } \
    } \
\
    const char* CLASS::toString() const \
    { \
        return nameOf(mValue); \
    } \
\
    int* CLASS::getValues() const \
    { \
        /* The table stays in read-only storage; the int* is the interface's. */ \
        return const_cast<int*>(values); \
    } \
\
    int CLASS::getNumValues() const \
    { \
        return static_cast<int>(sizeof(values) / sizeof(values[0])); \
    } \
\
    bool CLASS::isFlagsEnabled(int flags) const \
    { \
        return flagsEnabled(mValue, flags); \
    } \
\
    void CLASS::setFlags(int flags, bool enable) \
    { \
        mValue = static_cast<Enum>(withFlags(mValue, flags, enable)); \
    } \
\
    int CLASS::getValue() const \
    { \
        return mValue; \
    } \
\
    void CLASS::next() \
    { \
        mValue = static_cast<Enum>(nextValue(mValue)); \
    } \
\
    void CLASS::previous() \
    { \
        mValue = static_cast<Enum>(previousValue(mValue)); \
    }
