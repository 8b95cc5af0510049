// qelHtmlParser::setWorkingBuffer against libxml2's HTML parser on the same generated 4 MiB
// document: its SAX interface counting the tags (the like-for-like job: the library's parser records
// tags, it builds no tree; errors and warnings off), and, for scale, htmlReadMemory building the whole
// tree (the document freed). A memchr scan that finds each '<' and the '>' after it and counts the
// pairs is the floor of the job, touching each byte about once and recording nothing: a bound, shown
// beside the targets.
//
// encodeEntities and decodeEntities of 4 MiB against the loop a user would write: one pass into a
// std::string with a std::unordered_map of the forms. The library's side also copies its input
// text every time round, since it codes in place.

#include "qelHtmlEntityLibrary.h"
#include "qelHtmlParser.h"
#include "qelListHtmlEntity.h"
#include "qelString.h"

#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using QELLIB::qelString;
using QELLIB::sint32;
using QELLIB::uint32;
using QELLIB::net::qelHtmlEntityLibrary;
using QELLIB::net::qelHtmlParser;
using QELLIB::net::qelListHtmlEntity;

namespace
{
// Tag names drawn for opened elements; the chosen pointer is pushed on the open stack, so each
// closing tag repeats the name of the element it ends.
const char* const ELEMENTS[] = {"div", "p", "span", "a", "ul", "li", "table", "tr", "td", "em", "section", "b"};
// Parameter names; each gets a value of two words joined by a space, quoted with ' one time in
// four and with " otherwise.
const char* const PARAMETERS[] = {"class", "id", "href", "title", "style", "data-index", "lang"};
// Word pool shared by text runs, parameter values and comment bodies, so none of these ever holds
// '<', '>' or '&'.
const char* const WORDS[] = {"lorem",      "ipsum", "dolor", "sit", "amet",    "consectetur",
                             "adipiscing", "elit",  "sed",   "do",  "eiusmod", "tempor"};

// Reduces the generator's next output modulo N, the size deduced from the array reference, so a
// table can grow without any count being changed.
template <class T, std::size_t N>
const T& pick(std::mt19937& random, const T (&table)[N])
{
    return table[random() % N];
}

// About 4 MiB of well-formed HTML: elements nested up to 12 deep with 0 to 3 quoted parameters,
// text runs, comments and tags that stand alone.
const std::string& document()
{
    // Built on the first call only and kept for the run; the fixed seed makes the bytes, and so
    // every tag count reported, the same from run to run.
    static const std::string text = [] {
        std::mt19937 random(107);
        std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Generated</title></head><body>\n";
        std::vector<const char*> open;
        // 4u << 20 is 4194304; the test runs before each step, so the text ends a little past
        // that, plus the closing tags added after the loop.
        while (html.size() < (4u << 20))
        {
            // Of the 16 values, 0 to 4 open an element, 5 to 8 close one, 9 to 13 add words, 14 a
            // comment and 15 a standalone tag. A branch that cannot apply falls to the next: an
            // open at depth 12 becomes a close, and a close with nothing open becomes a text run.
            const unsigned choice = random() % 16;
            if (choice < 5 && open.size() < 12)
            {
                const char* name = pick(random, ELEMENTS);
                html += '<';
                html += name;
                // Draws 0 to 3 parameters.
                for (unsigned n = random() % 4; n > 0; --n)
                {
                    html += ' ';
                    html += pick(random, PARAMETERS);
                    // The draws happen in a fixed order (name, count, then per parameter its name,
                    // quote and two words); reordering them changes the whole document that
                    // follows.
                    const char quote = random() % 4 == 0 ? '\'' : '"';
                    html += '=';
                    html += quote;
                    html += pick(random, WORDS);
                    html += ' ';
                    html += pick(random, WORDS);
                    html += quote;
                }
                html += '>';
                // Stores the pointer to the table's literal, which lives for the whole program.
                open.push_back(name);
            }
            else if (choice < 9 && !open.empty())
            {
                html += "</";
                html += open.back();
                html += '>';
                open.pop_back();
            }
            else if (choice < 14)
            {
                // One to eight words, each followed by a space.
                for (unsigned n = 1 + random() % 8; n > 0; --n)
                {
                    html += pick(random, WORDS);
                    html += ' ';
                }
            }
            else if (choice == 14)
            {
                html += "<!-- ";
                html += pick(random, WORDS);
                html += " note -->\n";
            }
            else
            {
                // These tags close themselves and are never pushed, so they need no closing tag.
                html += random() % 2 == 0 ? "<br />" : "<img src=\"picture.png\" alt=\"a picture\" />";
            }
        }
        // Closes what is still open, innermost first, so every element ends properly nested.
        while (!open.empty())
        {
            html += "</";
            html += open.back();
            html += '>';
            open.pop_back();
        }
        html += "\n</body></html>\n";
        return html;
    }();
    return text;
}

// One parser object is reused by every iteration; the tag count read after the loop comes from the
// last call.
void HtmlParse_qel(benchmark::State& state)
{
    const std::string& html = document();
    qelHtmlParser parser;
    for (auto _ : state)
    {
        const bool parsed = parser.setWorkingBuffer(html.data(), static_cast<sint32>(html.size()));
        benchmark::DoNotOptimize(parsed);
        // A rejected document marks the benchmark as errored and stops iterating at once.
        if (!parsed)
        {
            state.SkipWithError("the document did not parse");
            break;
        }
    }
    // The counter lets this result be read beside the tag counts of the SAX run and the memchr
    // scan.
    state.counters["tags"] = parser.getTagCount();
    // Throughput counts the whole document once per iteration: iterations times html.size().
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}

void HtmlParse_libxml2(benchmark::State& state)
{
    const std::string& html = document();
    // Sets up libxml2's global state before the first parse, so that work is not done inside a
    // timed iteration.
    xmlInitParser();
    for (auto _ : state)
    {
        // No base URL and no encoding name; the flags silence errors and warnings and forbid
        // network access.
        htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr,
                                        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        if (doc == nullptr)
        {
            state.SkipWithError("libxml2 did not parse the document");
            break;
        }
        // The tree is freed inside the loop, so each iteration's time includes releasing it and
        // memory does not grow from one iteration to the next.
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}
// Context handed to the SAX callbacks through libxml2's user-data pointer; one instance serves all
// iterations.
struct TagCount
{
    long long opened = 0;
    long long closed = 0;
};

// Start-element callback: the name and parameters are ignored, only the count moves.
void countOpened(void* context, const xmlChar*, const xmlChar**)
{
    ++static_cast<TagCount*>(context)->opened;
}

// End-element callback, the counterpart of countOpened.
void countClosed(void* context, const xmlChar*)
{
    ++static_cast<TagCount*>(context)->closed;
}

void HtmlParse_libxml2Sax(benchmark::State& state)
{
    const std::string& html = document();
    xmlInitParser();
    htmlSAXHandler handler;
    // Zeroing the whole handler leaves every callback but the two set below null, so libxml2 calls
    // nothing else.
    std::memset(&handler, 0, sizeof handler);
    handler.startElement = countOpened;
    handler.endElement = countClosed;
    TagCount count;
    for (auto _ : state)
    {
        // Reset each iteration so the counts reported afterwards are those of one parse.
        count = TagCount();
        // A push context made with no first chunk and no file name; options are set on it
        // afterwards by htmlCtxtUseOptions, since this call takes none.
        htmlParserCtxtPtr context =
            htmlCreatePushParserCtxt(&handler, &count, nullptr, 0, nullptr, XML_CHAR_ENCODING_NONE);
        if (context == nullptr)
        {
            state.SkipWithError("libxml2 made no parser");
            break;
        }
        htmlCtxtUseOptions(context, HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        // The whole document goes in one chunk with terminate set to 1, telling libxml2 no more
        // input follows, so the parse finishes in this call.
        htmlParseChunk(context, html.data(), static_cast<int>(html.size()), 1);
        // Freed inside the loop, so every iteration pays for making and releasing a context.
        htmlFreeParserCtxt(context);
        benchmark::DoNotOptimize(count.opened);
    }
    // The sum of start and end events from the last parse.
    state.counters["tags"] = static_cast<double>(count.opened + count.closed);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}
// Tags as '<' ... '>' pairs: what any parser of the document must at least find.
std::size_t scanTags(const char* text, std::size_t size)
{
    const char* at = text;
    const char* const end = text + size;
    std::size_t tags = 0;
    // For "a<b>c<d" the first pass counts "<b>", the second finds the '<' of "<d" with no '>'
    // after it and stops: one tag. A comment or the doctype counts as one pair, and a '>' inside a
    // quoted value would end a pair early, which the generated values never hold.
    while (at < end)
    {
        const char* open = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)));
        if (open == nullptr)
        {
            break;
        }
        // The search for '>' starts one past the '<', so "<>" counts as a pair while a '<' never
        // serves as its own end.
        const char* close =
            static_cast<const char*>(std::memchr(open + 1, '>', static_cast<std::size_t>(end - open - 1)));
        if (close == nullptr)
        {
            break;
        }
        ++tags;
        // The next search resumes after the '>', so the bytes between pairs are skipped by memchr
        // rather than by a byte loop.
        at = close + 1;
    }
    return tags;
}

void HtmlParse_memchrScan(benchmark::State& state)
{
    const std::string& html = document();
    std::size_t tags = 0;
    for (auto _ : state)
    {
        tags = scanTags(html.data(), html.size());
        benchmark::DoNotOptimize(tags);
    }
    // The count from the last iteration; every iteration scans the same text, so all give the same
    // number.
    state.counters["tags"] = static_cast<double>(tags);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}

// The user's tables: symbol to form and form to symbol, over forms that live as long as the run.
struct UserTables
{
    // Owns the text of every form; the string_views in both maps point into these strings.
    std::vector<std::string> forms;
    // Keyed by the first byte of each entity's symbol only.
    std::unordered_map<char, std::string_view> encode;
    // Keyed by the whole form, '&' and ';' included, as userDecode looks them up.
    std::unordered_map<std::string_view, char> decode;
};

const UserTables& userTables()
{
    static const UserTables tables = [] {
        UserTables made;
        const qelListHtmlEntity& entities = qelHtmlEntityLibrary::getEntities();
        // Without this reserve, growing the vector would move the strings, and short ones kept
        // inline would change address and leave the maps' views dangling.
        made.forms.reserve(entities.size());
        for (uint32 i = 0; i < entities.size(); ++i)
        {
            made.forms.emplace_back(entities[i].getEntity().c_str());
            // emplace leaves an existing key untouched, so when two entries share a symbol byte,
            // or a form, the first in the library's list wins.
            made.encode.emplace(entities[i].getSymbol()[0], made.forms.back());
            made.decode.emplace(made.forms.back(), entities[i].getSymbol()[0]);
        }
        return made;
    }();
    return tables;
}

std::string userEncode(const std::string& text)
{
    // One lookup per input byte; a byte with no entry is copied as it is.
    const auto& forms = userTables().encode;
    std::string out;
    // Room for half again the input; append grows the string further when the forms run longer.
    // For 4 MiB of input this reserves 6 MiB.
    out.reserve(text.size() + text.size() / 2);
    for (const char c : text)
    {
        const auto found = forms.find(c);
        if (found == forms.end())
        {
            out += c;
        }
        else
        {
            out.append(found->second);
        }
    }
    return out;
}

std::string userDecode(const std::string& text)
{
    const auto& symbols = userTables().decode;
    // "&frac14;" is 8 bytes: '&' at i and ';' at i + 7, the last position the window below
    // reaches.
    constexpr std::size_t LONGEST_FORM = 8; // "&frac14;"
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        if (text[i] == '&')
        {
            // The window is clipped at the end of the text, so an '&' near the end is looked at
            // only as far as the text goes.
            const std::size_t end = std::min(text.size(), i + LONGEST_FORM);
            std::size_t semicolon = i + 1;
            while (semicolon < end && text[semicolon] != ';')
            {
                ++semicolon;
            }
            // No ';' in the window: the '&' starts no form this loop knows and falls through to be
            // copied.
            if (semicolon < end)
            {
                // The candidate runs from '&' through ';'; a form absent from the table is copied
                // byte by byte instead.
                const auto found = symbols.find(std::string_view(text).substr(i, semicolon - i + 1));
                if (found != symbols.end())
                {
                    out += found->second;
                    i = semicolon + 1;
                    // Skips past the ';' so the form's bytes are not copied too.
                    continue;
                }
            }
        }
        // Any other byte, including an '&' that starts no known form, is copied and the index
        // moves by one.
        out += text[i++];
    }
    return out;
}

// Latin-1 prose of words, accented words, signs and a few lone "&" and other entities, about 4 MiB
// before encoding or, when sizeEncoded, after it; the encoded text has a form every six bytes or so.
std::string latinProse(bool sizeEncoded)
{
    // "Stra\xdf" "e" is two literals joined by the compiler: written as one, the hex escape would
    // also take the 'e' as a digit.
    const char* const words[] = {"lorem",
                                 "ipsum",
                                 "caf\xe9",
                                 "na\xefve",
                                 "\xa9 2024",
                                 "Stra\xdf"
                                 "e",
                                 "\xbd",
                                 "R&D",
                                 "x&amp;y",
                                 "&#233;",
                                 "\xc0 la",
                                 "dolor",
                                 "se\xf1or",
                                 "sit"};
    std::mt19937 random(8105);
    std::string plain;
    std::size_t encoded = 0;
    // Encoding each added word on its own gives the same bytes as encoding the whole text, since
    // userEncode maps byte by byte with no state; so encoded tracks the final encoded size without
    // encoding everything again.
    while ((sizeEncoded ? encoded : plain.size()) < (4u << 20))
    {
        const std::size_t before = plain.size();
        // sizeof words / sizeof words[0] is the entry count, 14.
        plain += words[random() % (sizeof words / sizeof words[0])];
        plain += ' ';
        // substr(before) is exactly the word and the space just added.
        encoded += userEncode(plain.substr(before)).size();
    }
    return plain;
}

const std::string& plainProse()
{
    static const std::string text = latinProse(false);
    return text;
}

const std::string& encodedProse()
{
    // latinProse(true) stops once the encoded length reaches 4 MiB, so the text stored here is
    // about 4 MiB after encoding.
    static const std::string text = userEncode(latinProse(true));
    return text;
}

void Entities_encodeQel(benchmark::State& state)
{
    // qelString is built from c_str(), so it holds the text up to the first NUL; the prose has
    // none.
    const qelString source(plainProse().c_str());
    qelString text;
    for (auto _ : state)
    {
        // The copy is inside the timed loop because encodeEntities changes text in place; each
        // iteration must start from the unencoded source.
        text = source;
        qelHtmlParser::encodeEntities(text);
        benchmark::DoNotOptimize(text.c_str());
    }
    // Checked once after timing: the last result against the user's loop on the same input; a
    // mismatch marks the benchmark as errored.
    if (std::string(text.c_str(), text.size()) != userEncode(plainProse()))
    {
        state.SkipWithError("the library and the user's loop differ");
    }
    // Both encoders count throughput on the input size, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(plainProse().size()));
}

void Entities_encodeUser(benchmark::State& state)
{
    const std::string& source = plainProse();
    for (auto _ : state)
    {
        std::string text = userEncode(source);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}

void Entities_decodeQel(benchmark::State& state)
{
    const qelString source(encodedProse().c_str());
    qelString text;
    for (auto _ : state)
    {
        text = source;
        qelHtmlParser::decodeEntities(text);
        benchmark::DoNotOptimize(text.c_str());
    }
    // The same check for decoding, against userDecode of the same encoded text.
    if (std::string(text.c_str(), text.size()) != userDecode(encodedProse()))
    {
        state.SkipWithError("the library and the user's loop differ");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(encodedProse().size()));
}

void Entities_decodeUser(benchmark::State& state)
{
    const std::string& source = encodedProse();
    for (auto _ : state)
    {
        std::string text = userDecode(source);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
} // namespace

// The Name strings are what the target lines below refer to; renaming a benchmark means changing
// both.
BENCHMARK(Entities_encodeQel)->Name("HtmlEntities/encodeEntities")->Unit(benchmark::kMillisecond);
BENCHMARK(Entities_encodeUser)->Name("HtmlEntities/encodeUnorderedMap")->Unit(benchmark::kMillisecond);
BENCHMARK(Entities_decodeQel)->Name("HtmlEntities/decodeEntities")->Unit(benchmark::kMillisecond);
BENCHMARK(Entities_decodeUser)->Name("HtmlEntities/decodeUnorderedMap")->Unit(benchmark::kMillisecond);
QEL_BENCH_TARGET("HTML entity encoding of 4 MiB vs a one-pass loop over an unordered_map",
                 "HtmlEntities/encodeEntities", "HtmlEntities/encodeUnorderedMap", 1.5);
QEL_BENCH_TARGET("HTML entity decoding of 4 MiB vs a one-pass loop over an unordered_map",
                 "HtmlEntities/decodeEntities", "HtmlEntities/decodeUnorderedMap", 1.5);

BENCHMARK(HtmlParse_qel)->Name("HtmlParse/setWorkingBuffer")->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlParse_libxml2)->Name("HtmlParse/libxml2")->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlParse_libxml2Sax)->Name("HtmlParse/libxml2Sax")->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlParse_memchrScan)->Name("HtmlParse/memchrTagScan")->Unit(benchmark::kMillisecond);
QEL_BENCH_TARGET("HTML parse of a 4 MiB document vs libxml2's SAX interface counting tags",
                 "HtmlParse/setWorkingBuffer", "HtmlParse/libxml2Sax", 0.5, "at most 0.5x its time");
QEL_BENCH_TARGET("HTML parse of a 4 MiB document vs libxml2 building the tree", "HtmlParse/setWorkingBuffer",
                 "HtmlParse/libxml2", 0.67, "at least 1.5x its throughput");
// A bound rather than a target: the call takes no ratio, as the scan records nothing and does less
// than any parser.
QEL_BENCH_BOUND("HTML parse of a 4 MiB document vs a memchr scan for '<' and '>' (the bytes' floor)",
                "HtmlParse/setWorkingBuffer", "HtmlParse/memchrTagScan");
