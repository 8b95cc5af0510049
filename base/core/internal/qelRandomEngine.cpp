#include "internal/qelRandomEngine.h"

#include "internal/qelRandomSeams.h"

#include <new>

namespace QELLIB
{
RandomEngine& RandomEngine::instance()
{
    // Built on first use, at the latest while qelBase loads (below), and never destroyed: a thread
    // still drawing while the process ends must not meet a destroyed mutex.
    alignas(RandomEngine) static unsigned char storage[sizeof(RandomEngine)];
    static RandomEngine* const engine = new (storage) RandomEngine();
    return *engine;
}

namespace
{
[[maybe_unused]] RandomEngine& gSeededWhileLoading = RandomEngine::instance();
} // namespace

namespace seams
{
void reseedRandom(const uint32* key, uint32 count)
{
    RandomEngine::instance().seedWords(key, count);
}

void reseedRandomWord(uint32 seed)
{
    RandomEngine::instance().seedWord(seed);
}
} // namespace seams
} // namespace QELLIB
