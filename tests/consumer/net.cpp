// Example: a program that links qelNet alone (qelBase comes with it), reads addresses from text and
// writes them back.
#include <qelLib/qelIpAddress.h>

#include <cstdio>

int main()
{
    using namespace QELLIB::net;

    qelIpAddress local("127.0.0.1");
    qelIpAddress unreadable("127.0.0.-1");
    bool same = local == qelIpAddress::LocalHostAddress && local.toString() == "127.0.0.1";
    bool rejected = !unreadable.isValidIp() && !qelIpAddress::isValidIp("256.1.1.1");
    std::printf("%s | unreadable %s\n", local.toString().c_str(), unreadable.toString().c_str());
    return same && rejected ? 0 : 1;
}
