// qelHtmlParser::setWorkingBuffer against libxml2's HTML parser on the same generated 4 MiB
// document: its SAX interface counting the tags (the like-for-like job: the library's parser records
// tags, it builds no tree; errors and warnings off), and, for scale, htmlReadMemory building the whole
// tree (the document freed).

#include "qelHtmlParser.h"

#include "internal/qelBenchTargets.h"

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using QELLIB::sint32;
using QELLIB::uint32;
using QELLIB::net::qelHtmlParser;

namespace
{
const char* const ELEMENTS[] = {"div", "p", "span", "a", "ul", "li", "table", "tr", "td", "em", "section", "b"};
const char* const PARAMETERS[] = {"class", "id", "href", "title", "style", "data-index", "lang"};
const char* const WORDS[] = {"lorem",      "ipsum", "dolor", "sit", "amet",    "consectetur",
                             "adipiscing", "elit",  "sed",   "do",  "eiusmod", "tempor"};

template <class T, std::size_t N>
const T& pick(std::mt19937& random, const T (&table)[N])
{
    return table[random() % N];
}

// About 4 MiB of well-formed HTML: elements nested up to 12 deep with 0 to 3 quoted parameters,
// text runs, comments and tags that stand alone.
const std::string& document()
{
    static const std::string text = [] {
        std::mt19937 random(107);
        std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Generated</title></head><body>\n";
        std::vector<const char*> open;
        while (html.size() < (4u << 20))
        {
            const unsigned choice = random() % 16;
            if (choice < 5 && open.size() < 12)
            {
                const char* name = pick(random, ELEMENTS);
                html += '<';
                html += name;
                for (unsigned n = random() % 4; n > 0; --n)
                {
                    html += ' ';
                    html += pick(random, PARAMETERS);
                    const char quote = random() % 4 == 0 ? '\'' : '"';
                    html += '=';
                    html += quote;
                    html += pick(random, WORDS);
                    html += ' ';
                    html += pick(random, WORDS);
                    html += quote;
                }
                html += '>';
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
                html += random() % 2 == 0 ? "<br />" : "<img src=\"picture.png\" alt=\"a picture\" />";
            }
        }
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

void HtmlParse_qel(benchmark::State& state)
{
    const std::string& html = document();
    qelHtmlParser parser;
    for (auto _ : state)
    {
        const bool parsed = parser.setWorkingBuffer(html.data(), static_cast<sint32>(html.size()));
        benchmark::DoNotOptimize(parsed);
        if (!parsed)
        {
            state.SkipWithError("the document did not parse");
            break;
        }
    }
    state.counters["tags"] = parser.getTagCount();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}

void HtmlParse_libxml2(benchmark::State& state)
{
    const std::string& html = document();
    xmlInitParser();
    for (auto _ : state)
    {
        htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr,
                                        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        if (doc == nullptr)
        {
            state.SkipWithError("libxml2 did not parse the document");
            break;
        }
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}
struct TagCount
{
    long long opened = 0;
    long long closed = 0;
};

void countOpened(void* context, const xmlChar*, const xmlChar**)
{
    ++static_cast<TagCount*>(context)->opened;
}

void countClosed(void* context, const xmlChar*)
{
    ++static_cast<TagCount*>(context)->closed;
}

void HtmlParse_libxml2Sax(benchmark::State& state)
{
    const std::string& html = document();
    xmlInitParser();
    htmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.startElement = countOpened;
    handler.endElement = countClosed;
    TagCount count;
    for (auto _ : state)
    {
        count = TagCount();
        htmlParserCtxtPtr context = htmlCreatePushParserCtxt(&handler, &count, nullptr, 0, nullptr,
                                                             XML_CHAR_ENCODING_NONE);
        if (context == nullptr)
        {
            state.SkipWithError("libxml2 made no parser");
            break;
        }
        htmlCtxtUseOptions(context, HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        htmlParseChunk(context, html.data(), static_cast<int>(html.size()), 1);
        htmlFreeParserCtxt(context);
        benchmark::DoNotOptimize(count.opened);
    }
    state.counters["tags"] = static_cast<double>(count.opened + count.closed);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}
} // namespace

BENCHMARK(HtmlParse_qel)->Name("HtmlParse/setWorkingBuffer")->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlParse_libxml2)->Name("HtmlParse/libxml2")->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlParse_libxml2Sax)->Name("HtmlParse/libxml2Sax")->Unit(benchmark::kMillisecond);
QEL_BENCH_TARGET("HTML parse of a 4 MiB document vs libxml2's SAX interface counting tags", "HtmlParse/setWorkingBuffer",
                 "HtmlParse/libxml2Sax", 0.5, "at most 0.5x its time");
QEL_BENCH_TARGET("HTML parse of a 4 MiB document vs libxml2 building the tree", "HtmlParse/setWorkingBuffer",
                 "HtmlParse/libxml2", 0.67, "at least 1.5x its throughput");
