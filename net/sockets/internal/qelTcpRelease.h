#pragma once
// How a TCP server releases connections it has taken out of its registry, and how the cleanup
// pass collects them while it holds the registry's lock so that it releases them after unlocking:
// no monitor is stopped or deleted under a registry lock, and the stops of many connections share
// one grace instead of waiting one after another.

#include <vector>

namespace QELLIB
{
namespace net
{
class qelConnection;
class qelConnectionHandler;

namespace tcp
{
namespace internal
{
typedef std::vector<qelConnection*> ConnectionRecords;

// Marks the calling thread as running a cleanup pass over registry that collects into records;
// null records ends the pass.
void setPassCollector(const qelConnectionHandler* registry, ConnectionRecords* records);
// Hands a record taken out of registry to the pass running on this thread over that registry:
// false when there is none, and the caller releases the record itself.
bool collectForPass(const qelConnectionHandler* registry, qelConnection* record);
// Asks every record's data monitor to stop, then for each record stops and deletes the monitor,
// closes and deletes the socket and deletes the record, in the records' order; records ends empty.
// Called with no registry lock held.
void releaseConnections(ConnectionRecords& records);
} // namespace internal
} // namespace tcp
} // namespace net
} // namespace QELLIB
