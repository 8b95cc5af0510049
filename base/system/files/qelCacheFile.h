#pragma once
// Whole file contents kept in memory, keyed by the path exactly as the caller wrote it, so that
// repeated reads within a time to live (3600 seconds at first) come from memory. Each entry
// expires its time to live after its load; every lookup first purges the expired entries, so an
// expired file is read from disk again at its next request. Two spellings of one file are two
// entries. Files are read through qelFile in READ mode, which creates a missing file (empty) in a
// writable folder.
//
// Not copyable: a copy would share the private cache. No locks: one thread at a time, or the
// caller serialises access.

#include "qelCacheT.h"
#include "qelMemoryBuffer.h"
#include "qelString.h"
#include "qelTypes.h"

#include <memory>

namespace QELLIB
{
class QEL_API qelCacheFile
{
public:
    // A file's content as it was loaded; copied member-wise and deeply.
    struct FILE_DATA
    {
        uint32 size = 0;         // the size the file announced when it was loaded
        qelMemoryBuffer content; // exactly size bytes; zeros where the file delivered fewer
    };

    qelCacheFile(); // empty, a time to live of 3600 seconds
    qelCacheFile(const qelCacheFile&) = delete;
    qelCacheFile& operator=(const qelCacheFile&) = delete;
    virtual ~qelCacheFile();

    // Empties the cache.
    virtual void clear();
    // The content from the cache, loaded through the one-argument reload when it is not there.
    // False when it cannot be loaded (data unchanged), and when the entry loaded with a time to
    // live of 0 expired in the same call because the second changed meanwhile. False too when
    // memory runs short for the copy: data is then empty.
    virtual bool retreive(const char* path, FILE_DATA& data);
    // Reads the file now, caches a copy for the time to live (replacing an entry of the same path)
    // and hands the content to data. False, with data and the cache unchanged, when the path is
    // null, the file cannot be opened (a folder neither) or it has 4 GiB or more. False too when
    // memory runs short: data is then empty and the path has no entry.
    virtual bool reload(const char* path, FILE_DATA& data);
    // reload(path, data) into a record that is then discarded.
    virtual bool reload(const char* path);
    // For files loaded from then on; cached entries keep their expiry. A negative value counts as
    // 0 (an entry valid within the second of its loading) but getTTL returns it as it was set.
    virtual void setTTL(int seconds);
    virtual int getTTL();

private:
    class Impl;
    std::unique_ptr<Impl> mImpl; // never null
};

extern template class qelCacheT<qelString, qelCacheFile::FILE_DATA>;
} // namespace QELLIB
