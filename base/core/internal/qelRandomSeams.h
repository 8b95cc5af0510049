#pragma once
// Test seams of qelBase's shared random generator. For tests only: the library never calls them,
// and a reseed changes what every later draw of the process returns.

#include "qelTypes.h"

namespace QELLIB
{
namespace seams
{
// Reseeds the shared generator by an array of count words, as the reference generator's seeding by
// an array (count 0 acts as the one word 0).
QEL_API void reseedRandom(const uint32* key, uint32 count);

// Reseeds the shared generator by one word, as the reference generator's seeding by one word.
QEL_API void reseedRandomWord(uint32 seed);
} // namespace seams
} // namespace QELLIB
