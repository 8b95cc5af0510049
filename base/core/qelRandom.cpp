/*
 * Forwards each draw to the shared RandomEngine instance, and builds names by repeated bounded
 * draws of an index into an alphabet.
 */
#include "qelRandom.h"

#include "qelString.h"
#include "internal/qelRandomEngine.h"

#include <cstring>

namespace QELLIB
{
qelRandom::~qelRandom()
{
}

uint32 qelRandom::getUInt32()
{
    return RandomEngine::instance().drawWord();
}

uint32 qelRandom::getUInt32(uint32 min, uint32 max)
{
    // The width is unsigned: min 10 and max 20 draw from 0..10 and yield 10..20.
    return min + RandomEngine::instance().drawUpTo(max - min);
}

float64 qelRandom::getDouble()
{
    return RandomEngine::instance().drawUnit();
}

float64 qelRandom::getDouble(float64 min, float64 max)
{
    return min + RandomEngine::instance().drawScaled(max - min);
}

void qelRandom::getName(qelString& out, uint32 length, const char* alphabet)
{
    out.clear();
    // strlen - 1 of an empty alphabet would wrap and index far outside it.
    const size_t letters = alphabet == nullptr ? 0 : std::strlen(alphabet);
    if (letters == 0)
    {
        return;
    }
    // The highest index is letters - 1, for example 25 for the default alphabet; the clamp keeps
    // an alphabet longer than a uint32 from truncating.
    const uint32 last = letters > MAX_UINT32 ? MAX_UINT32 : static_cast<uint32>(letters - 1);
    // Each pass appends one non-NUL byte, so the loop ends after exactly length draws.
    while (out.size() < length)
    {
        out += alphabet[getUInt32(0, last)];
    }
}

void qelRandom::getName(qelString& out, uint32 length)
{
    getName(out, length, "abcdefghijklmnopqrstuvwxyz");
}
} // namespace QELLIB
