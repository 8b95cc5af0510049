#include "qelIniFileHandler.h"

#include "qelPlatformFs.h"
#include "internal/qelIniNameIndex.h"

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

namespace QELLIB
{
namespace config
{
namespace
{
constexpr char CTRL_Z = 0x1A; // ends a text-mode file on reading
constexpr size_t READ_BLOCK = 64 * 1024;

size_t textLength(const char* text)
{
    return text == nullptr ? 0 : std::strlen(text);
}

// A record holds its lists themselves, never a derived class: calls that name the class use the
// inline size and get instead of going through the virtual table once per element.
uint32 countOf(const qelListIniParamPtr& list)
{
    return list.qelListIniParamPtr::size();
}

INIPARAM* paramAt(const qelListIniParamPtr& list, uint32 index)
{
    return list.qelListIniParamPtr::get(index);
}

uint32 countOf(const qelListIniSectionPtr& list)
{
    return list.qelListIniSectionPtr::size();
}

INISECTION* sectionAt(const qelListIniSectionPtr& list, uint32 index)
{
    return list.qelListIniSectionPtr::get(index);
}

uint64 load8(const char* bytes)
{
    uint64 value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

uint32 load4(const char* bytes)
{
    uint32 value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Names of one file mostly share their beginning and differ near the end ("key17 ", "key18 "):
// sizes first, then the last word, without a library call for the short names a file holds.
bool sameName(const qelString& name, const char* text, size_t length)
{
    if (name.size() != length)
    {
        return false;
    }
    const char* bytes = name.c_str();
    if (length >= 8)
    {
        if (load8(bytes + length - 8) != load8(text + length - 8))
        {
            return false;
        }
        return length <= 16 ? load8(bytes) == load8(text) : std::memcmp(bytes, text, length - 8) == 0;
    }
    if (length >= 4)
    {
        return load4(bytes + length - 4) == load4(text + length - 4) && load4(bytes) == load4(text);
    }
    for (size_t i = 0; i < length; ++i)
    {
        if (bytes[i] != text[i])
        {
            return false;
        }
    }
    return true;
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
using internal::IniNameIndex;

// The first record of the name. Records are plain structures whose names may be changed in place,
// which no index sees: so only a caller that knows no record was renamed (a load in progress,
// which runs no one else's code) asks the list's index; everyone else scans, and gets the first
// record of the name whatever was renamed.
template <class List, class Record>
Record* findFirst(List& list, const char* text, size_t length, bool scanMisses)
{
    const List& view = list; // a non-const get would count as a change
    if (!scanMisses)
    {
        IniNameIndex& index = IniNameIndex::synced(list);
        const uint32 position = index.find(view, text, length, hashIniName(text, length));
        return position != IniNameIndex::NONE ? view.List::get(position) : nullptr;
    }
    const uint32 count = view.List::size();
    for (uint32 i = 0; i < count; ++i)
    {
        Record* record = view.List::get(i);
        if (record != nullptr && sameName(record->name, text, length))
        {
            return record;
        }
    }
    return nullptr;
}

INIPARAM* findParamIn(INISECTION& section, const char* name, bool scanMisses)
{
    const char* text = name == nullptr ? "" : name;
    return findFirst<qelListIniParamPtr, INIPARAM>(section.parameters, text, std::strlen(text), scanMisses);
}

INISECTION* findSectionIn(INIFILE& file, const char* name, bool scanMisses)
{
    const char* text = name == nullptr ? "" : name;
    const size_t length = std::strlen(text);
    if (sameName(file.name, text, length))
    {
        return &file;
    }
    return findFirst<qelListIniSectionPtr, INISECTION>(file.sections, text, length, scanMisses);
}

// Appends the record, and lets an up-to-date index follow instead of being rebuilt.
template <class List, class Record>
void append(List& list, Record* record)
{
    IniNameIndex* index = IniNameIndex::current(list);
    list.add(record);
    if (index != nullptr)
    {
        index->follow(list, hashIniName(record->name.c_str(), record->name.size()));
    }
}

// Builds the whole file's text, checking each record as it goes, so that the file is opened only
// for a tree that reads back the same, and then written at once.
class TextBuilder
{
public:
    bool addParams(const INISECTION& section)
    {
        const uint32 count = countOf(section.parameters);
        for (uint32 i = 0; i < count; ++i)
        {
            const INIPARAM* param = paramAt(section.parameters, i);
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
        const uint32 count = countOf(file.sections);
        for (uint32 i = 0; i < count; ++i)
        {
            const INISECTION* section = sectionAt(file.sections, i);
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
        const uint32 count = countOf(section.parameters);
        for (uint32 i = 0; i < count; ++i)
        {
            const INIPARAM* param = paramAt(section.parameters, i);
            if (param != nullptr)
            {
                size += param->name.size() + param->value.size() + 3;
            }
        }
        return size;
    }

    std::string mText;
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
        h = (h ^ load8(text)) * M1;
        h ^= h >> 29;
    }
    uint64 tail = 0;
    if (length >= 4)
    {
        tail = load4(text) | static_cast<uint64>(load4(text + length - 4)) << 32;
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

void IniNameIndex::grow()
{
    std::vector<Slot> old(2 * mSlots.size());
    old.swap(mSlots);
    const uint32 mask = static_cast<uint32>(mSlots.size()) - 1;
    for (const Slot& entry : old)
    {
        if (entry.position != 0)
        {
            uint32 slot = entry.hash & mask;
            while (mSlots[slot].position != 0)
            {
                slot = (slot + 1) & mask;
            }
            mSlots[slot] = entry;
        }
    }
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
    INISECTION* current = file;
    // A handler of this very class runs no one else's code while it loads: nothing can rename a
    // record of the new tree, so lookups trust the indexes and the section a header names is
    // found once per header instead of once per line. A derived handler goes through setParam.
    const bool direct = typeid(*this) == typeid(qelIniFileHandler);
    INISECTION* target = file;

    // Lines are cut out of the block in place: the '=' and the line feed become the NUL ends of
    // the name and the value. One byte more than the block leaves room to end a last line that
    // has no line feed; a line longer than the block grows it.
    size_t capacity = READ_BLOCK;
    std::unique_ptr<char[]> block(new char[capacity + 1]);
    size_t begin = 0;
    size_t end = 0;
    bool ended = false;
    for (;;)
    {
        char* data = block.get();
        while (begin < end)
        {
            char* line = data + begin;
            char* lineFeed = static_cast<char*>(std::memchr(line, '\n', end - begin));
            if (lineFeed == nullptr)
            {
                if (!ended)
                {
                    break;
                }
                lineFeed = data + end; // the last line, without a line break
            }
            size_t length = static_cast<size_t>(lineFeed - line);
            begin += length + 1;
            const char* nul = static_cast<const char*>(std::memchr(line, '\0', length));
            if (nul != nullptr)
            {
                length = static_cast<size_t>(nul - line);
            }
            if (length > 0 && line[0] == '[')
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
                INISECTION* section = createSection(line, file);
                if (section != nullptr)
                {
                    current = section;
                    if (direct)
                    {
                        target = findSectionIn(*file, current->name.c_str(), false);
                    }
                }
                continue;
            }
            char* equals = static_cast<char*>(std::memchr(line, '=', length));
            if (equals != nullptr)
            {
                *equals = '\0';
                line[length] = '\0';
                if (!direct)
                {
                    setParam(current->name.c_str(), line, file, equals + 1);
                }
                else if (paramNameAllowed(line, static_cast<size_t>(equals - line)) &&
                         valueAllowed(equals + 1, static_cast<size_t>(line + length - equals - 1)))
                {
                    INIPARAM* param = findParamIn(*target, line, false);
                    if (param != nullptr)
                    {
                        param->value = equals + 1;
                    }
                    else
                    {
                        createParam(line, equals + 1, target);
                    }
                }
            }
        }
        if (ended)
        {
            break;
        }
        const size_t rest = end - begin;
        if (rest > capacity / 2)
        {
            std::unique_ptr<char[]> larger(new char[2 * capacity + 1]);
            std::memcpy(larger.get(), data + begin, rest);
            block = std::move(larger);
            capacity *= 2;
        }
        else if (begin > 0)
        {
            std::memmove(data, data + begin, rest);
        }
        begin = 0;
        end = rest;
        // A short read is the end of the file (or a read error, which ends it as well).
        const size_t wanted = capacity - end;
        const size_t got = in->read(block.get() + end, wanted);
        end += got;
        ended = got < wanted;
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
    const uint32 count = countOf(file->sections);
    for (uint32 i = 0; i < count; ++i)
    {
        const INISECTION* section = sectionAt(file->sections, i);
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
    INISECTION* found = findSection(section, file);
    if (found == nullptr)
    {
        return false;
    }
    INIPARAM* param = findParam(name, found);
    if (param != nullptr)
    {
        param->value = value;
        return true;
    }
    return createParam(name, value, found) != nullptr;
}

bool qelIniFileHandler::getParam(const char* section, const char* name, INIFILE* file, qelString& out)
{
    if (file == nullptr)
    {
        return false;
    }
    INISECTION* found = findSection(section, file);
    if (found == nullptr)
    {
        return false;
    }
    INIPARAM* param = findParam(name, found);
    if (param == nullptr)
    {
        return false;
    }
    out = param->value;
    return true;
}

INIPARAM* qelIniFileHandler::findParam(const char* name, INISECTION* section)
{
    return section == nullptr ? nullptr : findParamIn(*section, name, true);
}

INISECTION* qelIniFileHandler::findSection(const char* name, INIFILE* file)
{
    return file == nullptr ? nullptr : findSectionIn(*file, name, true);
}

void qelIniFileHandler::freeMem(INIFILE* file)
{
    if (file == nullptr)
    {
        return;
    }
    for (uint32 i = 0; i < countOf(file->parameters); ++i)
    {
        delete paramAt(file->parameters, i);
    }
    file->parameters.clear();
    for (uint32 i = 0; i < countOf(file->sections); ++i)
    {
        INISECTION* section = sectionAt(file->sections, i);
        if (section != nullptr)
        {
            for (uint32 k = 0; k < countOf(section->parameters); ++k)
            {
                delete paramAt(section->parameters, k);
            }
            section->parameters.clear();
            delete section;
        }
    }
    file->sections.clear();
    delete file;
}

INIFILE* qelIniFileHandler::createFile()
{
    return new INIFILE();
}

INISECTION* qelIniFileHandler::createSection(const char* name, INIFILE* file)
{
    if (file == nullptr || !sectionNameAllowed(name == nullptr ? "" : name, textLength(name)))
    {
        return nullptr;
    }
    std::unique_ptr<INISECTION> section(new INISECTION());
    section->name = name;
    append(file->sections, section.get());
    return section.release();
}

INIPARAM* qelIniFileHandler::createParam(const char* name, const char* value, INISECTION* section)
{
    if (section == nullptr || !paramNameAllowed(name == nullptr ? "" : name, textLength(name)) ||
        !valueAllowed(value == nullptr ? "" : value, textLength(value)))
    {
        return nullptr;
    }
    std::unique_ptr<INIPARAM> param(new INIPARAM());
    param->name = name;
    param->value = value;
    append(section->parameters, param.get());
    return param.release();
}
} // namespace config
} // namespace QELLIB
