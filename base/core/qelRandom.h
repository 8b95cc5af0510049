#pragma once
// The static front of the process-wide random generator (a 32-bit Mersenne Twister, seeded once
// while qelBase loads). Every library draws through here; the generator is safe to draw from on
// several threads at once.

#include "qelTypes.h"

namespace QELLIB
{
class qelString;

class QEL_API qelRandom
{
public:
    virtual ~qelRandom();

    // The generator's next word.
    static uint32 getUInt32();
    // A value in [min, max]. With max below min the width max - min wraps modulo 2^32 and so does
    // min plus the draw.
    static uint32 getUInt32(uint32 min, uint32 max);

    // [0, 1], both ends reachable.
    static float64 getDouble();
    // min + a draw scaled to (max - min): between min and max, both included.
    static float64 getDouble(float64 min, float64 max);

    // Replaces out by length characters drawn from alphabet. A null or empty alphabet leaves out
    // empty and draws nothing.
    static void getName(qelString& out, uint32 length, const char* alphabet);
    // The same over "abcdefghijklmnopqrstuvwxyz".
    static void getName(qelString& out, uint32 length);
};
} // namespace QELLIB
