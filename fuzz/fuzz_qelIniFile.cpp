// Any bytes as an INI file: loadIni reads them (null only for a file that cannot be opened, never
// for its content) into the tree a plain model of the reading rules gives; saveIni writes the tree,
// and loadIni of that file gives the same tree, name by name and value by value, section by section
// in order. Saving the second tree writes the same bytes as the first save: what was saved once
// reads back unchanged. Any mismatch aborts, so the fuzzer reports it like a crash.

#include "qelIniFileHandler.h"
#include "qelPlatformFs.h"
#include "internal/qelFuzzInput.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace QELLIB;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

struct Scratch
{
    std::string folder;
    std::string input;
    std::string first;
    std::string second;

    Scratch()
    {
        folder = qelfuzz::makeScratchFolder();
        input = folder + "/input.ini";
        first = folder + "/first.ini";
        second = folder + "/second.ini";
    }
    ~Scratch()
    {
        ::unlink(input.c_str());
        ::unlink(first.c_str());
        ::unlink(second.c_str());
        ::rmdir(folder.c_str());
    }
};

Scratch& scratch()
{
    static Scratch instance;
    return instance;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    check(in.good());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What loadIni must make of the bytes, built without the library: text mode (CR LF as LF, nothing
// from 0x1A on), whole lines ending at their first NUL, headers with every '[' and ']' removed, and
// parameters set by name in the first section of the current header's name.
struct ModelSection
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> params;
};

std::vector<ModelSection> model(const uint8_t* data, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size && data[i] != 0x1A; ++i)
    {
        if (!(data[i] == '\r' && i + 1 < size && data[i + 1] == '\n'))
        {
            text += static_cast<char>(data[i]);
        }
    }
    std::vector<ModelSection> sections(1); // the global section first
    std::string current;
    std::size_t at = 0;
    while (at < text.size())
    {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        line = line.substr(0, line.find('\0'));
        if (!line.empty() && line[0] == '[')
        {
            std::string name;
            for (char c : line)
            {
                if (c != '[' && c != ']')
                {
                    name += c;
                }
            }
            sections.push_back({name, {}});
            current = name;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
        {
            continue;
        }
        ModelSection* target = &sections[0];
        for (std::size_t k = 1; !current.empty() && k < sections.size(); ++k)
        {
            if (sections[k].name == current)
            {
                target = &sections[k];
                break;
            }
        }
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        bool replaced = false;
        for (auto& param : target->params)
        {
            if (!replaced && param.first == name)
            {
                param.second = value;
                replaced = true;
            }
        }
        if (!replaced)
        {
            target->params.emplace_back(name, value);
        }
    }
    return sections;
}

std::string text(const qelString& value)
{
    return std::string(value.c_str(), value.size());
}

bool sameAsModel(const config::INISECTION& section, const ModelSection& expected)
{
    if (text(section.name) != expected.name || section.parameters.size() != expected.params.size())
    {
        return false;
    }
    for (uint32 i = 0; i < section.parameters.size(); ++i)
    {
        const config::INIPARAM* param = section.parameters[i];
        check(param != nullptr);
        if (text(param->name) != expected.params[i].first || text(param->value) != expected.params[i].second)
        {
            return false;
        }
    }
    return true;
}

bool sameAsModel(const config::INIFILE& file, const std::vector<ModelSection>& expected)
{
    if (file.sections.size() + 1 != expected.size() || !sameAsModel(file, expected[0]))
    {
        return false;
    }
    for (uint32 i = 0; i < file.sections.size(); ++i)
    {
        check(file.sections[i] != nullptr);
        if (!sameAsModel(*file.sections[i], expected[i + 1]))
        {
            return false;
        }
    }
    return true;
}

bool sameParameters(const config::INISECTION& a, const config::INISECTION& b)
{
    if (a.name != b.name || a.parameters.size() != b.parameters.size())
    {
        return false;
    }
    for (uint32 i = 0; i < a.parameters.size(); ++i)
    {
        const config::INIPARAM* left = a.parameters[i];
        const config::INIPARAM* right = b.parameters[i];
        check(left != nullptr && right != nullptr);
        if (left->name != right->name || left->value != right->value)
        {
            return false;
        }
    }
    return true;
}

bool sameTree(const config::INIFILE& a, const config::INIFILE& b)
{
    if (!sameParameters(a, b) || a.sections.size() != b.sections.size())
    {
        return false;
    }
    for (uint32 i = 0; i < a.sections.size(); ++i)
    {
        check(a.sections[i] != nullptr && b.sections[i] != nullptr);
        if (!sameParameters(*a.sections[i], *b.sections[i]))
        {
            return false;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const Scratch& files = scratch();
    {
        std::FILE* out = std::fopen(files.input.c_str(), "wb");
        check(out != nullptr);
        check(std::fwrite(data, 1, size, out) == size);
        check(std::fclose(out) == 0);
    }

    config::qelIniFileHandler handler;
    config::INIFILE* loaded = handler.loadIni(platform::fs::toLibraryPath(files.input).c_str());
    check(loaded != nullptr);
    check(sameAsModel(*loaded, model(data, size)));
    // Whatever was read holds nothing saveIni refuses.
    check(handler.saveIni(platform::fs::toLibraryPath(files.first).c_str(), loaded));

    config::INIFILE* again = handler.loadIni(platform::fs::toLibraryPath(files.first).c_str());
    check(again != nullptr);
    check(sameTree(*loaded, *again));
    check(handler.saveIni(platform::fs::toLibraryPath(files.second).c_str(), again));
    check(readAll(files.first) == readAll(files.second));

    handler.freeMem(loaded);
    handler.freeMem(again);
    return 0;
}
