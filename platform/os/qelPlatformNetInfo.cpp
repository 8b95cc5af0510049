/*
 * Reports the machine's network adapters, builds an interface list from them, resolves host names
 * and addresses, and gives the local host name, each public service setting the last error on
 * failure. readAdapters either copies the adapters a test installed with setTestAdapters or reads
 * getifaddrs, merging every entry of an interface into one Adapter, sorting by index and adding
 * multicast groups and name servers read from configuration files. Look-ups go through resolve,
 * which retries the re-entrant resolver with a doubling buffer. failNextLookUp arms a one-shot
 * failure that takeLookUpSeam consumes, recording the name asked for takeFailedLookUpName. The
 * look-up services and getLocalHostName refuse with WSANOTINITIALISED while startupCount is zero.
 */
#include "qelPlatformNetInfo.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <limits.h>
#include <linux/if_packet.h>
#include <map>
#include <mutex>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

#include "internal/qelPlatformErrors.h"
#include "internal/qelPlatformNetParsers.h"
#include "internal/qelPlatformSmallFile.h"

// The network helpers speak Windows Sockets numbers, like the stand-in: a helper here returns 0 or
// such a number.

namespace QELLIB
{
namespace platform
{
namespace net
{
namespace
{
// Cap on the bytes readSmallFile takes from /proc/net/igmp and /etc/resolv.conf.
constexpr std::size_t kConfigurationFileLimit = 1 << 20;
// The resolver's buffer grows on ERANGE up to this; an answer needing more is refused.
constexpr std::size_t kMostResolverBuffer = 1 << 20;

// The adapters a test set instead of the machine's, and the look-up seam's record. Never destroyed:
// the services may be called while static destructors run.
struct SeamState
{
    // Guards testAdapters, adapters and failedName; gFailNextLookUp is atomic and lives outside
    // it.
    std::mutex lock;
    bool testAdapters = false;
    std::vector<Adapter> adapters;
    std::string failedName;
};

SeamState& seamState()
{
    // A function-local static, so the first call creates it exactly once even when threads race.
    static SeamState* state = new SeamState;
    return *state;
}

// 0 means nothing is armed; a nonzero value is the error the next look-up fails with.
std::atomic<uint32> gFailNextLookUp{0};

std::string dotted(uint32 address)
{
    uint8 bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

// Interface-list flags that hold for every address of an adapter; the broadcast flag goes with each
// address that has one.
uint32 interfaceFlagsOf(unsigned int native)
{
    // IFF_BROADCAST is left out here; getInterfaceList adds it per address.
    return ((native & IFF_UP) != 0 ? INTERFACE_UP : 0) | ((native & IFF_LOOPBACK) != 0 ? INTERFACE_LOOPBACK : 0) |
           ((native & IFF_POINTOPOINT) != 0 ? INTERFACE_POINT_TO_POINT : 0) |
           ((native & IFF_MULTICAST) != 0 ? INTERFACE_MULTICAST : 0);
}

// A test's adapter has only its fields to tell: every one but loopback counts as multicast-capable.
uint32 interfaceFlagsOf(const Adapter& adapter)
{
    // For example up and not loopback gives INTERFACE_UP | INTERFACE_MULTICAST; point-to-point is
    // never reported.
    return (adapter.up ? INTERFACE_UP : 0) | (adapter.loopback ? INTERFACE_LOOPBACK : INTERFACE_MULTICAST);
}

// The groups and name servers of the configuration files, added to adapters.
void addConfiguration(std::vector<Adapter>& adapters)
{
    std::string bytes;
    std::map<std::string, std::vector<uint32>> groups;
    // An unreadable file leaves groups empty, and adapters then keep their own multicast lists.
    if (internal::readSmallFile("/proc/net/igmp", kConfigurationFileLimit, bytes) == 0)
    {
        groups = internal::parseIgmp(bytes.data(), bytes.size());
    }
    std::vector<uint32> servers;
    if (internal::readSmallFile("/etc/resolv.conf", kConfigurationFileLimit, bytes) == 0)
    {
        // Without a readable resolv.conf, servers stays empty and every non-loopback adapter's
        // dnsServers is replaced by that empty list.
        servers = internal::parseResolvConf(bytes.data(), bytes.size());
    }
    for (Adapter& adapter : adapters)
    {
        // Keys are interface names, matched exactly against the label-free adapter name.
        const auto found = groups.find(adapter.name);
        if (found != groups.end())
        {
            adapter.multicast = found->second;
        }
        if (!adapter.loopback)
        {
            adapter.dnsServers = servers;
        }
    }
}

// The machine's adapters in index order, with the interface-list flags of each.
uint32 readMachineAdapters(std::vector<Adapter>& adapters, std::vector<uint32>& flags)
{
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
    {
        // Only ENOMEM becomes WSAENOBUFS; any other failure is reported as the network being down.
        return errno == ENOMEM ? WSAENOBUFS : WSAENETDOWN;
    }
    std::vector<std::pair<Adapter, uint32>> found;
    // Maps a base name to its slot in found, so labelled entries and the link-layer entry of one
    // interface merge into one Adapter.
    std::map<std::string, std::size_t> byName;
    for (struct ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_name == nullptr)
        {
            continue;
        }
        // An address with a label ("eth0:1") belongs to its interface.
        std::string name(entry->ifa_name);
        // With no colon find gives npos and min clamps it to size, so nothing is erased; "eth0:1"
        // is cut at 4 to "eth0".
        name.erase(std::min(name.find(':'), name.size()));
        auto at = byName.find(name);
        if (at == byName.end())
        {
            at = byName.emplace(name, found.size()).first;
            found.emplace_back(Adapter(), 0);
            found.back().first.name = name;
            // if_nametoindex gives 0 on failure; the AF_PACKET entry can still supply the index
            // below.
            found.back().first.index = ::if_nametoindex(name.c_str());
        }
        Adapter& adapter = found[at->second].first;
        // Flags accumulate over all entries of the interface: one entry marked up makes the
        // adapter up.
        adapter.loopback = adapter.loopback || (entry->ifa_flags & IFF_LOOPBACK) != 0;
        adapter.up = adapter.up || (entry->ifa_flags & IFF_UP) != 0;
        found[at->second].second |= interfaceFlagsOf(entry->ifa_flags);
        // Entries without an address still contribute their flags above.
        if (entry->ifa_addr == nullptr)
        {
            continue;
        }
        if (entry->ifa_addr->sa_family == AF_PACKET)
        {
            const struct sockaddr_ll* link = reinterpret_cast<const struct sockaddr_ll*>(entry->ifa_addr);
            // Clamps the reported hardware length to the array so a large sll_halen cannot read
            // past it.
            const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
            adapter.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
            if (adapter.index == 0 && link->sll_ifindex > 0)
            {
                adapter.index = static_cast<uint32>(link->sll_ifindex);
            }
        }
        else if (entry->ifa_addr->sa_family == AF_INET)
        {
            // mask and broadcast stay as AdapterIpv4 constructs them when the entry gives no IPv4
            // netmask or broadcast.
            AdapterIpv4 address;
            address.address = reinterpret_cast<const struct sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
            if (entry->ifa_netmask != nullptr && entry->ifa_netmask->sa_family == AF_INET)
            {
                address.mask = reinterpret_cast<const struct sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
            }
            // ifa_broadaddr shares storage with the point-to-point destination, so the
            // IFF_BROADCAST check keeps a peer address from being taken as broadcast.
            if ((entry->ifa_flags & IFF_BROADCAST) != 0 && entry->ifa_broadaddr != nullptr &&
                entry->ifa_broadaddr->sa_family == AF_INET)
            {
                address.broadcast = reinterpret_cast<const struct sockaddr_in*>(entry->ifa_broadaddr)->sin_addr.s_addr;
            }
            adapter.unicast.push_back(address);
        }
    }
    ::freeifaddrs(list);
    // Stable, so entries with equal indexes, such as two left at 0, keep getifaddrs order.
    std::stable_sort(found.begin(), found.end(),
                     [](const std::pair<Adapter, uint32>& left, const std::pair<Adapter, uint32>& right) {
                         return left.first.index < right.first.index;
                     });
    // The caller's vectors are replaced only after a successful read; a getifaddrs failure leaves
    // them untouched.
    adapters.clear();
    flags.clear();
    for (std::pair<Adapter, uint32>& one : found)
    {
        adapters.push_back(std::move(one.first));
        flags.push_back(one.second);
    }
    // Only machine adapters get configuration; test adapters are reported exactly as set.
    addConfiguration(adapters);
    return 0;
}

// The adapters listAdapters reports (a test's when set), with their interface-list flags.
uint32 readAdapters(std::vector<Adapter>& adapters, std::vector<uint32>& flags)
{
    // An allocation failure anywhere below, machine read included, becomes WSAENOBUFS.
    try
    {
        {
            SeamState& state = seamState();
            std::lock_guard<std::mutex> hold(state.lock);
            // Test adapters are copied under the lock and their flags derived from their fields
            // alone.
            if (state.testAdapters)
            {
                adapters = state.adapters;
                flags.clear();
                for (const Adapter& adapter : adapters)
                {
                    flags.push_back(interfaceFlagsOf(adapter));
                }
                return 0;
            }
        }
        // The inner scope has already released the lock, so the machine read runs unlocked.
        return readMachineAdapters(adapters, flags);
    }
    catch (const std::bad_alloc&)
    {
        return WSAENOBUFS;
    }
}

// True when the look-up seam takes this look-up: then error is the one to fail with.
bool takeLookUpSeam(const std::string& asked, uint32& error)
{
    // exchange makes the armed failure one-shot: of two concurrent look-ups only one receives it.
    error = gFailNextLookUp.exchange(0);
    if (error == 0)
    {
        return false;
    }
    SeamState& state = seamState();
    std::lock_guard<std::mutex> hold(state.lock);
    // Overwrites any name an earlier seam failure left unclaimed.
    state.failedName = asked;
    return true;
}

uint32 resolverError(int hostError)
{
    switch (hostError)
    {
    case HOST_NOT_FOUND:
        return WSAHOST_NOT_FOUND;
    case TRY_AGAIN:
        return WSATRY_AGAIN;
    case NO_DATA:
        return WSANO_DATA;
    default:
        // Covers NO_RECOVERY and any unrecognised value.
        return WSANO_RECOVERY;
    }
}

// Runs a re-entrant resolver call with a buffer that grows while the call reports ERANGE. call is
// (hostent&, buffer, size, hostent*&, int& hostError) -> int; done gets the entry found.
template <class Call, class Done>
uint32 resolve(Call call, Done done)
{
    try
    {
        // Sizes run 2048, 4096, ... up to 1 << 20, ten tries at most; an ERANGE at the last size
        // is refused.
        std::vector<char> buffer(2048);
        for (;;)
        {
            struct hostent entry;
            struct hostent* result = nullptr;
            int hostError = 0;
            const int error = call(entry, buffer.data(), buffer.size(), result, hostError);
            // Checked before result, which is null when the buffer was too small.
            if (error == ERANGE)
            {
                if (buffer.size() >= kMostResolverBuffer)
                {
                    return WSAENOBUFS;
                }
                buffer.resize(buffer.size() * 2);
                continue;
            }
            if (result == nullptr)
            {
                return resolverError(hostError);
            }
            // done returns 0 or WSANO_DATA, and that becomes the result.
            return done(*result);
        }
    }
    catch (const std::bad_alloc&)
    {
        return WSAENOBUFS;
    }
}

uint32 lookUpAddress(const char* name, uint32& address)
{
    return resolve(
        [name](struct hostent& entry, char* buffer, std::size_t size, struct hostent*& result, int& hostError) {
            return ::gethostbyname_r(name, &entry, buffer, size, &result, &hostError);
        },
        [&address](const struct hostent& entry) {
            // Only a four-byte IPv4 entry is accepted and only its first address copied; on
            // failure address is left unchanged.
            if (entry.h_addrtype != AF_INET || entry.h_length != 4 || entry.h_addr_list == nullptr ||
                entry.h_addr_list[0] == nullptr)
            {
                return WSANO_DATA;
            }
            std::memcpy(&address, entry.h_addr_list[0], sizeof address);
            return 0u;
        });
}

uint32 lookUpName(uint32 address, std::string& name)
{
    struct in_addr native;
    native.s_addr = address;
    return resolve(
        [&native](struct hostent& entry, char* buffer, std::size_t size, struct hostent*& result, int& hostError) {
            // native holds the address in network order, as the resolver expects.
            return ::gethostbyaddr_r(&native, sizeof native, AF_INET, &entry, buffer, size, &result, &hostError);
        },
        [&name](const struct hostent& entry) {
            if (entry.h_name == nullptr)
            {
                return WSANO_DATA;
            }
            name = entry.h_name;
            return 0u;
        });
}
} // namespace

bool listAdapters(std::vector<Adapter>& adapters)
{
    std::vector<uint32> flags;
    // The interface-list flags are computed but not needed here.
    return internal::succeedOrSetLastError(static_cast<int>(readAdapters(adapters, flags)));
}

sint32 getInterfaceList(SocketId socket, void* buffer, uint32 length, uint32& returned)
{
    returned = 0;
    // Checks the id through the stand-in (10093, 10038); it has set the last error on failure.
    SocketAddress own;
    // Fails for an invalid socket id; getSocketName has set the last error itself.
    if (getSocketName(socket, own) != 0)
    {
        return SOCKET_ERROR_RESULT;
    }
    std::vector<Adapter> adapters;
    std::vector<uint32> flags;
    uint32 error = readAdapters(adapters, flags);
    std::vector<InterfaceListEntry> entries;
    if (error == 0)
    {
        try
        {
            for (std::size_t i = 0; i < adapters.size(); ++i)
            {
                for (const AdapterIpv4& unicast : adapters[i].unicast)
                {
                    InterfaceListEntry entry;
                    // For example an up, multicast adapter whose address has a broadcast gets UP |
                    // MULTICAST | BROADCAST; a loopback address without one gets UP | LOOPBACK.
                    entry.flags = flags[i] | (unicast.broadcast != 0 ? INTERFACE_BROADCAST : 0);
                    for (InterfaceListAddress* address : {&entry.address, &entry.broadcast, &entry.netmask})
                    {
                        address->family = static_cast<uint16>(AF_INET_FAMILY);
                    }
                    entry.address.address = unicast.address;
                    entry.broadcast.address = unicast.broadcast;
                    entry.netmask.address = unicast.mask;
                    entries.push_back(entry);
                }
            }
        }
        catch (const std::bad_alloc&)
        {
            error = WSAENOBUFS;
        }
    }
    // Three addresses need three entries' bytes; with no addresses needed is 0, yet a null buffer
    // still fails with WSAEFAULT.
    const std::size_t needed = entries.size() * sizeof(InterfaceListEntry);
    if (error == 0 && (buffer == nullptr || length < needed))
    {
        error = WSAEFAULT;
    }
    if (!internal::succeedOrSetLastError(static_cast<int>(error)))
    {
        return SOCKET_ERROR_RESULT;
    }
    // With no entries nothing is copied and returned stays 0.
    if (needed > 0)
    {
        std::memcpy(buffer, entries.data(), needed);
    }
    returned = static_cast<uint32>(needed);
    return 0;
}

bool parseDottedAddress(const char* text, uint32& address)
{
    struct in_addr native;
    // inet_aton returns 0 on failure and also accepts shortened or numeric forms; address is left
    // unchanged on failure.
    if (text == nullptr || ::inet_aton(text, &native) == 0)
    {
        return false;
    }
    address = native.s_addr;
    return true;
}

bool lookUpHostAddress(const char* name, uint32& address)
{
    if (startupCount() == 0)
    {
        setLastError(WSANOTINITIALISED);
        return false;
    }
    // A null name is looked up and recorded as the empty string.
    const char* asked = name != nullptr ? name : "";
    uint32 error = 0;
    // An armed seam wins: no resolver call is made and address is left unchanged.
    if (!takeLookUpSeam(asked, error))
    {
        error = lookUpAddress(asked, address);
    }
    return internal::succeedOrSetLastError(static_cast<int>(error));
}

bool lookUpHostName(uint32 address, std::string& name)
{
    if (startupCount() == 0)
    {
        setLastError(WSANOTINITIALISED);
        return false;
    }
    uint32 error = 0;
    // Reverse look-ups are recorded under the dotted form of the address.
    if (!takeLookUpSeam(dotted(address), error))
    {
        error = lookUpName(address, name);
    }
    return internal::succeedOrSetLastError(static_cast<int>(error));
}

sint32 getLocalHostName(char* buffer, sint32 length)
{
    uint32 error = startupCount() == 0 ? WSANOTINITIALISED : 0;
    // One byte more than gethostname is given, and zeroed, so a terminator always remains.
    char own[HOST_NAME_MAX + 1] = {};
    if (error == 0 && (buffer == nullptr || length <= 0))
    {
        error = WSAEFAULT;
    }
    // A gethostname failure is reported as WSAEFAULT as well.
    if (error == 0 && ::gethostname(own, sizeof own - 1) != 0)
    {
        error = WSAEFAULT;
    }
    // Computed even after an earlier error; own is zeroed, so strlen is always bounded. size
    // counts the terminator.
    const std::size_t size = std::strlen(own) + 1;
    // For example the name "box" needs 4 bytes, so a length of 3 fails.
    if (error == 0 && size > static_cast<std::size_t>(length))
    {
        error = WSAEFAULT;
    }
    if (!internal::succeedOrSetLastError(static_cast<int>(error)))
    {
        return SOCKET_ERROR_RESULT;
    }
    std::memcpy(buffer, own, size);
    return 0;
}

void failNextLookUp(uint32 error)
{
    // Replaces any armed error; storing 0 disarms the seam.
    gFailNextLookUp.store(error);
}

std::string takeFailedLookUpName()
{
    SeamState& state = seamState();
    std::lock_guard<std::mutex> hold(state.lock);
    std::string name;
    // Swapping hands the name over and clears it, so a second call returns empty.
    name.swap(state.failedName);
    return name;
}

void setTestAdapters(const std::vector<Adapter>* adapters)
{
    SeamState& state = seamState();
    // The copy is made before locking, and the old list, swapped into copy, is destroyed after the
    // lock is released; a null pointer restores the machine's adapters.
    std::vector<Adapter> copy;
    if (adapters != nullptr)
    {
        copy = *adapters;
    }
    std::lock_guard<std::mutex> hold(state.lock);
    state.testAdapters = adapters != nullptr;
    state.adapters.swap(copy);
}
} // namespace net
} // namespace platform
} // namespace QELLIB
