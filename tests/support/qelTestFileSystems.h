#pragma once
// Listing tests run on more than one file system: tmpfs's readdir can give a name twice while
// entries are removed meanwhile, which a disk file system such as ext4 does not show.
//
//   INSTANTIATE_TEST_SUITE_P(FileSystems, Suite, testing::ValuesIn(qeltest::listingBases()),
//                            qeltest::baseLabel);
//   ... qeltest::TempDir mDir{GetParam()};

#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace qeltest
{
// Base folders for TempDir: "" (the system's temporary folder) and /dev/shm, a tmpfs on Linux.
inline std::vector<std::string> listingBases()
{
    return {"", "/dev/shm"};
}

// "TempFolder", or the base's letters and digits ("devshm").
inline std::string baseLabel(const testing::TestParamInfo<std::string>& info)
{
    std::string label;
    for (char c : info.param)
    {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0)
        {
            label += c;
        }
    }
    return label.empty() ? "TempFolder" : label;
}

// What listWhileChurning saw.
struct ChurnedListings
{
    int listings = 0;     // listings made
    bool listed = true;   // false: the last listing failed
    std::string repeated; // a name the last listing held twice, else ""
    int refused = 0;      // churn steps the system refused
};

// Lists a folder that holds only the files of a churn, up to `listings` times, and stops at the
// first listing that fails or holds a name twice. list(names) gives one listing, false on failure.
//
// The churn keeps a few more files than one read of the folder returns (32 KiB of records is
// 1,022 of these names after "." and ".."), making a new one and removing the oldest at each step,
// bounded by a count. A read that resumes after every entry older than its place has gone is what
// starts tmpfs over from the newest entries, which the listing already holds.
inline ChurnedListings listWhileChurning(const std::string& folder, int listings,
                                         const std::function<bool(std::vector<std::string>&)>& list)
{
    const int KEPT = 1030;
    const int STEPS = 200000;
    auto path = [&](int number) {
        char name[32];
        std::snprintf(name, sizeof(name), "/churn%07d", number);
        return folder + name;
    };
    ChurnedListings seen;
    std::atomic<bool> listingsDone{false};
    std::atomic<bool> churnDone{false};
    {
        Worker churn([&] {
            for (int step = 0; step < STEPS && !listingsDone; ++step)
            {
                int made = ::open(path(step).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                seen.refused += made >= 0 ? 0 : 1;
                if (made >= 0)
                {
                    ::close(made);
                }
                if (step >= KEPT)
                {
                    seen.refused += ::unlink(path(step - KEPT).c_str()) == 0 ? 0 : 1;
                }
            }
            churnDone = true;
        });
        while (seen.listed && seen.repeated.empty() && seen.listings < listings && !churnDone)
        {
            std::vector<std::string> names;
            seen.listed = list(names);
            ++seen.listings;
            std::sort(names.begin(), names.end());
            auto twice = std::adjacent_find(names.begin(), names.end());
            if (twice != names.end())
            {
                seen.repeated = *twice;
            }
        }
        listingsDone = true;
    }
    return seen;
}
} // namespace qeltest
