#include "qelEnv.h"

#include "qelPlatformEnv.h"
#include "qelStringTokenizer.h"
#include "internal/qelAscii.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace QELLIB
{
qelEnv::qelEnv()
{
}

qelEnv::qelEnv(const qelEnv&)
{
}

qelEnv& qelEnv::operator=(const qelEnv&)
{
    return *this;
}

qelEnv::~qelEnv()
{
}

namespace
{
struct Entry
{
    std::string key; // the name upper-cased, the order's first criterion
    std::string text;
};

// The name ends at the first '=' after the first byte: hidden names such as "=C:" begin with one.
std::string upperName(const std::string& entry)
{
    const std::size_t end = entry.find('=', 1);
    std::string name = entry.substr(0, end);
    std::transform(name.begin(), name.end(), name.begin(), ascii::toUpper);
    return name;
}
} // namespace

bool qelEnv::setEnvVar(const char* name, const char* value)
{
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '=') != nullptr)
    {
        return false;
    }
    if (value == nullptr || value[0] == '\0')
    {
        return platform::env::unset(name);
    }
    return platform::env::set(name, value);
}

bool qelEnv::getEnvVar(const char* name, qelString& value)
{
    std::string text;
    const bool found = name != nullptr && platform::env::get(name, text);
    value = found ? text.c_str() : "";
    return found;
}

void qelEnv::getAllVariables(qelListString& names, qelListString& values)
{
    names.clear();
    values.clear();
    std::vector<Entry> entries;
    for (std::string& text : platform::env::list())
    {
        Entry entry;
        entry.key = upperName(text);
        entry.text = std::move(text);
        entries.push_back(std::move(entry));
    }
    // Upper-cased names first, then the bytes of the entries: a total order, so the result never
    // depends on the order the variables were set in.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.text < b.text; });
    for (const Entry& entry : entries)
    {
        const qelListString pieces = qelStringTokenizer::split(entry.text.c_str(), "=");
        if (pieces.size() == 2)
        {
            names.add(pieces.get(0));
            values.add(pieces.get(1));
        }
    }
}

qelString qelEnv::expand(const char* text)
{
    qelString result(text);
    qelListString names;
    qelListString values;
    getAllVariables(names, values);
    for (uint32 i = 0; i < names.size(); ++i)
    {
        qelString pattern("%");
        pattern += names.get(i);
        pattern += "%";
        result.replace(pattern, values.get(i));
    }
    return result;
}
} // namespace QELLIB
