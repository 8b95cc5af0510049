#include "qelWebUtils.h"
#include "internal/qelWebDownload.h"
#include "qelPlatformTime.h"
#include "qelTestChild.h"
#include "qelTestEnvironment.h"
#include "qelTestTempDir.h"
#include "qelWebUtilsPeers.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

using QELLIB::net::qelWebUtils;
using namespace qelwebtest;
using namespace std::string_literals;

namespace
{
const char* const OLD_CONTENT = "the target as it was\r\n";

// The names in a folder, "." and ".." left out.
std::vector<std::string> folderNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
            {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string fileContent(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(qeltest::readFileBytes(path, bytes)) << path;
    return bytes;
}

bool exists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// Bytes of every value, NUL, CR and LF thick among them, from a fixed seed.
std::string binaryBytes(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
    {
        const unsigned value = generator();
        const char special[] = {'\0', '\r', '\n'};
        bytes[i] = (value & 0x300) == 0 ? special[(value >> 12) % 3] : static_cast<char>(value & 0xFF);
    }
    return bytes;
}

std::string okHead(size_t length)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(length) +
           "\r\n\r\n";
}

// Advances the client's clock until the download has returned, so that a wait of the client's
// that began before any of the steps still runs out (a step between two reads must not hide it).
void runClockOnUntil(Signal& done)
{
    for (QELLIB::uint32 step = 1; step < 100 && !done.waitFor(50); ++step)
    {
        QELLIB::platform::time::setTickCountOffset(step * 31000);
    }
}

struct TickOffsetReset
{
    ~TickOffsetReset() { QELLIB::platform::time::setTickCountOffset(0); }
};
} // namespace

QEL_TEST_CHILD_ROLE(webDownloadEmptyUrl)
{
    if (args.size() != 1)
    {
        return 2;
    }
    const bool result = qelWebUtils::downloadUrl("", args[0].c_str());
    std::printf("[result %d, file %d]\n", result ? 1 : 0, exists(args[0]) ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

TEST(qelWebDownload, FilesFromAnHttpServerAreStoredByteForByte)
{
    qeltest::TempDir served;
    qeltest::TempDir targets;
    ASSERT_FALSE(served.path().empty());
    ASSERT_FALSE(targets.path().empty());
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"line-ends.bin", "a\r\nb\nc\rd\0e\r\r\n\n\0\0\x1a z"s},
        {"several-mib.bin", binaryBytes(5u << 20, 7)},
        {"one-byte.bin", std::string(1, '\0')},
        {"piece-sized.bin", binaryBytes(8191 * 3, 11)},
    };
    for (const Case& item : cases)
    {
        ASSERT_TRUE(qeltest::writeFileBytes(served.file(item.name), item.bytes));
    }
    PythonFileServer server(served.path());
    ASSERT_GT(server.port(), 0) << "python3 -m http.server did not start";

    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        const std::string target = targets.file(item.name);
        ASSERT_TRUE(qeltest::writeFileBytes(target, OLD_CONTENT));
        EXPECT_TRUE(qelWebUtils::downloadUrl(server.url(std::string("/") + item.name).c_str(), target.c_str()));
        EXPECT_TRUE(fileContent(target) == item.bytes) << "the stored file differs";
    }
    // A library path in its Windows form reaches the same file.
    const std::string target = targets.file("library-form.bin");
    EXPECT_TRUE(qelWebUtils::downloadUrl(server.url("/line-ends.bin").c_str(), qeltest::libraryForm(target).c_str()));
    EXPECT_TRUE(fileContent(target) == cases[0].bytes);

    // A page the server does not have: its 404 page is stored.
    const std::string missing = targets.file("missing.html");
    EXPECT_TRUE(qelWebUtils::downloadUrl(server.url("/no-such-file").c_str(), missing.c_str()));
    EXPECT_NE(std::string::npos, fileContent(missing).find("404"));

    std::vector<std::string> expected;
    for (const Case& item : cases)
    {
        expected.push_back(item.name);
    }
    expected.push_back("library-form.bin");
    expected.push_back("missing.html");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, folderNames(targets.path())) << "no temporary file stays behind";
}

TEST(qelWebDownload, RepliesAreStoredOnlyWhenComplete)
{
    const std::string body = binaryBytes(100000, 3);
    struct Case
    {
        const char* name;
        std::string reply;
        bool holdOpen; // the peer waits for the client to close: the end must be seen without a close
        bool stored;
        std::string content; // of the target afterwards
    };
    const std::vector<Case> cases = {
        {"Content-Length reached", okHead(body.size()) + body, true, true, body},
        {"a 404 page", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nno\0such\r\n"s, true, true, "no\0such\r\n"s},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhe\0lo\r\n6\r\n wor\nd\r\n0\r\n\r\n"s,
         true, true, "he\0lo wor\nd"s},
        {"Content-Length: 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, true, ""},
        {"204", "HTTP/1.1 204 No Content\r\n\r\n", true, true, ""},
        {"no length, ended by the close", "HTTP/1.0 200 OK\r\n\r\n" + body, false, true, body},
        {"closed before Content-Length", okHead(body.size()) + body.substr(0, 50000), false, false, OLD_CONTENT},
        {"chunked, closed before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
         false, false, OLD_CONTENT},
        {"closed before the header block ends", "HTTP/1.1 200 OK\r\nContent-Le", false, false, OLD_CONTENT},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        qeltest::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        const std::string target = dir.file("target.bin");
        ASSERT_TRUE(qeltest::writeFileBytes(target, OLD_CONTENT));
        ScriptedPeer peer;
        ASSERT_GT(peer.port(), 0);
        bool clientClosed = !item.holdOpen;
        peer.serveOnce([&](int descriptor, const std::string&) {
            sendAll(descriptor, item.reply);
            if (item.holdOpen)
            {
                clientClosed = waitForClose(descriptor);
            }
        });
        EXPECT_EQ(item.stored, qelWebUtils::downloadUrl(peer.url("/file").c_str(), target.c_str()));
        peer.join();
        EXPECT_TRUE(clientClosed);
        EXPECT_EQ(0u, peer.head().rfind("GET /file HTTP/1.", 0)) << peer.head();
        EXPECT_TRUE(fileContent(target) == item.content);
        EXPECT_EQ(std::vector<std::string>{"target.bin"}, folderNames(dir.path()));
    }
}

TEST(qelWebDownload, SilenceEndsTheDownloadWithTheTargetAsItWas)
{
    TickOffsetReset reset;
    struct Case
    {
        const char* name;
        bool sendsHead; // else nothing comes back at all
    };
    const Case cases[] = {{"no header block within 3 s", false}, {"silence mid-body", true}};
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        qeltest::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        const std::string target = dir.file("target.bin");
        ASSERT_TRUE(qeltest::writeFileBytes(target, OLD_CONTENT));
        ScriptedPeer peer;
        ASSERT_GT(peer.port(), 0);
        Signal done;
        peer.serveOnce([&](int descriptor, const std::string&) {
            if (item.sendsHead)
            {
                // More than the loopback buffers hold: once it is sent the client is reading the body.
                const size_t total = 64u << 20;
                const std::string part = binaryBytes(16u << 20, 5);
                sendAll(descriptor, okHead(total) + part);
            }
            runClockOnUntil(done);
        });
        EXPECT_FALSE(qelWebUtils::downloadUrl(peer.url("/slow").c_str(), target.c_str()));
        done.set();
        peer.join();
        QELLIB::platform::time::setTickCountOffset(0);
        EXPECT_TRUE(fileContent(target) == OLD_CONTENT);
        EXPECT_EQ(std::vector<std::string>{"target.bin"}, folderNames(dir.path()));
    }
}

TEST(qelWebDownload, RequestFailuresLeaveTheTargetAsItWas)
{
    ScriptedPeer peer; // something listens where the https URL points
    ASSERT_GT(peer.port(), 0);
    const std::string longUrl = "http://127.0.0.1:" + std::to_string(peer.port()) + "/" + std::string(600, 'a');
    const std::string tooLongForTheOptions = "http://127.0.0.1/" + std::string(1100, 'b');
    struct Case
    {
        const char* name;
        std::string url;
    };
    const std::vector<Case> cases = {
        {"an unreachable port", "http://127.0.0.1:" + std::to_string(unusedPort()) + "/file"},
        {"https", "https://127.0.0.1:" + std::to_string(peer.port()) + "/file"},
        {"no scheme", "127.0.0.1"},
        {"a URL of 512 characters or more", longUrl},
        {"a URL longer than the option text", tooLongForTheOptions},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        qeltest::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        const std::string target = dir.file("target.bin");
        ASSERT_TRUE(qeltest::writeFileBytes(target, OLD_CONTENT));
        EXPECT_FALSE(qelWebUtils::downloadUrl(item.url.c_str(), target.c_str()));
        EXPECT_TRUE(fileContent(target) == OLD_CONTENT);
        EXPECT_EQ(std::vector<std::string>{"target.bin"}, folderNames(dir.path()));
        // And where there was no file, none appears.
        const std::string fresh = dir.file("fresh.bin");
        EXPECT_FALSE(qelWebUtils::downloadUrl(item.url.c_str(), fresh.c_str()));
        EXPECT_FALSE(exists(fresh));
    }
}

TEST(qelWebDownload, TargetsThatCannotBeWrittenAreRefusedBeforeAnyRequest)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string folder = dir.file("folder");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const std::string readOnly = dir.file("read-only.bin");
    ASSERT_TRUE(qeltest::writeFileBytes(readOnly, OLD_CONTENT));
    ASSERT_EQ(0, ::chmod(readOnly.c_str(), 0444)); // refused by its mode bits, also to root
    struct Case
    {
        const char* name;
        std::string target;
        bool nullUrl;
    };
    const std::vector<Case> cases = {
        {"a folder", folder, false},
        {"a read-only file", readOnly, false},
        {"a missing folder", dir.file("missing/target.bin"), false},
        {"no file name", "", false},
        {"a null URL", dir.file("target.bin"), true},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        ScriptedPeer peer;
        ASSERT_GT(peer.port(), 0);
        const std::string url = peer.url("/file");
        EXPECT_FALSE(qelWebUtils::downloadUrl(item.nullUrl ? nullptr : url.c_str(), item.target.c_str()));
        EXPECT_FALSE(peer.connectionPending()) << "a request was made";
    }
    ScriptedPeer peer;
    EXPECT_FALSE(qelWebUtils::downloadUrl(peer.url("/file").c_str(), nullptr));
    EXPECT_FALSE(peer.connectionPending());

    struct stat status;
    ASSERT_EQ(0, ::stat(folder.c_str(), &status));
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_TRUE(fileContent(readOnly) == OLD_CONTENT);
    EXPECT_EQ((std::vector<std::string>{"folder", "read-only.bin"}), folderNames(dir.path()));
    EXPECT_TRUE(folderNames(folder).empty());
    ::chmod(readOnly.c_str(), 0600);
}

TEST(qelWebDownload, AnEmptyUrlPrintsTheUsageText)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string target = dir.file("target.bin");
    const std::string output = qeltest::outputOfChild("webDownloadEmptyUrl", {target});
    const std::string usage = "\nUsage: Pelvar [/H:Host name] [/R:Proxy host name (Host:Port)] \n\t[/C:Credentials "
                              "(User@Password)] [/A:Authentication type (b or d)]\nFor example:\n Pelvar /H:";
    EXPECT_EQ(0u, output.find(usage)) << output;
    EXPECT_NE(std::string::npos, output.find(" /C:tovan@plover /A:b\n [/V]\t")) << output;
    const std::string end = "Error: /H argument is missing\n\n[result 0, file 0]\n";
    ASSERT_GE(output.size(), end.size());
    EXPECT_EQ(end, output.substr(output.size() - end.size())) << output;
    EXPECT_FALSE(exists(target));
}

TEST(qelWebDownload, OptionsAreReadWithinTheirFields)
{
    using QELLIB::net::web::WebClientOptions;
    using QELLIB::net::web::webParseArguments;
    struct Case
    {
        const char* name;
        std::string text;
        bool parsed;
        std::string url;
        std::string proxyHost;
        int proxyPort;
        int verbose;
        std::string user;
        std::string password;
        int authType;
    };
    const std::string longest(QELLIB::net::web::WEB_OPTION_TEXT_SIZE - 1, 'u');
    const std::vector<Case> cases = {
        {"the URL alone", "/H:http://host/a", true, "http://host/a", "", 0, 0, "", "", 0},
        {"every option", "/H:http://h/ /R:proxy:8080 /C:tovan@plover /A:d /V", true, "http://h/", "proxy", 8080, 1,
         "tovan", "plover", 2},
        {"a URL with a blank", "/H:http://h/a b  /A:b", true, "http://h/a b", "", 0, 0, "", "", 1},
        {"the longest value", "/H:" + longest, true, longest, "", 0, 0, "", "", 0},
        {"one character too long", "/H:" + longest + "u", false, "", "", 0, 0, "", "", 0},
        {"a bad port", "/H:x /R:proxy:65536", false, "x", "proxy", 0, 0, "", "", 0},
        {"a bad authentication type", "/H:x /A:n", false, "x", "", 0, 0, "", "", 0},
        {"not an option", "/H:x junk", true, "x junk", "", 0, 0, "", "", 0},
        {"text before any option", "junk /H:x", false, "", "", 0, 0, "", "", 0},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        WebClientOptions options;
        EXPECT_EQ(item.parsed, webParseArguments(item.text.c_str(), &options));
        if (item.parsed)
        {
            EXPECT_EQ(item.url, options.url);
            EXPECT_EQ(item.proxyHost, options.proxyHost);
            EXPECT_EQ(item.proxyPort, options.proxyPort);
            EXPECT_EQ(item.proxyHost.empty() ? 0 : 1, options.useProxy);
            EXPECT_EQ(item.verbose, options.verbose);
            EXPECT_EQ(item.user, options.user);
            EXPECT_EQ(item.password, options.password);
            EXPECT_EQ(item.authType, options.authType);
        }
    }
    WebClientOptions options;
    EXPECT_FALSE(webParseArguments(nullptr, &options));
    EXPECT_FALSE(webParseArguments("/H:x", nullptr));
}

TEST(qelWebDownload, CopiesAndAssignmentsHoldNothing)
{
    qelWebUtils first;
    qelWebUtils second(first);
    second = first;
    qelWebUtils* dynamic = new qelWebUtils();
    delete dynamic; // through the virtual destructor
    SUCCEED();
}
