#pragma once
// The registry of a server's, client's or peer's connections: a lockable list of qelConnection
// records in registration order, looked up by id, by socket or by peer address and port.
//
// Every operation holds the registry's lock for its whole run. The lock is re-entrant: a caller
// that holds it (lock() ... unlock()) may call every operation and keeps the registry unchanged
// meanwhile. A record returned by get is owned by the registry's owner and stays valid only while
// the caller holds the lock: another thread may remove and delete it as soon as the lock is free.
//
// The registry does not own its records either: remove takes one out, del and deleteAll delete
// them, and the destructor leaves any record still registered alive (owners empty the registry
// before destroying it). Not to be destroyed while a thread holds or waits for its lock.

#include "qelILockable.h"
#include "qelListUInt64.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class qelConnection;
class qelIpAddress;
class qelSocket;

class QEL_API qelConnectionHandler : public virtual qelILockable
{
public:
    qelConnectionHandler(); // empty
    // Releases the lock and the list, not the records in it.
    ~qelConnectionHandler() override;

    qelConnectionHandler(const qelConnectionHandler&) = delete;
    qelConnectionHandler& operator=(const qelConnectionHandler&) = delete;

    void lock() override;   // enters the re-entrant lock
    void unlock() override; // leaves it once

    // Appends the record (not null); no duplicate check.
    virtual void add(qelConnection* connection);
    // Takes the record with this id out without deleting it; nothing when there is none.
    virtual void remove(uint64 id);
    // Takes the record with this id out and deletes it; nothing when there is none.
    virtual void del(uint64 id);
    // The record with this port and an equal address, the one registered last when several
    // match; null when none. Valid only while the lock is held.
    virtual qelConnection* get(const qelIpAddress& address, int port);
    // The record holding this socket pointer, the one registered last when several do; null when
    // none. Valid only while the lock is held.
    virtual qelConnection* get(qelSocket* socket);
    // The record with this id; null when none. Valid only while the lock is held.
    virtual qelConnection* get(uint64 id);
    // The ids of all records in registration order, taken under the lock.
    virtual qelListUInt64 getAll();
    virtual uint32 getSize();
    // Deletes every record and empties the registry.
    virtual void deleteAll();

private:
    class Data;
    Data* mData; // owned
};
} // namespace net
} // namespace QELLIB
