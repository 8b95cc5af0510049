#pragma once
// A dictionary from unsigned 64-bit keys to strings: each key at most once, with a string of the
// map's own, and the keys in ascending unsigned order (0 first, 18446744073709551615 last).
//
// No operation is const and set takes a non-const string, because applications are compiled
// against exactly these signatures and virtual slots; set never changes its argument. Strings are
// stored and read back with qelString's assignment, so only the bytes before a first NUL travel.
//
// Copies and assignments (also to itself) leave two independent maps. The room of removed entries
// is kept for later ones until clear() or destruction. No lock: a map that several threads use is
// guarded by its users.

#include "qelListUInt64.h"
#include "qelString.h"
#include "qelTypes.h"

#include <memory>

namespace QELLIB
{
class QEL_API qelMapUint64String
{
public:
    qelMapUint64String();
    qelMapUint64String(const qelMapUint64String& other);
    virtual ~qelMapUint64String();
    qelMapUint64String& operator=(const qelMapUint64String& other);

    virtual bool containsKey(const uint64& key);
    // On a miss value is left exactly as it was.
    virtual bool get(const uint64& key, qelString& value);
    virtual void clear();
    // Every key once, ascending; a new list on each call.
    virtual qelListUInt64 getKeys();
    // Inserts or replaces.
    virtual void set(const uint64& key, qelString& value);
    // A missing key is no error.
    virtual void remove(const uint64& key);

private:
    class Impl;

    std::unique_ptr<Impl> mImpl;
};
} // namespace QELLIB
