// Builds, edits and searches a qelString.
#include "qelException.h"
#include "qelString.h"

#include <cstdio>

int main()
{
    using namespace QELLIB;
    try
    {
        qelString text("  hello  ");
        text.trim(); // "hello"
        text += " world";
        uint32 at = 0;
        const bool found = text.find("world", at); // true, at == 6
        std::printf("text: \"%s\" (%u bytes)\n", text.c_str(), text.size());
        std::printf("\"world\" found: %s, at %u\n", found ? "yes" : "no", at);

        // Edits work in place; replace tells how many places changed.
        const uint32 replaced = text.replace("world", "qelLib");
        text.makeUpper();
        std::printf("after %u replacement: \"%s\"\n", replaced, text.c_str());
        std::printf("first 5 bytes: \"%s\"\n", text.subStringLeft(5).c_str());
        return found ? 0 : 1;
    }
    catch (const qelException& error) // not a std::exception: catch it by its own type
    {
        std::fprintf(stderr, "error: %s\n", error.getDescription());
        return 1;
    }
}
