#include "qelConnectionHandler.h"

#include "internal/qelNetHold.h"

#include "qelConnection.h"
#include "qelCriticalSection.h"
#include "qelIpAddress.h"
#include "qelSocketTcp.h"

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
} // namespace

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
    internal::SectionHold hold(mData->lock);
    mData->records.push_back(connection);
}

void qelConnectionHandler::remove(uint64 id)
{
    internal::SectionHold hold(mData->lock);
    const auto it = findLast(mData->records, [id](qelConnection& c) { return c.getId() == id; });
    if (it != mData->records.end())
    {
        mData->records.erase(it);
    }
}

void qelConnectionHandler::del(uint64 id)
{
    internal::SectionHold hold(mData->lock);
    const auto it = findLast(mData->records, [id](qelConnection& c) { return c.getId() == id; });
    if (it != mData->records.end())
    {
        qelConnection* const record = *it;
        mData->records.erase(it);
        delete record;
    }
}

qelConnection* qelConnectionHandler::get(const qelIpAddress& address, int port)
{
    internal::SectionHold hold(mData->lock);
    const auto it = findLast(
        mData->records, [&address, port](qelConnection& c) { return c.getPort() == port && c.getIp() == address; });
    return it != mData->records.end() ? *it : nullptr;
}

qelConnection* qelConnectionHandler::get(qelSocket* socket)
{
    internal::SectionHold hold(mData->lock);
    const auto it = findLast(mData->records,
                             [socket](qelConnection& c) { return static_cast<qelSocket*>(c.getSocket()) == socket; });
    return it != mData->records.end() ? *it : nullptr;
}

qelConnection* qelConnectionHandler::get(uint64 id)
{
    internal::SectionHold hold(mData->lock);
    const auto it = findLast(mData->records, [id](qelConnection& c) { return c.getId() == id; });
    return it != mData->records.end() ? *it : nullptr;
}

qelListUInt64 qelConnectionHandler::getAll()
{
    internal::SectionHold hold(mData->lock);
    qelListUInt64 ids;
    for (qelConnection* record : mData->records)
    {
        ids.add(record->getId());
    }
    return ids;
}

uint32 qelConnectionHandler::getSize()
{
    internal::SectionHold hold(mData->lock);
    return static_cast<uint32>(mData->records.size());
}

void qelConnectionHandler::deleteAll()
{
    internal::SectionHold hold(mData->lock);
    // Taken out first, so that a record's destructor never sees a registry that still lists it.
    std::vector<qelConnection*> records;
    records.swap(mData->records);
    for (qelConnection* record : records)
    {
        delete record;
    }
}
} // namespace net
} // namespace QELLIB
