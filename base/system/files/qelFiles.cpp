#include "qelFiles.h"

#include "qelFileCriteria.h"
#include "qelFileCriteriaAll.h"
#include "qelFileCriteriaDefault.h"
#include "qelPlatformFs.h"
#include "qelPlatformFsItems.h"
#include "qelPlatformFsTree.h"
#include "qelStringConverter.h"
#include "qelStringTokenizer.h"
#include "internal/qelExactClass.h"
#include "internal/qelFileOperations.h"
#include "internal/qelFileQueries.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace QELLIB
{
namespace fs = platform::fs;

namespace
{
// One piece of a line as the text readers see it: fgets into a buffer of this size.
constexpr sint32 LINE_BUFFER_SIZE = 10240;

const char INVALID_CHARACTERS[] = "<>\\:\"*?|\r\n";

qelFileAttributes toFileAttributes(const char* name, uint32 bits)
{
    qelFileAttributes attributes(qelFileAttributes::None);
    if ((bits & fs::ATTRIBUTE_DIRECTORY) != 0)
    {
        attributes.setFlags(qelFileAttributes::Folder, true);
        if (std::strcmp(name, ".") == 0)
        {
            attributes.setFlags(qelFileAttributes::CurrentFolder, true);
        }
        else if (std::strcmp(name, "..") == 0)
        {
            attributes.setFlags(qelFileAttributes::ParentFolder, true);
        }
    }
    else
    {
        attributes.setFlags(qelFileAttributes::File, true);
    }
    if ((bits & fs::ATTRIBUTE_ARCHIVE) != 0)
    {
        attributes.setFlags(qelFileAttributes::Archive, true);
    }
    if ((bits & fs::ATTRIBUTE_HIDDEN) != 0)
    {
        attributes.setFlags(qelFileAttributes::Hidden, true);
    }
    if ((bits & fs::ATTRIBUTE_READONLY) != 0)
    {
        attributes.setFlags(qelFileAttributes::ReadOnly, true);
    }
    if ((bits & fs::ATTRIBUTE_SYSTEM) != 0)
    {
        attributes.setFlags(qelFileAttributes::System, true);
    }
    return attributes;
}

uint32 toPlatformAttributes(const qelFileAttributes& attributes)
{
    uint32 bits = fs::ATTRIBUTE_NORMAL;
    if (attributes.isFlagsEnabled(qelFileAttributes::Archive))
    {
        bits |= fs::ATTRIBUTE_ARCHIVE;
    }
    if (attributes.isFlagsEnabled(qelFileAttributes::Hidden))
    {
        bits |= fs::ATTRIBUTE_HIDDEN;
    }
    if (attributes.isFlagsEnabled(qelFileAttributes::ReadOnly))
    {
        bits |= fs::ATTRIBUTE_READONLY;
    }
    if (attributes.isFlagsEnabled(qelFileAttributes::System))
    {
        bits |= fs::ATTRIBUTE_SYSTEM;
    }
    return bits;
}

bool isEmptyText(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

// A name holding '\' would read as more than one component once it is part of a path.
bool isListableName(const std::string& name)
{
    return name.find('\\') == std::string::npos;
}

// The length of a line piece without its line feed (fgets leaves at most one, at the end).
size_t pieceLength(const char* piece)
{
    size_t length = std::strlen(piece);
    if (length > 0 && piece[length - 1] == '\n')
    {
        --length;
    }
    return length;
}

// The lines of a file as the text-mode line reader gives them, without reading them one by one:
// big blocks in binary, split in place. Text mode reads CR LF as LF, keeps a lone CR and ends at
// the first 0x1A; the reader cuts a line after LINE_BUFFER_SIZE - 1 bytes (a line feed counts as
// one) and every piece becomes one entry, up to its first NUL and without its line feed.
class LineSplitter
{
public:
    // lines is empty and grows by one entry per piece.
    explicit LineSplitter(qelListString& lines) : mLines(lines) {}

    void read(fs::StdFile& file)
    {
        std::unique_ptr<char[]> block(new char[READ_BLOCK]);
        size_t kept = 0; // the start of an unfinished line, moved to the front
        for (;;)
        {
            const size_t want = READ_BLOCK - kept;
            const size_t got = file.read(block.get() + kept, want);
            bool ended = got < want; // the end of the file, or an error
            bool failed = ended && file.error();
            const char* at = block.get();
            const char* end = at + kept + got;
            const char* stop = static_cast<const char*>(std::memchr(at + kept, 0x1A, got));
            if (stop != nullptr)
            {
                end = stop; // the reader stops there, before any later error
                ended = true;
                failed = false;
            }
            const char* feed;
            while ((feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)))) != nullptr)
            {
                const char* lineEnd = feed > at && feed[-1] == '\r' ? feed - 1 : feed;
                addLine(at, static_cast<size_t>(lineEnd - at));
                at = feed + 1;
            }
            // Without a line feed in reach, a piece is known once one more byte follows it: that
            // byte shows that a CR at the piece's end is no CR LF.
            while (static_cast<size_t>(end - at) > PIECE)
            {
                addPiece(at, PIECE);
                at += PIECE;
            }
            const size_t rest = static_cast<size_t>(end - at);
            if (ended)
            {
                // At the end a lone CR stays; after a failed read only a full piece whose last byte
                // needs no look past it was complete.
                if (rest > 0 && (!failed || (rest == PIECE && at[PIECE - 1] != '\r')))
                {
                    addPiece(at, rest);
                }
                break;
            }
            std::memmove(block.get(), at, rest);
            kept = rest;
        }
    }

private:
    static constexpr size_t READ_BLOCK = size_t(1) << 16;
    static constexpr size_t PIECE = LINE_BUFFER_SIZE - 1;

    // A line without its line feed: the pieces the reader cuts it into, the feed in the last one.
    void addLine(const char* text, size_t length)
    {
        while (length >= PIECE)
        {
            addPiece(text, PIECE);
            text += PIECE;
            length -= PIECE;
        }
        addPiece(text, length);
    }

    // The string is made once and moved into a place that the list grew with an empty string.
    void addPiece(const char* text, size_t length)
    {
        qelString line = qelString::extractString(text, static_cast<uint32>(length));
        if (mFilled == mLines.size())
        {
            mLines.add(mEmpty);
        }
        mLines[mFilled++] = std::move(line);
    }

    qelListString& mLines;
    const qelString mEmpty;
    uint32 mFilled = 0;
};

// The recursive listing: the walk reads what the criteria need, and a folder the criteria turn
// down is not entered.
class Listing : public fs::TreeVisitor
{
public:
    Listing(qelListString& list, bool recursive, bool fullPaths, qelFileCriteria* criteria)
        : mList(list), mRecursive(recursive), mFullPaths(fullPaths), mCriteria(criteria)
    {
    }

    // The library's own criteria look at kinds only; any other may test every attribute.
    uint32 reads() const
    {
        const bool kindsOnly = mCriteria == nullptr || rtti::isExactly<qelFileCriteriaDefault>(*mCriteria) ||
                               rtti::isExactly<qelFileCriteriaAll>(*mCriteria);
        return fs::TREE_DOTS | (kindsOnly ? 0 : fs::TREE_STATUS);
    }

    fs::TreeStep visit(const fs::TreeEntry& entry) override
    {
        const qelFileAttributes attributes = toFileAttributes(entry.name.c_str(), entry.attributes);
        if (mCriteria != nullptr && !mCriteria->accept(entry.path.c_str(), attributes))
        {
            return fs::TreeStep::Skip;
        }
        mList.add(qelString(mFullPaths ? entry.path.c_str() : entry.name.c_str()));
        // A link to a folder is listed as a folder but never entered (the walk never enters one).
        return mRecursive ? fs::TreeStep::Enter : fs::TreeStep::Skip;
    }

private:
    qelListString& mList;
    bool mRecursive;
    bool mFullPaths;
    qelFileCriteria* mCriteria;
};
} // namespace

qelFiles::qelFiles()
{
}

qelFiles::qelFiles(const qelFiles&)
{
}

qelFiles::~qelFiles()
{
}

bool qelFiles::fileExists(const char* path)
{
    return internal::fileExists(path);
}

bool qelFiles::folderExists(const char* path)
{
    return internal::folderExists(path);
}

qelFileAttributes qelFiles::getItemAttributes(const char* path)
{
    if (!fileExists(path) && !folderExists(path))
    {
        return qelFileAttributes(qelFileAttributes::None);
    }
    uint32 bits = fs::getAttributes(path);
    if (bits == fs::INVALID_ATTRIBUTES)
    {
        // Gone since the existence test: as if it had never been there.
        return qelFileAttributes(qelFileAttributes::None);
    }
    return toFileAttributes(path, bits);
}

bool qelFiles::setFileAttributes(const char* path, const qelFileAttributes& attributes)
{
    return path != nullptr && fs::setAttributes(path, toPlatformAttributes(attributes));
}

const char* qelFiles::getFileInvalidCharacters()
{
    return INVALID_CHARACTERS;
}

qelString qelFiles::getCurrentFolder()
{
    return qelString(fs::getCurrentFolder().c_str());
}

uint64 qelFiles::getFileSize(const char* path)
{
    return internal::fileSize(path);
}

uint32 qelFiles::getFolderSize(const char* path)
{
    if (!folderExists(path))
    {
        return 0;
    }
    // Each file's size as getFileSize gives it: a link to a file counts its target, and a file
    // that cannot be read counts nothing. Opened through the tree, so a pipe cannot hold it.
    struct Sizes : fs::TreeVisitor
    {
        fs::TreeFolders folders;
        uint32 total = 0;
        fs::TreeStep visit(const fs::TreeEntry& entry) override
        {
            if (entry.kind == fs::EntryKind::Folder)
            {
                return fs::TreeStep::Enter;
            }
            total += static_cast<uint32>(internal::fileSize(folders.openFile(entry.relative, "rb", true)));
            return fs::TreeStep::Skip;
        }
    } sizes;
    if (sizes.folders.open(path))
    {
        fs::walkTree(path, 0, sizes);
    }
    return sizes.total;
}

uint32 qelFiles::getNumFilesInFolder(const char* path, bool recursive)
{
    qelListString entries;
    qelFileCriteriaDefault criteria;
    getFiles(path, entries, recursive, false, &criteria);
    return entries.size();
}

qelString qelFiles::getUserFriendlySize(uint64 size)
{
    qelFileSizeUnit unit(qelFileSizeUnit::Terabytes);
    if (size < 1024ULL)
    {
        unit = qelFileSizeUnit::Bytes;
    }
    else if (size < 1024000ULL)
    {
        unit = qelFileSizeUnit::Kilobytes;
    }
    else if (size < 1048576000ULL)
    {
        unit = qelFileSizeUnit::Megabytes;
    }
    else if (size < 1073741824000ULL)
    {
        unit = qelFileSizeUnit::Gigabytes;
    }
    return getUserFriendlySize(size, unit);
}

qelString qelFiles::getUserFriendlySize(uint64 size, qelFileSizeUnit unit)
{
    uint64 hundredths = 0;
    const char* suffix = "";
    switch (unit.getValue())
    {
    case qelFileSizeUnit::Bytes:
    {
        qelString text = qelStringConverter::toString(size);
        text.append(" bytes");
        return text;
    }
    case qelFileSizeUnit::Kilobytes:
        hundredths = (size * 100ULL) / 1024ULL;
        suffix = " KB";
        break;
    case qelFileSizeUnit::Megabytes:
        hundredths = ((size / 1024ULL) * 100ULL) / 1024ULL;
        suffix = " MB";
        break;
    case qelFileSizeUnit::Gigabytes:
        hundredths = ((size / 1024ULL) * 100ULL) / 1048576ULL;
        suffix = " GB";
        break;
    case qelFileSizeUnit::Terabytes:
        hundredths = ((size / 1024ULL) * 100ULL) / 1073741824ULL;
        suffix = " TB";
        break;
    default:
        break;
    }
    qelString text = qelStringConverter::format("%.2f", static_cast<double>(hundredths) / 100.0);
    text.append(suffix);
    return text;
}

void qelFiles::getFiles(const char* folder, qelListString& names)
{
    names.clear();
    // The empty path never means the current folder (nor, with the separator added, the root).
    if (isEmptyText(folder))
    {
        return;
    }
    std::string pattern(folder);
    pattern.append("\\*.*");
    std::vector<fs::FindEntry> entries;
    if (!fs::findEntries(pattern.c_str(), entries))
    {
        return;
    }
    for (const fs::FindEntry& entry : entries)
    {
        if (isListableName(entry.name))
        {
            names.add(qelString(entry.name.c_str()));
        }
    }
}

void qelFiles::getFiles(const char* folder, qelListString& list, bool recursive, bool fullPaths,
                        qelFileCriteria* criteria)
{
    if (isEmptyText(folder))
    {
        return;
    }
    Listing listing(list, recursive, fullPaths, criteria);
    fs::walkTree(folder, listing.reads(), listing);
}

bool qelFiles::loadFile(const char* path, qelMemoryBuffer& buffer)
{
    uint64 fullSize = getFileSize(path);
    // A size that does not fit 32 bits would load only its remainder: refuse it.
    if (fullSize == 0 || fullSize > MAX_UINT32)
    {
        buffer.clear();
        return false;
    }
    uint32 size = static_cast<uint32>(fullSize);
    if (!buffer.allocate(size) || buffer.getSize() != size)
    {
        buffer.clear();
        return false;
    }
    std::unique_ptr<fs::StdFile> file = fs::StdFile::open(path, "rb");
    if (file == nullptr)
    {
        buffer.clear();
        return false;
    }
    size_t read = file->read(buffer.getBuffer(), size);
    file->close();
    if (read != size)
    {
        buffer.clear();
        return false;
    }
    return true;
}

void qelFiles::getTextFileContent(const char* path, qelString& content)
{
    qelMemoryBuffer buffer;
    if (loadFile(path, buffer))
    {
        // Up to the first NUL, read in place: the buffer is not grown by a terminator.
        content = qelString::extractString(reinterpret_cast<const char*>(buffer.getBuffer()), buffer.getSize());
    }
}

void qelFiles::getTextFileContent(const char* path, qelMemoryBuffer& content)
{
    if (!loadFile(path, content))
    {
        content.clear();
    }
}

void qelFiles::getTextFileContent(const char* path, qelListString& lines)
{
    lines.clear();
    std::unique_ptr<fs::StdFile> file = fs::StdFile::open(path, "rb");
    if (file == nullptr)
    {
        return;
    }
    LineSplitter(lines).read(*file);
}

uint32 qelFiles::getLinesInFile(const char* path)
{
    std::unique_ptr<fs::StdFile> file = fs::StdFile::open(path, "r");
    if (file == nullptr)
    {
        return 0;
    }
    std::vector<char> piece(LINE_BUFFER_SIZE);
    uint32 count = 0;
    while (file->readLine(piece.data(), LINE_BUFFER_SIZE) != nullptr)
    {
        ++count;
    }
    return count;
}

uint32 qelFiles::find(const char* path, const char* text)
{
    return find(path, 0, text);
}

uint32 qelFiles::find(const char* path, uint32 start, const char* text)
{
    std::unique_ptr<fs::StdFile> file = fs::StdFile::open(path, "r");
    if (file == nullptr)
    {
        return 0;
    }
    if (start != 0 && !file->seek(start, fs::StdFile::SeekOrigin::Begin))
    {
        return 0;
    }
    const char* sought = text != nullptr ? text : "";
    std::vector<char> piece(LINE_BUFFER_SIZE);
    uint32 position = start;
    while (file->readLine(piece.data(), LINE_BUFFER_SIZE) != nullptr)
    {
        size_t length = pieceLength(piece.data());
        piece[length] = '\0';
        const char* found = std::strstr(piece.data(), sought);
        if (found != nullptr)
        {
            return position + static_cast<uint32>(found - piece.data());
        }
        position += static_cast<uint32>(length) + 1;
    }
    return 0;
}

void qelFiles::getFileExtention(const char* name, qelString& extension)
{
    if (name == nullptr)
    {
        return;
    }
    // Copied first: name may be the output's own text.
    std::string text(name);
    size_t dot = text.rfind('.');
    if (dot == std::string::npos)
    {
        extension.append(text.c_str());
    }
    else
    {
        extension = text.c_str() + dot + 1;
    }
}

void qelFiles::splitPaths(const char* path, qelString& folder, qelString& name)
{
    const char* text = path != nullptr ? path : "";
    const char* separator = std::strrchr(text, '\\');
    // Copied before either output changes: path may be one of them.
    std::string folderPart;
    std::string namePart;
    if (separator == nullptr)
    {
        folderPart = ".\\";
        namePart = text;
    }
    else
    {
        folderPart.assign(text, static_cast<size_t>(separator - text) + 1);
        namePart = separator + 1;
    }
    folder = folderPart.c_str();
    name = namePart.c_str();
}

void qelFiles::getFileName(const char* path, qelString& name)
{
    qelString folder;
    splitPaths(path, folder, name);
}

void qelFiles::getFolderName(const char* path, qelString& folder)
{
    qelString name;
    splitPaths(path, folder, name);
}

void qelFiles::getParentName(const char* path, qelString& parent)
{
    std::string text(path != nullptr ? path : "");
    if (!text.empty() && text.back() == '\\')
    {
        text.pop_back();
    }
    getFolderName(text.c_str(), parent);
}

void qelFiles::splitPaths(const char* path, qelListString& pieces)
{
    if (path == nullptr)
    {
        return;
    }
    qelStringTokenizer tokenizer(path, "\\");
    while (tokenizer.hasMoreTokens())
    {
        pieces.add(tokenizer.nextToken());
    }
}

void qelFiles::concat(const char* first, const char* second, qelString& result)
{
    std::string joined;
    internal::joinPath(first, second, joined);
    result = joined.c_str();
}

qelString qelFiles::concat(const char* first, const char* second)
{
    qelString result;
    concat(first, second, result);
    return result;
}

bool qelFiles::isWildcardPath(const char* path)
{
    return path != nullptr && std::strpbrk(path, "*?") != nullptr;
}

void qelFiles::expand(const char* pattern, qelListString& results)
{
    std::string text(pattern != nullptr ? pattern : "");
    size_t open = text.find('[');
    size_t close = open == std::string::npos ? std::string::npos : text.find(']', open);
    if (close == std::string::npos)
    {
        results.add(qelString(text.c_str()));
        return;
    }
    std::string prefix = text.substr(0, open);
    std::string suffix = text.substr(close + 1);
    for (size_t i = open + 1; i < close; ++i)
    {
        std::string one = prefix;
        one.push_back(text[i]);
        one.append(suffix);
        results.add(qelString(one.c_str()));
    }
}

bool qelFiles::createFile(const char* path, uint32 size)
{
    return internal::FileOperations::createFile(path, size);
}

bool qelFiles::createFolder(const char* path)
{
    return internal::FileOperations::createFolder(path);
}

bool qelFiles::deleteFile(const char* path)
{
    return deleteFile(path, false);
}

bool qelFiles::deleteFile(const char* path, bool wipe)
{
    return internal::FileOperations::deleteFile(path, wipe);
}

bool qelFiles::deleteFolder(const char* path)
{
    return deleteFolder(path, false);
}

bool qelFiles::deleteFolder(const char* path, bool wipe)
{
    return internal::FileOperations::deleteFolder(path, wipe);
}

bool qelFiles::copyFile(const char* source, const char* target)
{
    return internal::FileOperations::copyFile(source, target);
}

bool qelFiles::copyFolder(const char* source, const char* target)
{
    return internal::FileOperations::copyFolder(source, target);
}

bool qelFiles::rename(const char* from, const char* to)
{
    return internal::FileOperations::rename(from, to);
}

bool qelFiles::processFilesOperation(const qelFileOperationType& type, const qelListString& sources,
                                     const qelListString* targets, const qelFileOperationFlag& flags)
{
    return internal::FileOperations::processFilesOperation(type, sources, targets, flags);
}

bool qelFiles::processFilesOperation(const qelFileOperationType& type, const qelListString& sources, const char* target,
                                     const qelFileOperationFlag& flags)
{
    if (target == nullptr)
    {
        return processFilesOperation(type, sources, static_cast<const qelListString*>(nullptr), flags);
    }
    qelListString targets;
    targets.add(qelString(target));
    return processFilesOperation(type, sources, &targets, flags);
}
} // namespace QELLIB
