// Example: builds, edits, hashes and guards strings through the installed qelBase.
#include "qelCriticalSection.h"
#include "qelString.h"

#include <cstdio>

int main()
{
    using namespace QELLIB;

    qelCriticalSection lock;
    lock.enter();
    qelString greeting("  hello, world  ");
    greeting.trim();
    greeting.replace("world", "qelLib");
    qelString loud(greeting);
    loud.makeUpper();
    lock.leave();

    uint32 index = 0;
    bool found = loud.find("QELLIB", index);
    std::printf("%s | %s | hash %u | found at %u\n", greeting.c_str(), loud.c_str(), greeting.getHashCode(),
                found ? index : MAX_UINT32);
    return found ? 0 : 1;
}
