// Reads a qelString from arbitrary bytes, then edits and searches it, checking each result against
// a plain std::string model. Any mismatch aborts, so the fuzzer reports it like a crash.
//
// Input: the serialized string (uint32 length, bytes), then a control byte and a needle.

#include "qelBinarySerializer.h"
#include "qelException.h"
#include "qelString.h"
#include "qelTestStringModel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

std::string bytesOf(const qelString& s)
{
    return std::string(s.c_str(), s.size());
}

uint32 modelHash(const std::string& text)
{
    if (text.empty())
    {
        return 0;
    }
    uint32 hash = static_cast<uint32>(static_cast<sint32>(text[0]));
    for (std::size_t i = 1; i < text.size(); ++i)
    {
        hash *= static_cast<uint32>(static_cast<sint32>(text[i]));
    }
    return hash;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    const std::vector<uint8> input(data, data + size);
    // Any claimed length, also near 4 GiB: the reader's block grows only as bytes arrive.
    qelBinarySerializer serializer;
    serializer.loadData(input.data(), static_cast<uint32>(input.size()));
    qelString text("previous");
    try
    {
        text.deserializeFrom(serializer);
    }
    catch (const qelException&)
    {
        check(bytesOf(text) == "previous");
        return 0;
    }
    const std::size_t readPosition = serializer.getSize() - serializer.getRemainingSize();

    // The model: the serialized bytes up to the first NUL.
    uint32 length;
    std::memcpy(&length, input.data(), 4);
    const std::string raw(reinterpret_cast<const char*>(input.data()) + 4, length);
    std::string model = raw.substr(0, raw.find('\0'));
    check(bytesOf(text) == model);
    check(text.getHashCode() == modelHash(model));

    // What follows: a control byte, then a needle up to the next NUL, then a replacement.
    const std::string rest(reinterpret_cast<const char*>(input.data()) + readPosition, input.size() - readPosition);
    const uint8 control = rest.empty() ? 0 : static_cast<uint8>(rest[0]);
    const std::string tail = rest.empty() ? std::string() : rest.substr(1);
    const std::string needle = tail.substr(0, std::min<std::size_t>(tail.find('\0'), 1 + control % 4));
    const std::string replacement = tail.substr(std::min(tail.size(), needle.size()), control % 3);
    const std::string to = replacement.substr(0, replacement.find('\0'));

    // Round trip through the serializer.
    qelBinarySerializer copy;
    text.serializeTo(copy);
    qelString back;
    back.deserializeFrom(copy);
    check(back == text && text == back);

    // Search: every occurrence from every hit on.
    uint32 start = 0;
    uint32 index = 0;
    std::size_t expected = model.find(needle, 0);
    while (text.find(needle.c_str(), start, index))
    {
        check(index == expected);
        start = index + 1;
        expected = model.find(needle, start);
    }
    check(expected == std::string::npos || needle.empty());

    // Edits against the model.
    qelString edited(text);
    std::string editedModel = model;
    check(edited.replace(needle.c_str(), to.c_str()) == qeltest::modelReplace(editedModel, needle, to));
    check(bytesOf(edited) == editedModel);

    const uint32 at = control % (text.size() + 2);
    edited = text;
    edited.insert(at, to.c_str());
    editedModel = model;
    editedModel.insert(std::min<std::size_t>(at, model.size()), to);
    check(bytesOf(edited) == editedModel);
    edited.erase(at, static_cast<uint32>(to.size()));
    if (at < editedModel.size())
    {
        editedModel.erase(at, to.size());
    }
    check(bytesOf(edited) == editedModel);

    edited = text;
    edited.reverse();
    edited.reverse();
    check(edited == text);

    const char trimmed = needle.empty() ? ' ' : needle[0];
    edited.trim(trimmed);
    editedModel = model;
    editedModel.erase(editedModel.find_last_not_of(trimmed) + 1);
    editedModel.erase(0, editedModel.find_first_not_of(trimmed));
    check(bytesOf(edited) == editedModel);

    edited.makeUpper();
    edited.makeLower();
    for (char& c : editedModel)
    {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    check(bytesOf(edited) == editedModel);

    const qelString part = text.subString(at, control);
    check(bytesOf(part) == (at < model.size() ? model.substr(at, control) : std::string()));
    // std::string orders bytes as unsigned values too.
    check((text < part) == (model < bytesOf(part)));
    check((part <= text) == (bytesOf(part) <= model));
    return 0;
}
