#include "qelConnectionHandler.h"

#include "qelConnection.h"
#include "qelCriticalSection.h"
#include "qelIpAddress.h"
#include "qelSocketTcp.h"
#include "internal/qelConnectionChanges.h"
#include "internal/qelExactClass.h"
#include "internal/qelScopeHold.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace QELLIB
{
namespace net
{
class qelConnectionHandler::Data
{
public:
    qelCriticalSection lock;
    std::vector<qelConnection*> records; // registration order

    // Look-ups by id and by socket through hash indexes, without calling every record. They are
    // trusted only while every record is exactly a qelConnection: its id never changes, and its
    // socket only through setSocket, whose calls the process counts (the socket index is built
    // again when that count moved). With a record of another class every look-up scans.
    struct Entry
    {
        qelConnection* last; // the one registered last
        uint32 count;        // how many registered records have the key
    };
    uint32 derived = 0; // records of other classes
    std::unordered_map<uint64, Entry> byId;
    std::unordered_map<qelSocket*, Entry> bySocket;
    bool socketsBuilt = false;
    uint64 socketsAt = 0; // the count of socket changes bySocket stands for

    bool indexed() const { return derived == 0; }
    bool socketsCurrent() const { return socketsBuilt && socketsAt == internal::connectionSocketChanges(); }

    template <typename Key>
    static void count(std::unordered_map<Key, Entry>& index, const Key& key, qelConnection* record)
    {
        Entry& entry = index[key];
        entry.last = record;
        ++entry.count;
    }

    void addRecord(qelConnection* record);
    // The position of the last registered record with this id, or the end.
    std::vector<qelConnection*>::iterator lastWithId(uint64 id);
    // Takes out the record at this position (the registry's own records, the last of equal ones).
    void eraseAt(std::vector<qelConnection*>::iterator position);
    void buildSockets();
    void clear();
};

namespace
{
// The last registered record that matches, so that a newer record hides an older one.
template <typename Match>
std::vector<qelConnection*>::iterator findLast(std::vector<qelConnection*>& records, Match match)
{
    for (auto it = records.end(); it != records.begin();)
    {
        --it;
        if (match(**it))
        {
            return it;
        }
    }
    return records.end();
}

bool isExact(const qelConnection& record)
{
    // Only the library's own class: a derived one may answer getId and getSocket as it likes.
    return rtti::isExactly<qelConnection>(record);
}

qelSocket* socketOf(qelConnection& record)
{
    return static_cast<qelSocket*>(record.getSocket());
}
} // namespace

void qelConnectionHandler::Data::addRecord(qelConnection* record)
{
    records.push_back(record);
    if (!isExact(*record))
    {
        ++derived;
        byId.clear();
        socketsBuilt = false;
        return;
    }
    if (!indexed())
    {
        return;
    }
    count(byId, record->getId(), record);
    if (socketsCurrent())
    {
        count(bySocket, socketOf(*record), record);
    }
}

std::vector<qelConnection*>::iterator qelConnectionHandler::Data::lastWithId(uint64 id)
{
    if (!indexed())
    {
        return findLast(records, [id](qelConnection& c) { return c.getId() == id; });
    }
    const auto found = byId.find(id);
    if (found == byId.end())
    {
        return records.end();
    }
    // Only the pointers are compared: no record is called.
    const auto it = std::find(records.rbegin(), records.rend(), found->second.last);
    return it == records.rend() ? records.end() : std::prev(it.base());
}

void qelConnectionHandler::Data::buildSockets()
{
    bySocket.clear();
    socketsAt = internal::connectionSocketChanges();
    for (qelConnection* record : records)
    {
        count(bySocket, socketOf(*record), record);
    }
    socketsBuilt = true;
}

void qelConnectionHandler::Data::eraseAt(std::vector<qelConnection*>::iterator position)
{
    qelConnection* const record = *position;
    const bool wasIndexed = indexed();
    const bool socketsWereCurrent = wasIndexed && socketsCurrent();
    records.erase(position);
    if (!isExact(*record))
    {
        if (--derived == 0)
        {
            // Every record is exact again: the id index from scratch, the socket index when asked.
            byId.clear();
            for (qelConnection* kept : records)
            {
                count(byId, kept->getId(), kept);
            }
        }
        return;
    }
    if (!wasIndexed)
    {
        return;
    }
    // The key's last record again when the one taken out was it (only records with equal keys).
    auto uncount = [this, record](auto& index, const auto& key, auto keyOf) {
        auto found = index.find(key);
        if (found == index.end())
        {
            return;
        }
        if (--found->second.count == 0)
        {
            index.erase(found);
            return;
        }
        if (found->second.last == record)
        {
            for (auto it = records.rbegin(); it != records.rend(); ++it)
            {
                if (keyOf(**it) == key)
                {
                    found->second.last = *it;
                    break;
                }
            }
        }
    };
    uncount(byId, record->getId(), [](qelConnection& c) { return c.getId(); });
    if (socketsWereCurrent)
    {
        uncount(bySocket, socketOf(*record), socketOf);
    }
    else
    {
        socketsBuilt = false;
    }
}

void qelConnectionHandler::Data::clear()
{
    records.clear();
    derived = 0;
    byId.clear();
    bySocket.clear();
    socketsBuilt = false;
}

qelConnectionHandler::qelConnectionHandler() : mData(new Data)
{
}

qelConnectionHandler::~qelConnectionHandler()
{
    delete mData;
}

void qelConnectionHandler::lock()
{
    mData->lock.enter();
}

void qelConnectionHandler::unlock()
{
    mData->lock.leave();
}

void qelConnectionHandler::add(qelConnection* connection)
{
    QELLIB::internal::SectionHold hold(mData->lock);
    mData->addRecord(connection);
}

void qelConnectionHandler::remove(uint64 id)
{
    QELLIB::internal::SectionHold hold(mData->lock);
    const auto it = mData->lastWithId(id);
    if (it != mData->records.end())
    {
        mData->eraseAt(it);
    }
}

void qelConnectionHandler::del(uint64 id)
{
    QELLIB::internal::SectionHold hold(mData->lock);
    const auto it = mData->lastWithId(id);
    if (it != mData->records.end())
    {
        qelConnection* const record = *it;
        mData->eraseAt(it);
        delete record;
    }
}

qelConnection* qelConnectionHandler::get(const qelIpAddress& address, int port)
{
    QELLIB::internal::SectionHold hold(mData->lock);
    const auto it = findLast(
        mData->records, [&address, port](qelConnection& c) { return c.getPort() == port && c.getIp() == address; });
    return it != mData->records.end() ? *it : nullptr;
}

qelConnection* qelConnectionHandler::get(qelSocket* socket)
{
    QELLIB::internal::SectionHold hold(mData->lock);
    Data& data = *mData;
    if (data.indexed())
    {
        if (!data.socketsCurrent())
        {
            data.buildSockets();
        }
        const auto found = data.bySocket.find(socket);
        return found != data.bySocket.end() ? found->second.last : nullptr;
    }
    const auto it = findLast(data.records, [socket](qelConnection& c) { return socketOf(c) == socket; });
    return it != data.records.end() ? *it : nullptr;
}

qelConnection* qelConnectionHandler::get(uint64 id)
{
    QELLIB::internal::SectionHold hold(mData->lock);
    const auto it = mData->lastWithId(id);
    return it != mData->records.end() ? *it : nullptr;
}

qelListUInt64 qelConnectionHandler::getAll()
{
    QELLIB::internal::SectionHold hold(mData->lock);
    qelListUInt64 ids;
    for (qelConnection* record : mData->records)
    {
        ids.add(record->getId());
    }
    return ids;
}

uint32 qelConnectionHandler::getSize()
{
    QELLIB::internal::SectionHold hold(mData->lock);
    return static_cast<uint32>(mData->records.size());
}

void qelConnectionHandler::deleteAll()
{
    QELLIB::internal::SectionHold hold(mData->lock);
    // Taken out first, so that a record's destructor never sees a registry that still lists it.
    std::vector<qelConnection*> records;
    records.swap(mData->records);
    mData->clear();
    for (qelConnection* record : records)
    {
        delete record;
    }
}
} // namespace net
} // namespace QELLIB
