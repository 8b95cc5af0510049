// The benchmark program's main: runs the benchmarks as Google Benchmark's own main would, keeps every
// result, then prints the declared targets as one table and writes them to results.json beside the
// program (or to the file QEL_BENCH_RESULTS names).

#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace qelbench
{
namespace
{
// The vector is a function-local static, built on the first call, so a declaration made from
// another file's static initialiser still finds it constructed, whatever order the files are
// initialised in.
std::vector<Target>& registry()
{
    static std::vector<Target> all;
    return all;
}

// Two decimal places and an "x": 1.234 becomes "1.23x" and 0.5 becomes "0.50x".
std::string formatRatio(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", ratio);
    return text;
}
} // namespace

// Without a goal text, the goal shown is built from the ratio, so maxRatio 1.5 reads "within
// 1.50x". The flag false marks a judged target, and the function always returns true.
bool declareTarget(const char* work, const char* library, const char* reference, double maxRatio, const char* goal)
{
    registry().push_back({work, library, reference, maxRatio,
                          goal != nullptr ? std::string(goal) : "within " + formatRatio(maxRatio), false});
    return true;
}

// A bound has maxRatio 0 and the flag true: main shows its timings but never marks it met, and the
// table counts it among the bounds, not the targets.
bool declareBound(const char* work, const char* library, const char* reference)
{
    registry().push_back({work, library, reference, 0, "bound, no target", true});
    return true;
}

// A read-only view of every declaration, in the order the calls were made.
const std::vector<Target>& targets()
{
    return registry();
}

namespace
{
// Seconds per iteration of each benchmark: the median aggregate when the run was repeated, else the
// median of the repetitions seen.
class Results
{
public:
    void add(const benchmark::BenchmarkReporter::Run& run)
    {
        // Runs that failed or were skipped with an error leave no entry, so find reports that
        // benchmark as not run.
        if (run.error_occurred)
        {
            return;
        }
        // The adjusted real time per iteration is in the run's own unit; dividing by that unit's
        // multiplier gives seconds, so 12.5 with milliseconds (multiplier 1e3) becomes 0.0125.
        const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        const std::string name = run.run_name.str();
        // Of the aggregates, only the median is kept; mean, standard deviation and the rest are
        // dropped.
        if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate)
        {
            if (run.aggregate_name == "median")
            {
                mMedians[name] = seconds;
            }
            return;
        }
        mRepetitions[name].push_back(seconds);
    }

    // False when the benchmark did not run (filtered out or failed).
    bool find(const std::string& name, double& seconds) const
    {
        // A median aggregate, present when the run was repeated, wins over any single repetitions.
        const auto median = mMedians.find(name);
        if (median != mMedians.end())
        {
            seconds = median->second;
            return true;
        }
        const auto repetitions = mRepetitions.find(name);
        if (repetitions == mRepetitions.end() || repetitions->second.empty())
        {
            return false;
        }
        // The vector is copied, since find is const and the stored order must stay. With an even
        // count the two middle values are averaged: {3, 1, 4, 2} sorts to {1, 2, 3, 4}, middle is
        // 2, and the result is (2 + 3) / 2 = 2.5.
        std::vector<double> sorted = repetitions->second;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t middle = sorted.size() / 2;
        seconds = sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
        return true;
    }

private:
    // Keyed by the benchmark's run name, as the targets name their library and reference
    // benchmarks.
    std::map<std::string, double> mMedians;
    std::map<std::string, std::vector<double>> mRepetitions;
};

// Each batch of runs is stored before being handed to the console reporter, so the usual console
// output is left as it is.
class TargetReporter : public benchmark::ConsoleReporter
{
public:
    explicit TargetReporter(Results& results) : mResults(results) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            mResults.add(run);
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    Results& mResults;
};

// Takes the first unit whose scaled value is at least 1, stopping at ns: 0.0042 s gives "4.2 ms",
// and 3e-10 s gives "0.3 ns".
std::string formatTime(double seconds)
{
    static const struct
    {
        double scale;
        const char* unit;
    } units[] = {{1.0, "s"}, {1e3, "ms"}, {1e6, "us"}, {1e9, "ns"}};
    std::size_t pick = 0;
    while (pick + 1 < sizeof units / sizeof units[0] && seconds * units[pick].scale < 1.0)
    {
        ++pick;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.3g %s", seconds * units[pick].scale, units[pick].unit);
    return text;
}

std::string jsonText(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
        {
            quoted += '\\';
            quoted += c;
        }
        else if (static_cast<unsigned char>(c) < 0x20)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            quoted += escape;
        }
        else
        {
            quoted += c;
        }
    }
    return quoted + '"';
}

std::string jsonNumber(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// When ran is false, the three times stay 0 and met stays false.
struct Row
{
    const Target* target;
    bool ran;
    double library;
    double reference;
    double ratio;
    bool met;
};

void printTable(const std::vector<Row>& rows)
{
    // The starting widths are those of the headers "work" and "target". Only rows that ran can
    // widen them, since only those are printed.
    std::size_t workWidth = 4;
    std::size_t goalWidth = 6;
    for (const Row& row : rows)
    {
        if (!row.ran)
        {
            continue;
        }
        workWidth = std::max(workWidth, row.target->work.size());
        goalWidth = std::max(goalWidth, row.target->goal.size());
    }
    const int w = static_cast<int>(workWidth);
    const int g = static_cast<int>(goalWidth);
    std::printf("\n%-*s  %12s  %12s  %8s  %-*s  %s\n", w, "work", "this library", "reference", "ratio", g, "target",
                "result");
    std::printf("%s\n", std::string(workWidth + goalWidth + 56, '-').c_str());
    std::size_t met = 0;
    std::size_t ran = 0;
    std::size_t bounds = 0;
    std::size_t targets = 0;
    for (const Row& row : rows)
    {
        // Counts every judged target, run or not, so targets - ran below is the number of judged
        // targets that did not run.
        targets += row.target->bound ? 0 : 1;
        if (!row.ran)
        {
            continue; // filtered out: counted below, listed in the JSON
        }
        if (row.target->bound)
        {
            ++bounds;
        }
        else
        {
            ++ran;
            met += row.met ? 1 : 0;
        }
        std::printf("%-*s  %12s  %12s  %8s  %-*s  %s\n", w, row.target->work.c_str(), formatTime(row.library).c_str(),
                    formatTime(row.reference).c_str(), formatRatio(row.ratio).c_str(), g, row.target->goal.c_str(),
                    row.target->bound ? "info" : (row.met ? "met" : "MISSED"));
    }
    std::printf("\n%zu of %zu targets met (%zu not run), %zu bounds shown. Ratio = this library's time / the "
                "reference's time.\n",
                met, ran, targets - ran, bounds);
}

void writeJson(const std::vector<Row>& rows, const std::filesystem::path& path)
{
    // Every row is written, those not run included, so the file lists every declaration.
    std::ofstream out(path, std::ios::trunc);
    out << "{\n  \"targets\": [";
    const char* separator = "\n";
    for (const Row& row : rows)
    {
        const Target& target = *row.target;
        out << separator << "    {\"work\": " << jsonText(target.work) << ", \"library\": " << jsonText(target.library)
            << ", \"reference\": " << jsonText(target.reference) << ", \"goal\": " << jsonText(target.goal);
        if (!target.bound)
        {
            // Only judged targets carry max_ratio; a bound's 0 would mean nothing.
            out << ", \"max_ratio\": " << jsonNumber(target.maxRatio);
        }
        if (row.ran)
        {
            out << ", \"library_seconds\": " << jsonNumber(row.library)
                << ", \"reference_seconds\": " << jsonNumber(row.reference) << ", \"ratio\": " << jsonNumber(row.ratio)
                << ", \"result\": " << (target.bound ? "\"bound\"" : (row.met ? "\"met\"" : "\"missed\""));
        }
        else
        {
            out << ", \"result\": \"not run\"";
        }
        out << "}";
        // The separator is "\n" before the first entry and ",\n" after it, so no trailing comma is
        // left.
        separator = ",\n";
    }
    out << "\n  ]\n}\n";
    // The stream's state is checked once after all writes. A failed open also leaves it failed, so
    // it lands here too.
    if (!out)
    {
        std::fprintf(stderr, "qelBench: cannot write %s\n", path.c_str());
    }
    else
    {
        std::printf("Written to %s\n", path.c_str());
    }
}

std::filesystem::path resultsPath(const char* program)
{
    // The environment variable wins when it is set and not empty.
    const char* chosen = std::getenv("QEL_BENCH_RESULTS");
    if (chosen != nullptr && *chosen != '\0')
    {
        return chosen;
    }
    std::error_code error;
    // The executable's real path puts the file beside the program even when it is started through
    // a link or from another folder. If that fails, argv[0] is made absolute against the current
    // folder. If that fails too, the path is empty and the file lands in the current folder.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
    {
        self = std::filesystem::absolute(program, error);
    }
    return self.parent_path() / "results.json";
}
} // namespace
} // namespace qelbench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the program with 1 before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    qelbench::Results results;
    qelbench::TargetReporter reporter(results);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::vector<qelbench::Row> rows;
    for (const qelbench::Target& target : qelbench::targets())
    {
        qelbench::Row row{&target, false, 0, 0, 0, false};
        // Both results must exist and the reference must be above zero, so the ratio below never
        // divides by zero.
        row.ran = results.find(target.library, row.library) && results.find(target.reference, row.reference) &&
                  row.reference > 0;
        if (row.ran)
        {
            row.ratio = row.library / row.reference;
            // Printed ratios are rounded to two places; judge the figure the reader sees. A bound is not judged.
            row.met = !target.bound && std::round(row.ratio * 100) / 100 <= target.maxRatio + 1e-9;
        }
        rows.push_back(row);
    }
    qelbench::printTable(rows);
    // The file is written even when nothing ran, and the program returns 0 whether or not targets
    // were met.
    qelbench::writeJson(rows, qelbench::resultsPath(argv[0]));
    return 0;
}
