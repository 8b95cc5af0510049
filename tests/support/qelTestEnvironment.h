#pragma once
// Environment variables for tests: names no other test or process uses, and a guard that puts a
// variable back as it was (also when it was set to the empty text). Header-only, for the test
// programs that link the platform layer.

#include "qelPlatformEnv.h"

#include <string>
#include <unistd.h>

namespace qeltest
{
inline std::string uniqueVariable(const std::string& stem)
{
    return "QEL_" + stem + "_" + std::to_string(::getpid());
}

class VariableGuard
{
public:
    explicit VariableGuard(const std::string& name) : mName(name)
    {
        mHad = QELLIB::platform::env::get(name.c_str(), mValue);
    }
    ~VariableGuard()
    {
        if (mHad)
        {
            QELLIB::platform::env::set(mName.c_str(), mValue.c_str());
        }
        else
        {
            QELLIB::platform::env::unset(mName.c_str());
        }
    }
    VariableGuard(const VariableGuard&) = delete;
    VariableGuard& operator=(const VariableGuard&) = delete;

    void set(const std::string& value) { QELLIB::platform::env::set(mName.c_str(), value.c_str()); }
    void clear() { QELLIB::platform::env::unset(mName.c_str()); }

private:
    std::string mName;
    std::string mValue;
    bool mHad = false;
};

// A native absolute path in the library's form: "C:" and backslashes.
inline std::string libraryForm(const std::string& native)
{
    std::string path = "C:" + native;
    for (char& c : path)
    {
        c = c == '/' ? '\\' : c;
    }
    return path;
}
} // namespace qeltest
