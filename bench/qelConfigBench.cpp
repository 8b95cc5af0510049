// INI files: loadIni + freeMem, and 100,000 getParam look-ups in a loaded tree, against POCO's
// IniFileConfiguration on the same files; saveIni against one fwrite of the bytes it writes. The
// files are written once by Python's configparser (RawConfigParser, names kept as given, " = "
// between name and value) in a fresh folder under /tmp, removed at exit.

#include "qelIniFileHandler.h"
#include "qelPlatformFs.h"
#include "internal/qelBenchTargets.h"

#include <Poco/AutoPtr.h>
#include <Poco/Util/IniFileConfiguration.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
// Section s, parameter p: "key_<p>" = a value of 12 to 40 characters.
const char* const WRITER = R"(
import configparser, sys
folder, sections, params = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
config = configparser.RawConfigParser()
config.optionxform = str
for s in range(sections):
    name = "section_%04d" % s
    config.add_section(name)
    for p in range(params):
        value = "value %d of %s " % (p, name)
        config.set(name, "key_%04d" % p, value + "x" * ((s * 7 + p * 13) % 19))
with open("%s/config_%dx%d.ini" % (folder, sections, params), "w") as out:
    config.write(out)
)";

struct Shape
{
    int sections;
    int params;
};

// One large section (20,000 keys) and many mid-sized ones (200 x 100) are the shapes whose
// look-ups would show a search that grows with the section or the tree.
const Shape SHAPES[] = {{200, 25}, {20, 500}, {1, 20000}, {200, 100}};

// The constructor makes one file per shape by piping the Python writer into "python3 -", with the
// folder, section count and parameter count as its arguments.
class BenchIniFiles
{
public:
    BenchIniFiles()
    {
        std::string pattern = "/tmp/qelConfigBench.XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
        {
            std::perror("mkdtemp");
            std::abort();
        }
        mRoot = pattern;
        for (const Shape& shape : SHAPES)
        {
            const std::string command =
                "python3 - " + mRoot + " " + std::to_string(shape.sections) + " " + std::to_string(shape.params);
            std::FILE* python = popen(command.c_str(), "w");
            // Any failure aborts the program, since every benchmark below needs the files.
            if (python == nullptr || std::fputs(WRITER, python) < 0 || pclose(python) != 0)
            {
                std::fprintf(stderr, "python3 configparser failed\n");
                std::abort();
            }
        }
    }

    ~BenchIniFiles()
    {
        std::error_code error;
        std::filesystem::remove_all(mRoot, error);
    }

    // Builds the same "config_<sections>x<params>.ini" name the writer uses.
    std::string ini(int sections, int params) const
    {
        return mRoot + "/config_" + std::to_string(sections) + "x" + std::to_string(params) + ".ini";
    }
    std::string output(const char* name) const { return mRoot + "/" + name; }

private:
    std::string mRoot;
};

// Built on first use; its static destructor removes the folder at exit.
const BenchIniFiles& files()
{
    static BenchIniFiles instance;
    return instance;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only blanks and tabs are trimmed; an all-blank text gives an empty string.
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
    {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Both readers must see every section, every parameter and the same sample value before either is
// timed. POCO trims names and values; this library keeps the blanks around " = ".
bool sameContent(const std::string& path, int sections, int params, std::string& why)
{
    config::qelIniFileHandler handler;
    config::INIFILE* tree = handler.loadIni(platform::fs::toLibraryPath(path).c_str());
    if (tree == nullptr)
    {
        why = "loadIni gave null";
        return false;
    }
    // Tree-level parameters plus those of every section.
    uint32 qelParams = tree->parameters.size();
    for (uint32 i = 0; i < tree->sections.size(); ++i)
    {
        qelParams += tree->sections[i]->parameters.size();
    }
    const uint32 qelSections = tree->sections.size();
    // Adding 10000 and dropping the first digit pads to four places, as %04d does in the writer:
    // 200 sections gives 100, "10100", then "section_0100". With 25 parameters, 25 / 3 = 8 gives
    // "key_0008".
    const std::string section = "section_" + std::to_string(10000 + sections / 2).substr(1);
    const std::string key = "key_" + std::to_string(10000 + params / 3).substr(1);
    qelString qelValue;
    // The key carries a trailing blank, because this library keeps the blank before " = " in its
    // names.
    const bool found = handler.getParam(section.c_str(), (key + " ").c_str(), tree, qelValue);
    handler.freeMem(tree);

    Poco::AutoPtr<Poco::Util::IniFileConfiguration> poco(new Poco::Util::IniFileConfiguration(path));
    Poco::Util::AbstractConfiguration::Keys pocoSections;
    poco->keys(pocoSections);
    size_t pocoParams = 0;
    for (const std::string& name : pocoSections)
    {
        Poco::Util::AbstractConfiguration::Keys keys;
        poco->keys(name, keys);
        pocoParams += keys.size();
    }
    // The default "" makes a missing key read as empty, which the check below treats as a
    // mismatch.
    const std::string pocoValue = poco->getString(section + "." + key, "");

    const size_t expected = static_cast<size_t>(sections) * static_cast<size_t>(params);
    if (qelSections != static_cast<uint32>(sections) || pocoSections.size() != static_cast<size_t>(sections) ||
        qelParams != expected || pocoParams != expected)
    {
        why = "counts differ";
        return false;
    }
    if (!found || pocoValue.empty() || trimmed(qelValue.c_str()) != pocoValue)
    {
        why = "sample value differs";
        return false;
    }
    return true;
}

// This only marks the state; the timed loop that follows then runs no iterations.
void checkOrSkip(benchmark::State& state, const std::string& path, int sections, int params)
{
    std::string why;
    if (!sameContent(path, sections, params, why))
    {
        state.SkipWithError(why.c_str());
    }
}
} // namespace

static void IniLoad_qel(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    const int params = static_cast<int>(state.range(1));
    const std::string native = files().ini(sections, params);
    checkOrSkip(state, native, sections, params);
    // The converted path goes to the library, while the native one still serves std::filesystem
    // for the byte count.
    const std::string path = platform::fs::toLibraryPath(native);
    config::qelIniFileHandler handler;
    for (auto _ : state)
    {
        // Load and free are both inside the loop, so each iteration times a whole load and free.
        config::INIFILE* tree = handler.loadIni(path.c_str());
        benchmark::DoNotOptimize(tree);
        if (tree == nullptr)
        {
            state.SkipWithError("loadIni gave null");
            break;
        }
        handler.freeMem(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(native)));
}
// The Name and Args calls give names like "IniLoad/qel/200/25", which the targets below refer to.
BENCHMARK(IniLoad_qel)
    ->Name("IniLoad/qel")
    ->Args({200, 25})
    ->Args({20, 500})
    ->Args({1, 20000})
    ->Args({200, 100})
    ->Unit(benchmark::kMicrosecond);

static void IniLoad_poco(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    const int params = static_cast<int>(state.range(1));
    const std::string path = files().ini(sections, params);
    checkOrSkip(state, path, sections, params);
    for (auto _ : state)
    {
        // The AutoPtr releases the configuration at the end of each iteration, so its destruction
        // is timed as freeMem is.
        Poco::AutoPtr<Poco::Util::IniFileConfiguration> config(new Poco::Util::IniFileConfiguration(path));
        benchmark::DoNotOptimize(config.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(IniLoad_poco)
    ->Name("IniLoad/poco")
    ->Args({200, 25})
    ->Args({20, 500})
    ->Args({1, 20000})
    ->Args({200, 100})
    ->Unit(benchmark::kMicrosecond);

QEL_BENCH_TARGET("loadIni + freeMem, 200 sections x 25 parameters", "IniLoad/qel/200/25", "IniLoad/poco/200/25", 0.8);
QEL_BENCH_TARGET("loadIni + freeMem, 20 sections x 500 parameters", "IniLoad/qel/20/500", "IniLoad/poco/20/500", 1.0);
QEL_BENCH_TARGET("loadIni + freeMem, 1 section x 20000 parameters", "IniLoad/qel/1/20000", "IniLoad/poco/1/20000", 0.5);
QEL_BENCH_TARGET("loadIni + freeMem, 200 sections x 100 parameters", "IniLoad/qel/200/100", "IniLoad/poco/200/100",
                 0.5);

namespace
{
constexpr int LOOKUPS = 100000;

// The same 100,000 existing (section, key) pairs, spread over the whole file, for both readers:
// this library's names keep the blank before " = ", POCO's are "section.key".
struct Lookups
{
    std::vector<std::string> sections;
    std::vector<std::string> keys;
    std::vector<std::string> pocoKeys;

    // k = i * 40503 mod (sections * params). For a 20,000-key file, i = 1 gives k = 503: section
    // 0, key 503 with 1 x 20000, or section 5, key 3 with 200 x 100. Because 40503 shares no
    // factor with 20000, i = 0 to 19999 reaches each key once, and 100,000 look-ups cycle through
    // them five times. The product is taken in int64_t because i * 40503 passes the int range.
    Lookups(int sectionCount, int paramCount)
    {
        for (int i = 0; i < LOOKUPS; ++i)
        {
            // 40503 shares no factor with 2 or 5: every key of a 20,000-key file, in scattered order.
            const int64_t all = static_cast<int64_t>(sectionCount) * paramCount;
            const int k = static_cast<int>((static_cast<int64_t>(i) * 40503) % all);
            const int s = k / paramCount;
            const int p = k % paramCount;
            char section[32];
            char key[32];
            std::snprintf(section, sizeof section, "section_%04d", s);
            std::snprintf(key, sizeof key, "key_%04d", p);
            sections.push_back(section);
            // The trailing blank matches this library's stored key names.
            keys.push_back(std::string(key) + " ");
            pocoKeys.push_back(std::string(section) + "." + key);
        }
    }
};
} // namespace

static void IniLookup_qel(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    const int params = static_cast<int>(state.range(1));
    const std::string native = files().ini(sections, params);
    checkOrSkip(state, native, sections, params);
    const Lookups lookups(sections, params);
    config::qelIniFileHandler handler;
    // The tree is loaded once before the loop, so only the look-ups are timed.
    config::INIFILE* tree = handler.loadIni(platform::fs::toLibraryPath(native).c_str());
    if (tree == nullptr)
    {
        state.SkipWithError("loadIni gave null");
        return;
    }
    qelString value;
    for (auto _ : state)
    {
        int found = 0;
        for (int i = 0; i < LOOKUPS; ++i)
        {
            found += handler.getParam(lookups.sections[i].c_str(), lookups.keys[i].c_str(), tree, value) ? 1 : 0;
        }
        benchmark::DoNotOptimize(value);
        // Every look-up must succeed, so a run that misses keys cannot pass as a fast one.
        if (found != LOOKUPS)
        {
            state.SkipWithError("a look-up failed");
            break;
        }
    }
    // Freed after the loop, also when a look-up failed.
    handler.freeMem(tree);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * LOOKUPS);
}
BENCHMARK(IniLookup_qel)->Name("IniLookup/qel")->Args({1, 20000})->Args({200, 100})->Unit(benchmark::kMicrosecond);

static void IniLookup_poco(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    const int params = static_cast<int>(state.range(1));
    const std::string path = files().ini(sections, params);
    checkOrSkip(state, path, sections, params);
    const Lookups lookups(sections, params);
    // Also loaded once, outside the timed loop, as the tree above is.
    Poco::AutoPtr<Poco::Util::IniFileConfiguration> config(new Poco::Util::IniFileConfiguration(path));
    std::string value;
    for (auto _ : state)
    {
        int found = 0;
        for (int i = 0; i < LOOKUPS; ++i)
        {
            // The raw string: no ${...} expansion, which this library does not do either.
            value = config->getRawString(lookups.pocoKeys[i], std::string());
            // An empty string counts as a miss; every value the writer makes starts with "value".
            found += value.empty() ? 0 : 1;
        }
        benchmark::DoNotOptimize(value);
        if (found != LOOKUPS)
        {
            state.SkipWithError("a look-up failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * LOOKUPS);
}
BENCHMARK(IniLookup_poco)->Name("IniLookup/poco")->Args({1, 20000})->Args({200, 100})->Unit(benchmark::kMicrosecond);

QEL_BENCH_TARGET("100,000 getParam look-ups, 1 section x 20000 parameters", "IniLookup/qel/1/20000",
                 "IniLookup/poco/1/20000", 0.5);
QEL_BENCH_TARGET("100,000 getParam look-ups, 200 sections x 100 parameters", "IniLookup/qel/200/100",
                 "IniLookup/poco/200/100", 0.5);

namespace
{
// The tree of the 200 x 25 file and the bytes saveIni writes for it, made once.
struct SavedTree
{
    // The tree is freed through the same handler that loaded it, so both live together.
    config::qelIniFileHandler handler;
    config::INIFILE* tree = nullptr;
    std::string bytes;

    SavedTree()
    {
        tree = handler.loadIni(platform::fs::toLibraryPath(files().ini(200, 25)).c_str());
        const std::string probe = files().output("probe.ini");
        // The probe file is written once, and its bytes become the content both save benchmarks
        // compare against or write.
        if (tree == nullptr || !handler.saveIni(platform::fs::toLibraryPath(probe).c_str(), tree))
        {
            std::fprintf(stderr, "saveIni failed\n");
            std::abort();
        }
        bytes = readAll(probe);
    }
    ~SavedTree() { handler.freeMem(tree); }
};

SavedTree& saved()
{
    static SavedTree instance;
    return instance;
}
} // namespace

static void IniSave_qel(benchmark::State& state)
{
    SavedTree& source = saved();
    const std::string native = files().output("saved_qel.ini");
    const std::string path = platform::fs::toLibraryPath(native);
    // Each iteration overwrites the same file.
    for (auto _ : state)
    {
        if (!source.handler.saveIni(path.c_str(), source.tree))
        {
            state.SkipWithError("saveIni failed");
            break;
        }
    }
    // The output is checked once after the loop, against the bytes of the first save.
    if (readAll(native) != source.bytes)
    {
        state.SkipWithError("saveIni wrote other bytes");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.bytes.size()));
}
BENCHMARK(IniSave_qel)->Name("IniSave/qel")->Unit(benchmark::kMicrosecond);

// Each iteration opens, writes and closes the file, so the reference also pays for opening and
// closing.
static void IniSave_fwrite(benchmark::State& state)
{
    const std::string& bytes = saved().bytes;
    const std::string path = files().output("saved_fwrite.ini");
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
        {
            state.SkipWithError("fopen failed");
            break;
        }
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // The file is closed before the write result is judged, and a failed close counts as a
        // failure too.
        if (std::fclose(file) != 0 || !written)
        {
            state.SkipWithError("fwrite failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(IniSave_fwrite)->Name("IniSave/fwrite")->Unit(benchmark::kMicrosecond);

// Met when saveIni takes at most 1.3 times as long as the single fwrite of the same bytes.
QEL_BENCH_TARGET("saveIni, 200 sections x 25 parameters", "IniSave/qel", "IniSave/fwrite", 1.3);
