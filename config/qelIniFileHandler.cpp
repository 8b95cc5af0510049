#include "qelIniFileHandler.h"

#include "qelPlatformFs.h"
#include "internal/qelExactClass.h"
#include "internal/qelIniLineReader.h"
#include "internal/qelIniNameIndex.h"

#include <cstring>
#include <memory>
#include <string>

namespace QELLIB
{
namespace config
{
namespace
{
constexpr char CTRL_Z = 0x1A; // ends a text-mode file on reading

size_t textLength(const char* text)
{
    return text == nullptr ? 0 : std::strlen(text);
}

using internal::IniListAccess;
using internal::IniNameIndex;
using internal::loadIni4;
using internal::loadIni8;

// The handler reads the lists' storage itself: reading through the lists' operations would count
// as handing their records out.
const std::vector<INIPARAM*>& paramsOf(const INISECTION& section)
{
    return IniListAccess::records(section.parameters);
}

const std::vector<INISECTION*>& sectionsOf(const INIFILE& file)
{
    return IniListAccess::records(file.sections);
}

// What each byte would do to a line read back: a line feed splits it, 0x1A ends the file and a
// NUL ends the line's text (only records changed directly can hold one); '=' in a parameter's name
// moves the split, and '[' or ']' in a section's name is removed from the header.
enum : uint8
{
    BREAKS_LINE = 1,
    BREAKS_PARAM_NAME = 2,
    BREAKS_SECTION_NAME = 4
};

struct ByteClasses
{
    uint8 of[256] = {};

    constexpr ByteClasses()
    {
        of[0] = BREAKS_LINE;
        of[static_cast<uint8>('\n')] = BREAKS_LINE;
        of[static_cast<uint8>(CTRL_Z)] = BREAKS_LINE;
        of[static_cast<uint8>('=')] = BREAKS_PARAM_NAME;
        of[static_cast<uint8>('[')] = BREAKS_SECTION_NAME;
        of[static_cast<uint8>(']')] = BREAKS_SECTION_NAME;
    }
};

constexpr ByteClasses BYTE_CLASSES; // built by the compiler: no start-up order to mind

// Whether any byte of the 8-byte word equals byte: a zero byte of word ^ pattern, found without
// a branch per byte.
inline bool mayHold(uint64 word, uint8 byte)
{
    constexpr uint64 ONES = 0x0101010101010101ull;
    constexpr uint64 HIGHS = 0x8080808080808080ull;
    const uint64 x = word ^ (ONES * byte);
    return ((x - ONES) & ~x & HIGHS) != 0;
}

uint8 classesOf(const char* text, size_t length)
{
    uint8 classes = 0;
    size_t i = 0;
    // Names and values seldom hold a byte of interest: eight at a time, the table only for a word
    // that may hold one.
    for (; i + 8 <= length; i += 8)
    {
        uint64 word;
        std::memcpy(&word, text + i, 8);
        if (mayHold(word, 0) || mayHold(word, '\n') || mayHold(word, static_cast<uint8>(CTRL_Z)) ||
            mayHold(word, '=') || mayHold(word, '[') || mayHold(word, ']'))
        {
            for (size_t k = 0; k < 8; ++k)
            {
                classes |= BYTE_CLASSES.of[static_cast<uint8>(text[i + k])];
            }
        }
    }
    for (; i < length; ++i)
    {
        classes |= BYTE_CLASSES.of[static_cast<uint8>(text[i])];
    }
    return classes;
}

bool valueAllowed(const char* text, size_t length)
{
    return (classesOf(text, length) & BREAKS_LINE) == 0;
}

// Read back, a name beginning with '[' would be a header.
bool paramNameAllowed(const char* text, size_t length)
{
    return (length == 0 || text[0] != '[') && (classesOf(text, length) & (BREAKS_LINE | BREAKS_PARAM_NAME)) == 0;
}

bool sectionNameAllowed(const char* text, size_t length)
{
    return (classesOf(text, length) & (BREAKS_LINE | BREAKS_SECTION_NAME)) == 0;
}

using internal::hashIniName;

INIPARAM* findParamIn(INISECTION& section, const char* name)
{
    const char* text = name == nullptr ? "" : name;
    return IniNameIndex::first(section.parameters, text, std::strlen(text));
}

INISECTION* findSectionIn(INIFILE& file, const char* name)
{
    const char* text = name == nullptr ? "" : name;
    const size_t length = std::strlen(text);
    if (internal::sameIniName(file.name, text, length))
    {
        return &file;
    }
    return IniNameIndex::first(file.sections, text, length);
}

// The creations themselves, for the handler's own use: the record is not handed out.
INISECTION* newSection(const char* name, INIFILE* file)
{
    if (file == nullptr || !sectionNameAllowed(name == nullptr ? "" : name, textLength(name)))
    {
        return nullptr;
    }
    std::unique_ptr<INISECTION> section(new INISECTION());
    section->name = name;
    IniNameIndex::append(file->sections, section.get());
    return section.release();
}

INIPARAM* newParam(const char* name, const char* value, INISECTION* section)
{
    if (section == nullptr || !paramNameAllowed(name == nullptr ? "" : name, textLength(name)) ||
        !valueAllowed(value == nullptr ? "" : value, textLength(value)))
    {
        return nullptr;
    }
    std::unique_ptr<INIPARAM> param(new INIPARAM());
    param->name = name;
    param->value = value;
    IniNameIndex::append(section->parameters, param.get());
    return param.release();
}

// A handler of this very class: its operations are the ones defined here, so it may call its own
// lookups and creations directly instead of through the virtual table.
bool isPlain(const qelIniFileHandler& handler)
{
    return rtti::isExactly<qelIniFileHandler>(handler);
}

// Builds the whole file's text, checking each record as it goes, so that the file is opened only
// for a tree that reads back the same, and then written at once.
class TextBuilder
{
public:
    bool addParams(const INISECTION& section)
    {
        for (const INIPARAM* param : paramsOf(section))
        {
            if (param == nullptr)
            {
                continue;
            }
            const char* name = param->name.c_str();
            const size_t nameLength = param->name.size();
            const char* value = param->value.c_str();
            const size_t valueLength = param->value.size();
            if (!paramNameAllowed(name, nameLength) || !valueAllowed(value, valueLength))
            {
                return false;
            }
            mText.append(name, nameLength);
            mText.push_back('=');
            mText.append(value, valueLength);
            endLine();
        }
        return true;
    }

    bool addHeader(const INISECTION& section)
    {
        const char* name = section.name.c_str();
        const size_t length = section.name.size();
        if (!sectionNameAllowed(name, length))
        {
            return false;
        }
        mText.push_back('[');
        mText.append(name, length);
        mText.push_back(']');
        endLine();
        return true;
    }

    // The text-mode line end, written here: the file is opened in binary, so the text goes to the
    // file as it is instead of through the stand-in's translation.
    void endLine() { mText.append("\r\n", 2); }

    const std::string& text() const { return mText; }

    // Sizes the text once for the whole tree, so that building never moves it.
    void reserveFor(const INIFILE& file)
    {
        size_t size = paramsSize(file) + 2;
        for (const INISECTION* section : sectionsOf(file))
        {
            if (section != nullptr)
            {
                size += section->name.size() + 6 + paramsSize(*section);
            }
        }
        mText.reserve(size);
    }

private:
    static size_t paramsSize(const INISECTION& section)
    {
        size_t size = 0;
        for (const INIPARAM* param : paramsOf(section))
        {
            if (param != nullptr)
            {
                size += param->name.size() + param->value.size() + 3;
            }
        }
        return size;
    }

    std::string mText;
};

// What loadIni makes of each line, in the section the last header named.
class LineLoader
{
public:
    // A handler of this very class makes and finds the records itself, handing none out, and finds
    // the section a header names once per header instead of once per line. A derived handler
    // goes through createSection and setParam, which it may have replaced.
    LineLoader(qelIniFileHandler& handler, INIFILE& file)
        : mHandler(handler), mFile(file), mDirect(isPlain(handler)), mCurrent(&file), mTarget(&file)
    {
    }

    // The line and the byte after it (line[length]) may be changed: the line is cut up in place.
    void take(char* line, size_t length)
    {
        if (length > 0 && line[0] == '[')
        {
            takeHeader(line, length);
            return;
        }
        // The first '=' and the line's end become the NUL ends of the name and the value.
        char* equals = static_cast<char*>(std::memchr(line, '=', length));
        if (equals != nullptr)
        {
            *equals = '\0';
            line[length] = '\0';
            takeParam(line, equals + 1, static_cast<size_t>(equals - line),
                      static_cast<size_t>(line + length - equals - 1));
        }
    }

private:
    void takeHeader(char* line, size_t length)
    {
        size_t kept = 0;
        for (size_t i = 0; i < length; ++i)
        {
            if (line[i] != '[' && line[i] != ']')
            {
                line[kept++] = line[i];
            }
        }
        line[kept] = '\0';
        INISECTION* section = mDirect ? newSection(line, &mFile) : mHandler.createSection(line, &mFile);
        if (section == nullptr)
        {
            return;
        }
        mCurrent = section;
        if (mDirect)
        {
            mTarget = findSectionIn(mFile, mCurrent->name.c_str());
        }
    }

    void takeParam(const char* name, const char* value, size_t nameLength, size_t valueLength)
    {
        if (!mDirect)
        {
            mHandler.setParam(mCurrent->name.c_str(), name, &mFile, value);
            return;
        }
        if (!paramNameAllowed(name, nameLength) || !valueAllowed(value, valueLength))
        {
            return;
        }
        INIPARAM* param = findParamIn(*mTarget, name);
        if (param != nullptr)
        {
            param->value = value;
        }
        else
        {
            newParam(name, value, mTarget);
        }
    }

    qelIniFileHandler& mHandler;
    INIFILE& mFile;
    const bool mDirect;
    INISECTION* mCurrent; // the section the last header made
    INISECTION* mTarget;  // with mDirect: the first section of mCurrent's name, which takes its parameters
};
} // namespace

namespace internal
{
uint32 hashIniName(const char* text, size_t length)
{
    constexpr uint64 M1 = 0xBF58476D1CE4E5B9ull;
    constexpr uint64 M2 = 0x94D049BB133111EBull;
    uint64 h = 0x9E3779B97F4A7C15ull ^ length;
    for (; length >= 8; text += 8, length -= 8)
    {
        h = (h ^ loadIni8(text)) * M1;
        h ^= h >> 29;
    }
    uint64 tail = 0;
    if (length >= 4)
    {
        tail = loadIni4(text) | static_cast<uint64>(loadIni4(text + length - 4)) << 32;
    }
    else if (length > 0)
    {
        tail = static_cast<uint8>(text[0]) | static_cast<uint64>(static_cast<uint8>(text[length / 2])) << 8 |
               static_cast<uint64>(static_cast<uint8>(text[length - 1])) << 16;
    }
    h = (h ^ tail) * M2;
    h ^= h >> 31;
    h *= M1;
    h ^= h >> 32;
    return static_cast<uint32>(h);
}

void IniNameIndex::add(size_t position, uint32 hash)
{
    if (2 * (mUsed + 1) > mSlots.size())
    {
        std::vector<Slot> old(2 * mSlots.size());
        old.swap(mSlots);
        for (const Slot& entry : old)
        {
            if (entry.position != 0)
            {
                uint32 slot = entry.hash & mask();
                while (mSlots[slot].position != 0)
                {
                    slot = (slot + 1) & mask();
                }
                mSlots[slot] = entry;
            }
        }
    }
    uint32 slot = hash & mask();
    while (mSlots[slot].position != 0)
    {
        slot = (slot + 1) & mask();
    }
    mSlots[slot].hash = hash;
    mSlots[slot].position = static_cast<uint32>(position) + 1;
    ++mUsed;
}
} // namespace internal

qelIniFileHandler::qelIniFileHandler()
{
}

qelIniFileHandler::qelIniFileHandler(const qelIniFileHandler&)
{
}

qelIniFileHandler::~qelIniFileHandler()
{
}

qelIniFileHandler& qelIniFileHandler::operator=(const qelIniFileHandler&)
{
    return *this;
}

INIFILE* qelIniFileHandler::loadIni(const char* path)
{
    std::unique_ptr<platform::fs::StdFile> in = platform::fs::StdFile::open(path, "r");
    if (!in)
    {
        return nullptr;
    }
    INIFILE* file = createFile();
    if (file == nullptr)
    {
        return nullptr;
    }
    LineLoader loader(*this, *file);
    internal::IniLineReader lines(*in);
    char* line = nullptr;
    size_t length = 0;
    while (lines.next(line, length))
    {
        loader.take(line, length);
    }
    in->close();
    return file;
}

bool qelIniFileHandler::saveIni(const char* path, INIFILE* file)
{
    if (file == nullptr)
    {
        return false;
    }
    TextBuilder builder;
    builder.reserveFor(*file);
    if (!file->parameters.empty())
    {
        if (!builder.addParams(*file))
        {
            return false;
        }
        builder.endLine();
    }
    for (const INISECTION* section : sectionsOf(*file))
    {
        if (section != nullptr)
        {
            if (!builder.addHeader(*section) || !builder.addParams(*section))
            {
                return false;
            }
            builder.endLine();
        }
    }
    std::unique_ptr<platform::fs::StdFile> out = platform::fs::StdFile::open(path, "wb");
    if (!out)
    {
        return false;
    }
    const std::string& text = builder.text();
    bool ok = out->write(text.data(), text.size()) == text.size();
    ok = out->flush() && ok;
    ok = out->close() && ok;
    return ok;
}

bool qelIniFileHandler::setParam(const char* section, const char* name, INIFILE* file, const char* value)
{
    if (file == nullptr || !paramNameAllowed(name == nullptr ? "" : name, textLength(name)) ||
        !valueAllowed(value == nullptr ? "" : value, textLength(value)))
    {
        return false;
    }
    const bool direct = isPlain(*this);
    INISECTION* found = direct ? findSectionIn(*file, section) : findSection(section, file);
    if (found == nullptr)
    {
        return false;
    }
    INIPARAM* param = direct ? findParamIn(*found, name) : findParam(name, found);
    if (param != nullptr)
    {
        param->value = value;
        return true;
    }
    return (direct ? newParam(name, value, found) : createParam(name, value, found)) != nullptr;
}

bool qelIniFileHandler::getParam(const char* section, const char* name, INIFILE* file, qelString& out)
{
    if (file == nullptr)
    {
        return false;
    }
    const bool direct = isPlain(*this);
    INISECTION* found = direct ? findSectionIn(*file, section) : findSection(section, file);
    if (found == nullptr)
    {
        return false;
    }
    INIPARAM* param = direct ? findParamIn(*found, name) : findParam(name, found);
    if (param == nullptr)
    {
        return false;
    }
    out = param->value;
    return true;
}

INIPARAM* qelIniFileHandler::findParam(const char* name, INISECTION* section)
{
    if (section == nullptr)
    {
        return nullptr;
    }
    INIPARAM* param = findParamIn(*section, name);
    if (param != nullptr)
    {
        IniNameIndex::taint(section->parameters, param);
    }
    return param;
}

INISECTION* qelIniFileHandler::findSection(const char* name, INIFILE* file)
{
    if (file == nullptr)
    {
        return nullptr;
    }
    INISECTION* section = findSectionIn(*file, name);
    if (section != nullptr && section != file)
    {
        IniNameIndex::taint(file->sections, section);
    }
    return section;
}

void qelIniFileHandler::freeMem(INIFILE* file)
{
    if (file == nullptr)
    {
        return;
    }
    for (INIPARAM* param : paramsOf(*file))
    {
        delete param;
    }
    IniListAccess::records(file->parameters).clear();
    for (INISECTION* section : sectionsOf(*file))
    {
        if (section != nullptr)
        {
            for (INIPARAM* param : paramsOf(*section))
            {
                delete param;
            }
            IniListAccess::records(section->parameters).clear();
            delete section;
        }
    }
    IniListAccess::records(file->sections).clear();
    delete file;
}

INIFILE* qelIniFileHandler::createFile()
{
    return new INIFILE();
}

INISECTION* qelIniFileHandler::createSection(const char* name, INIFILE* file)
{
    INISECTION* section = newSection(name, file);
    if (section != nullptr)
    {
        IniNameIndex::taint(file->sections, section);
    }
    return section;
}

INIPARAM* qelIniFileHandler::createParam(const char* name, const char* value, INISECTION* section)
{
    INIPARAM* param = newParam(name, value, section);
    if (param != nullptr)
    {
        IniNameIndex::taint(section->parameters, param);
    }
    return param;
}
} // namespace config
} // namespace QELLIB
