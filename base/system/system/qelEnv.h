#pragma once
// The process environment: read, set, list and expand variables. Static functions; this class is a
// namespace. Names are case-sensitive (the text %path% does not expand the variable PATH). Every
// call reads the environment afresh; reads and changes made through this class and the platform
// layer are safe against each other on any thread.

#include "qelListString.h"
#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelEnv
{
public:
    qelEnv();
    qelEnv(const qelEnv& other);
    qelEnv& operator=(const qelEnv& other);
    virtual ~qelEnv();

    // Sets name to value; a null or empty value removes the variable. False, with nothing changed,
    // for a null or empty name, a name holding '=' or a refusal of the system.
    static bool setEnvVar(const char* name, const char* value);
    // True with the value when the variable is set; false with value empty when it is not. A variable
    // that other code set to the empty text is found (true, empty) but not listed.
    static bool getEnvVar(const char* name, qelString& value);
    // Clears both lists, then lists every entry that splits at '=' into exactly two non-empty pieces
    // (so "A=" and "A=B=C" are left out and "=C:=C:\x" is listed as C:), sorted by name upper-cased
    // (ASCII), equal ones by their bytes. names[i] and values[i] belong together.
    static void getAllVariables(qelListString& names, qelListString& values);
    // The text with every %NAME% of a listed variable replaced by its value, variable by variable in
    // the order of getAllVariables; there is no escape for a literal '%'.
    static qelString expand(const char* text);
};
} // namespace QELLIB
