// Encodes and decodes arbitrary bytes, NULs included, and aborts when either result differs from
// the entity-by-entity transcription of the rule that the unit tests use as well.

#include "qelHtmlEntityReference.h"
#include "qelHtmlParser.h"
#include "qelString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using QELLIB::qelString;
using QELLIB::net::qelHtmlParser;
using namespace qeltest::entityref;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    qelString encoded = refText(input);
    qelHtmlParser::encodeEntities(encoded);
    check(refBytes(encoded) == refEncodeEntities(input));

    qelString decoded = refText(input);
    qelHtmlParser::decodeEntities(decoded);
    check(refBytes(decoded) == refDecodeEntities(input));
    return 0;
}
