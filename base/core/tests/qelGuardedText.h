#pragma once
// Texts that end right before an inaccessible page, so that a parser reading one byte past them
// faults: for the readers of outside text (the converter, the configuration items).

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace qeltest
{
class GuardedText
{
public:
    GuardedText() : mPage(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)))
    {
        void* memory = mmap(nullptr, 2 * mPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mBase = memory == MAP_FAILED ? nullptr : static_cast<char*>(memory);
        if (mBase != nullptr && mprotect(mBase + mPage, mPage, PROT_NONE) != 0)
        {
            munmap(mBase, 2 * mPage);
            mBase = nullptr;
        }
    }

    ~GuardedText()
    {
        if (mBase != nullptr)
        {
            munmap(mBase, 2 * mPage);
        }
    }

    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    bool ready() const { return mBase != nullptr; }

    // The bytes end right at the guard page; a text must bring its own NUL.
    const char* placeBytes(const std::string& bytes)
    {
        char* start = mBase + mPage - bytes.size();
        std::memcpy(start, bytes.data(), bytes.size());
        return start;
    }

    // The text and its NUL end right at the guard page.
    const char* placeText(const std::string& text) { return placeBytes(std::string(text.c_str(), text.size() + 1)); }

private:
    std::size_t mPage;
    char* mBase;
};
} // namespace qeltest
