/*
 * Tests the client's download-to-file path from end to end. Each case sets up a target file and
 * has a local peer (a scripted socket server or a Python file server) send an exact reply. It then
 * calls downloadUrl or webDownloadToFile and checks the target's bytes, inode, mode and links,
 * along with the folder's listing. A download must store only a complete, well-framed reply;
 * otherwise the target keeps OLD_CONTENT and no new or temporary file may appear. Cases that need
 * a file size limit, a small disk or captured output run in child processes through the
 * QEL_TEST_CHILD_ROLE roles, which report back by printed or sent lines.
 */
#include "qelPlatformTime.h"
#include "qelTestChild.h"
#include "qelTestEnvironment.h"
#include "qelTestFailingDisk.h"
#include "qelTestTempDir.h"
#include "qelWebUtils.h"
#include "qelWebUtilsPeers.h"
#include "internal/qelWebDownload.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using QELLIB::net::qelWebUtils;
using namespace qelwebtest;
using namespace std::string_literals;

namespace
{
// Every target starts with these bytes, so finding them afterwards shows that the download left
// the file alone.
const char* const OLD_CONTENT = "the target as it was\r\n";

// The names in a folder, "." and ".." left out.
std::vector<std::string> folderNames(const std::string& folder)
{
    // A folder that cannot be opened yields an empty list rather than a failure.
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
    // Sorting lets callers compare against vectors written in alphabetical order, such as
    // {"other.bin", "target.bin"}.
    std::sort(names.begin(), names.end());
    return names;
}

std::string fileContent(const std::string& path)
{
    std::string bytes;
    // A failed read records a test failure but still returns, so the caller's own comparison runs
    // and reports as well.
    EXPECT_TRUE(qeltest::readFileBytes(path, bytes)) << path;
    return bytes;
}

bool exists(const std::string& path)
{
    struct stat status;
    // lstat does not follow links, so a symbolic link counts as present even when the file it
    // names is missing.
    return ::lstat(path.c_str(), &status) == 0;
}

// Bytes of every value, NUL, CR and LF thick among them, from a fixed seed.
std::string binaryBytes(size_t size, unsigned seed)
{
    // A fixed seed gives the same bytes on every run, so a child process can rebuild an expected
    // body from its size and seed alone.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
    {
        const unsigned value = generator();
        const char special[] = {'\0', '\r', '\n'};
        // When bits 8 and 9 are both clear, one value in four, the byte comes from special,
        // indexed by the bits from 12 up modulo 3; for example, 0x1000 gives index 1, a CR.
        // Otherwise the low eight bits are used as they are.
        bytes[i] = (value & 0x300) == 0 ? special[(value >> 12) % 3] : static_cast<char>(value & 0xFF);
    }
    return bytes;
}

std::string okHead(size_t length)
{
    // For a length of 5 this gives the status line, an octet-stream type, "Content-Length: 5" and
    // the blank line that ends the head; callers append the body themselves.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(length) +
           "\r\n\r\n";
}

// Advances the client's clock until the download has returned, so that a wait of the client's
// that began before any of the steps still runs out (a step between two reads must not hide it).
void runClockOnUntil(Signal& done)
{
    // Each pass waits up to 50 ms for the signal, then sets the offset to step times 31000, so the
    // jumps grow to 31000, 62000 and on. The loop gives up after 99 steps even if the download
    // never returns.
    for (QELLIB::uint32 step = 1; step < 100 && !done.waitFor(50); ++step)
    {
        QELLIB::platform::time::setTickCountOffset(step * 31000);
    }
}

struct TickOffsetReset
{
    // Zeroes the offset whenever the test leaves, including through a failed ASSERT that skips the
    // explicit reset.
    ~TickOffsetReset() { QELLIB::platform::time::setTickCountOffset(0); }
};

// One download from a peer that answers the request with these bytes and closes.
bool downloadReply(const std::string& reply, const std::string& target, std::string* head = nullptr)
{
    // Each call gets its own peer, which serves a single connection with the given reply.
    ScriptedPeer peer;
    EXPECT_GT(peer.port(), 0);
    peer.serveOnce([&](int descriptor, const std::string&) { sendAll(descriptor, reply); });
    const bool stored = qelWebUtils::downloadUrl(peer.url("/file").c_str(), target.c_str());
    // The head is read only after join, once the peer has served its connection.
    peer.join();
    if (head != nullptr)
    {
        *head = peer.head();
    }
    return stored;
}

std::string chunkedReply(const std::string& body)
{
    // For a 255-byte body this gives one "ff" chunk and then the zero chunk. An empty body gives
    // only "0\r\n\r\n", since a data chunk of size zero would itself end the body.
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + (body.empty() ? std::string() : [&] {
        char size[32];
        // %zx writes the size in lower-case hex, the form chunk sizes take.
        std::snprintf(size, sizeof size, "%zx\r\n", body.size());
        return size + body + "\r\n";
    }()) + "0\r\n\r\n";
}

struct stat statOf(const std::string& path, bool followLink = true)
{
    struct stat status = {};
    // stat follows a symbolic link to its file, while lstat (followLink false) describes the link
    // itself. A failing call is reported, and the zero-filled status is returned.
    EXPECT_EQ(0, followLink ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) << path;
    return status;
}

// The same download through the client itself, holding at most memoryLimit bytes of the body in
// memory; resetting ends the connection with a reset instead of a close.
bool downloadHolding(const std::string& reply, const std::string& target, size_t memoryLimit, bool resetting = false)
{
    ScriptedPeer peer;
    EXPECT_GT(peer.port(), 0);
    peer.serveOnce([&](int descriptor, const std::string&) {
        sendAll(descriptor, reply);
        if (resetting)
        {
            // Linger on with a zero timeout makes the close of this socket send a reset instead of
            // the usual orderly end.
            const linger abort = {1, 0};
            ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
    });
    // Unlike downloadUrl, this entry takes the memory limit directly, so a test can force the body
    // past it.
    const int stored = QELLIB::net::web::webDownloadToFile(peer.url("/file").c_str(), target.c_str(), memoryLimit);
    peer.join();
    // A result of -1 fails the test here; of the other results, only 1 counts as stored.
    EXPECT_NE(-1, stored);
    return stored == 1;
}

// A chunked reply in chunks of the given size, without its last chunk when unfinished.
std::string chunkedInPieces(const std::string& body, size_t piece, bool finished = true)
{
    std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A 100000-byte body in pieces of 10000 gives ten chunks headed "2710"; a body that is not a
    // multiple of the piece ends with a shorter chunk.
    for (size_t at = 0; at < body.size(); at += piece)
    {
        const size_t count = std::min(piece, body.size() - at);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", count);
        reply += size + body.substr(at, count) + "\r\n";
    }
    // Leaving out "0\r\n\r\n" makes a reply that is well formed so far but never ends.
    return finished ? reply + "0\r\n\r\n" : reply;
}

constexpr size_t LARGE_MEMORY = size_t(64) << 20; // the bodies here stay in memory
constexpr size_t SMALL_MEMORY = 4096;             // bodies beyond it wait in a temporary file
} // namespace

// Downloads from an empty URL into args[0], then prints whether it succeeded and whether a file
// appeared, after whatever the client itself printed.
QEL_TEST_CHILD_ROLE(webDownloadEmptyUrl)
{
    // Exit code 2 tells the parent the role was started with the wrong number of arguments.
    if (args.size() != 1)
    {
        return 2;
    }
    const bool result = qelWebUtils::downloadUrl("", args[0].c_str());
    std::printf("[result %d, file %d]\n", result ? 1 : 0, exists(args[0]) ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

// Downloads args[1] into args[0] with files limited to args[2] bytes; prints the result.
QEL_TEST_CHILD_ROLE(webDownloadWithFileSizeLimit)
{
    if (args.size() != 3)
    {
        return 2;
    }
    ::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit fails with EFBIG instead of ending the process
    // Soft and hard limits are both set to args[2], so the process cannot raise its soft limit
    // above it.
    const rlimit limit = {std::stoul(args[2]), std::stoul(args[2])};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
    {
        // Exit code 3 separates a refused limit from a wrong argument count.
        return 3;
    }
    const bool result = qelWebUtils::downloadUrl(args[1].c_str(), args[0].c_str());
    std::printf("[result %d]\n", result ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

namespace
{
constexpr size_t MIB = size_t(1) << 20;
// The parent and the child both build the body from this seed and its size, so the child can check
// the stored bytes without receiving them.
constexpr unsigned SMALL_DISK_SEED = 43;

// The first of the checks that fails, or "".
struct Findings
{
    // Stays empty while every check passes; expect fills it only once, so the line sent to the
    // parent names the earliest check that failed.
    std::string first;
    void expect(bool holds, const std::string& what)
    {
        if (!holds && first.empty())
        {
            first = what;
        }
    }
};
} // namespace

// On a 4 MiB tmpfs of its own, mounted on args[0]: lays out the target (args[1]: "missing",
// "plain", "hardlink" or "symlink"), says "ready", and on a line from the parent downloads args[2],
// a body of args[3] bytes; args[4] "stored" or "kept" is the outcome due. Says "ok" or what differs.
QEL_TEST_CHILD_ROLE(webDownloadOntoSmallDisk)
{
    namespace disk = qeltest::failingdisk;
    // The order matters: lay out the target, say "ready", wait for the parent's line, and only
    // then download, so the parent starts its peer once the disk is in place.
    if (args.size() != 5)
    {
        return 2;
    }
    const std::string& folder = args[0];
    const std::string& kind = args[1];
    const bool dueStored = args[4] == "stored";
    std::string why;
    // A failure is reported to the parent with why and ends with CANNOT_ARRANGE, which the parent
    // turns into a skipped case.
    if (disk::arrange(disk::Fault::FullDisk, folder, folder, why, "size=4m,mode=0755") != 0)
    {
        qeltest::sendToParent(why);
        return disk::CANNOT_ARRANGE;
    }
    const std::string target = folder + "/target.bin";
    const std::string other = folder + "/other.bin"; // the second hard link, or the symbolic link's file
    bool laidOut = true;
    if (kind == "plain" || kind == "hardlink")
    {
        // The plain and hard-link targets both get mode 0640 first, so the mode check below shows
        // whether the download changed it. The hard link adds other.bin as a second name of the
        // same inode.
        laidOut = qeltest::writeFileBytes(target, OLD_CONTENT) && ::chmod(target.c_str(), 0640) == 0 &&
                  (kind == "plain" || ::link(target.c_str(), other.c_str()) == 0);
    }
    else if (kind == "symlink")
    {
        // For a symbolic link, the file is other.bin and target.bin is a relative link to it, so
        // following target.bin reaches the 0640 file.
        laidOut = qeltest::writeFileBytes(other, OLD_CONTENT) && ::chmod(other.c_str(), 0640) == 0 &&
                  ::symlink("other.bin", target.c_str()) == 0;
    }
    if (!laidOut)
    {
        qeltest::sendToParent("fail: cannot lay out the target");
        return 1;
    }
    qeltest::sendToParent("ready");
    std::string go;
    if (!qeltest::receiveFromParent(go))
    {
        return 1;
    }
    // The download starts only after the parent's line, by which time the peer is serving.
    const bool stored = qelWebUtils::downloadUrl(args[2].c_str(), target.c_str());

    Findings findings;
    findings.expect(stored == dueStored, stored ? "stored" : "not stored");
    // When the outcome due is "stored", the expected bytes are rebuilt from args[3] and
    // SMALL_DISK_SEED, matching what the parent sent; otherwise the old bytes must remain.
    const std::string expected = dueStored ? binaryBytes(std::stoul(args[3]), SMALL_DISK_SEED) : OLD_CONTENT;
    std::vector<std::string> names = {"target.bin"};
    if (kind == "missing")
    {
        findings.expect(exists(target) == dueStored, "the target's presence");
        // A missing target that is not stored must leave the folder empty; a stored one leaves
        // just target.bin.
        names = dueStored ? names : std::vector<std::string>{};
    }
    else
    {
        std::string bytes;
        findings.expect(qeltest::readFileBytes(target, bytes) && bytes == expected,
                        "the target holds " + std::to_string(bytes.size()) + " bytes");
        struct stat item = {};
        struct stat file = {};
        // Both calls are needed: lstat tells whether target.bin is still a link, and stat gives
        // the mode and link count of the file behind it.
        findings.expect(::lstat(target.c_str(), &item) == 0 && ::stat(target.c_str(), &file) == 0, "stat");
        findings.expect((file.st_mode & 07777) == 0640, "the mode changed");
        findings.expect(S_ISLNK(item.st_mode) == (kind == "symlink"), "the target's kind changed");
        if (kind != "plain")
        {
            // Inserting at the front keeps the list sorted, since "other.bin" sorts before
            // "target.bin".
            names.insert(names.begin(), "other.bin");
            findings.expect(qeltest::readFileBytes(other, bytes) && bytes == expected,
                            "the other name holds " + std::to_string(bytes.size()) + " bytes");
        }
        if (kind == "hardlink")
        {
            // A count of 2 shows that target.bin and other.bin still share one inode, so the new
            // bytes went into that inode.
            findings.expect(file.st_nlink == 2, "the hard link is gone");
        }
    }
    // Any extra name, such as a leftover temporary file, or any missing name fails this check.
    findings.expect(folderNames(folder) == names, "a file stays behind or went missing");
    qeltest::sendToParent(findings.first.empty() ? "ok" : "fail: " + findings.first);
    return findings.first.empty() ? 0 : 1;
}

TEST(qelWebDownload, FilesFromAnHttpServerAreStoredByteForByte)
{
    // Two folders keep the served files apart from the targets, so the final listing of targets
    // shows only what the downloads made.
    qeltest::TempDir served;
    qeltest::TempDir targets;
    ASSERT_FALSE(served.path().empty());
    ASSERT_FALSE(targets.path().empty());
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The cases cover CR, LF and NUL bytes that any line-end conversion would alter, a 5 MiB body,
    // a single byte and a size of three times 8191.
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
    // Every case below needs the server, so the test stops here if it has no port.
    ASSERT_GT(server.port(), 0) << "python3 -m http.server did not start";

    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        const std::string target = targets.file(item.name);
        // Each target starts with OLD_CONTENT, so a download that stored nothing fails the
        // comparison.
        ASSERT_TRUE(qeltest::writeFileBytes(target, OLD_CONTENT));
        EXPECT_TRUE(qelWebUtils::downloadUrl(server.url(std::string("/") + item.name).c_str(), target.c_str()));
        EXPECT_TRUE(fileContent(target) == item.bytes) << "the stored file differs";
    }
    // A library path in its Windows form reaches the same file.
    const std::string target = targets.file("library-form.bin");
    // Only the target path is given in library form; the stored bytes are then read at the
    // ordinary path.
    EXPECT_TRUE(qelWebUtils::downloadUrl(server.url("/line-ends.bin").c_str(), qeltest::libraryForm(target).c_str()));
    EXPECT_TRUE(fileContent(target) == cases[0].bytes);

    // A page the server does not have: its 404 page is stored.
    const std::string missing = targets.file("missing.html");
    EXPECT_TRUE(qelWebUtils::downloadUrl(server.url("/no-such-file").c_str(), missing.c_str()));
    // The server answers an unknown path with its 404 page, and the download still stores that
    // page, so the check looks for "404" in the saved file.
    EXPECT_NE(std::string::npos, fileContent(missing).find("404"));

    std::vector<std::string> expected;
    for (const Case& item : cases)
    {
        expected.push_back(item.name);
    }
    expected.push_back("library-form.bin");
    expected.push_back("missing.html");
    std::sort(expected.begin(), expected.end());
    // After all downloads, the folder must hold exactly the named files, sorted the way
    // folderNames sorts them.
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
    // Cases whose framing marks the end (a length, chunking, a zero length or a 204) hold the
    // connection open, so the client must stop reading on its own; the rest end only when the peer
    // closes.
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
        // A peer that does not hold the connection has no close to wait for, so the check counts
        // as passed from the start.
        bool clientClosed = !item.holdOpen;
        peer.serveOnce([&](int descriptor, const std::string&) {
            sendAll(descriptor, item.reply);
            if (item.holdOpen)
            {
                // waitForClose reports whether the client closed its end while the peer still held
                // the connection open.
                clientClosed = waitForClose(descriptor);
            }
        });
        EXPECT_EQ(item.stored, qelWebUtils::downloadUrl(peer.url("/file").c_str(), target.c_str()));
        peer.join();
        EXPECT_TRUE(clientClosed);
        // rfind from position 0 matches only at the start, so this checks that the request line
        // begins with a GET of /file in HTTP/1.x.
        EXPECT_EQ(0u, peer.head().rfind("GET /file HTTP/1.", 0)) << peer.head();
        EXPECT_TRUE(fileContent(target) == item.content);
        EXPECT_EQ(std::vector<std::string>{"target.bin"}, folderNames(dir.path()));
    }
}

TEST(qelWebDownload, SilenceEndsTheDownloadWithTheTargetAsItWas)
{
    // Declared first, so its destructor runs after every other object in the test is gone.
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
                // Only 16 MiB of the declared 64 MiB are sent, so the body can never be complete
                // and the client keeps waiting for more.
                const std::string part = binaryBytes(16u << 20, 5);
                sendAll(descriptor, okHead(total) + part);
            }
            // The peer sends nothing further while the clock runs on, so only the client's own
            // timeout can end the download.
            runClockOnUntil(done);
        });
        EXPECT_FALSE(qelWebUtils::downloadUrl(peer.url("/slow").c_str(), target.c_str()));
        // The signal is set only after the download has returned; it ends runClockOnUntil and lets
        // the peer finish.
        done.set();
        peer.join();
        // Zeroed before the next case, so that case's download starts on the real clock.
        QELLIB::platform::time::setTickCountOffset(0);
        EXPECT_TRUE(fileContent(target) == OLD_CONTENT);
        EXPECT_EQ(std::vector<std::string>{"target.bin"}, folderNames(dir.path()));
    }
}

TEST(qelWebDownload, RequestFailuresLeaveTheTargetAsItWas)
{
    ScriptedPeer peer; // something listens where the https URL points
    ASSERT_GT(peer.port(), 0);
    // A 600-character path puts this URL past 512 characters while it still points at the
    // listening peer.
    const std::string longUrl = "http://127.0.0.1:" + std::to_string(peer.port()) + "/" + std::string(600, 'a');
    // The 1100-character path makes this URL longer than an option's text can hold.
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
        // A second download into a name that did not exist checks that a failure creates nothing.
        EXPECT_FALSE(qelWebUtils::downloadUrl(item.url.c_str(), fresh.c_str()));
        EXPECT_FALSE(exists(fresh));
    }
}

TEST(qelWebDownload, BodiesThatBreakOffLeaveTheTargetAsItWas)
{
    const std::string body = binaryBytes(100000, 17);
    std::string badFraming = chunkedInPieces(body, 10000);
    // The search starts at 50000, so it finds the first chunk boundary after that offset, the end
    // of the fifth chunk's data. XX then sits between that data and its CRLF, where only the CRLF
    // may stand.
    badFraming.insert(badFraming.find("\r\n2710\r\n", 50000), "XX"); // bytes behind a chunk's data
    struct Case
    {
        const char* name;
        std::string reply;
        bool resetting;
    };
    const std::vector<Case> cases = {
        {"closed inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nhello", false},
        {"closed inside a chunk's line break", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r",
         false},
        {"closed after chunks, before the last", chunkedInPieces(body, 10000, false), false},
        {"bytes behind a chunk's data", badFraming, false},
        {"closed before Content-Length", okHead(body.size()) + body.substr(0, 60000), false},
        {"reset before Content-Length", okHead(body.size()) + body.substr(0, 60000), true},
        {"reset without a length", "HTTP/1.0 200 OK\r\n\r\n" + body.substr(0, 60000), true},
        {"reset after chunks, before the last", chunkedInPieces(body, 10000, false), true},
    };
    // Each case runs twice: once with the body held in memory, and once with it past 4096 bytes,
    // where it waits in a temporary file.
    for (const size_t memory : {LARGE_MEMORY, SMALL_MEMORY})
    {
        for (const Case& item : cases)
        {
            SCOPED_TRACE(std::string(item.name) + (memory == SMALL_MEMORY ? ", beyond the memory" : ", in memory"));
            qeltest::TempDir dir;
            ASSERT_FALSE(dir.path().empty());
            const std::string target = dir.file("target.bin");
            ASSERT_TRUE(qeltest::writeFileBytes(target, OLD_CONTENT));
            // The inode is compared afterwards to show the file was not swapped for another.
            const struct stat before = statOf(target);
            EXPECT_FALSE(downloadHolding(item.reply, target, memory, item.resetting));
            EXPECT_TRUE(fileContent(target) == OLD_CONTENT);
            EXPECT_EQ(before.st_ino, statOf(target).st_ino);
            const std::string fresh = dir.file("fresh.bin");
            // A failed download into a new name must not leave a partial file under that name.
            EXPECT_FALSE(downloadHolding(item.reply, fresh, memory, item.resetting));
            EXPECT_FALSE(exists(fresh));
            EXPECT_EQ(std::vector<std::string>{"target.bin"}, folderNames(dir.path())) << "a file stays behind";
        }
    }
}

TEST(qelWebDownload, WholeBodiesReplaceTheTargetsBytesInPlace)
{
    const std::string body = binaryBytes(100000, 19);
    const std::string longer = binaryBytes(250000, 23);
    struct Reply
    {
        const char* name;
        std::string bytes;
    };
    const Reply replies[] = {
        {"by length", okHead(body.size()) + body},
        {"chunked", chunkedInPieces(body, 7000)},
        {"ended by the close", "HTTP/1.0 200 OK\r\n\r\n" + body},
    };
    struct Case
    {
        const char* name;
        const char* old; // null: no target yet
        bool hardLink;
    };
    // Old contents shorter than, longer than and as long as the 100000-byte body check that every
    // way of storing leaves exactly the body. An empty old text marks the equal-length case.
    const Case cases[] = {
        {"no target", nullptr, false},
        {"a shorter target", OLD_CONTENT, false},
        {"a longer target", longer.c_str(), false},
        {"a target of the same length", "", false},
        {"a longer target with a hard link", longer.c_str(), true},
    };
    for (const size_t memory : {LARGE_MEMORY, SMALL_MEMORY})
    {
        for (const Reply& reply : replies)
        {
            for (const Case& item : cases)
            {
                SCOPED_TRACE(std::string(item.name) + ", " + reply.name +
                             (memory == SMALL_MEMORY ? ", beyond the memory" : ", in memory"));
                qeltest::TempDir dir;
                ASSERT_FALSE(dir.path().empty());
                const std::string target = dir.file("target.bin");
                const std::string other = dir.file("other.bin");
                std::vector<std::string> names = {"target.bin"};
                if (item.old != nullptr)
                {
                    // The empty old text becomes random bytes exactly as long as the body, from
                    // another seed so the contents differ.
                    const std::string old = item.old[0] == '\0' ? binaryBytes(body.size(), 29) : std::string(item.old);
                    ASSERT_TRUE(qeltest::writeFileBytes(target, old));
                }
                if (item.hardLink)
                {
                    ASSERT_EQ(0, ::link(target.c_str(), other.c_str()));
                    names.insert(names.begin(), "other.bin");
                }
                // With no target, before stays zeroed and is never compared.
                const struct stat before = item.old != nullptr ? statOf(target) : (struct stat){};
                EXPECT_TRUE(downloadHolding(reply.bytes, target, memory));
                EXPECT_TRUE(fileContent(target) == body) << fileContent(target).size() << " bytes stored";
                if (item.old != nullptr)
                {
                    const struct stat after = statOf(target);
                    // Mode and link count must survive whichever way the body was stored.
                    EXPECT_EQ(before.st_mode, after.st_mode);
                    EXPECT_EQ(before.st_nlink, after.st_nlink);
                    // A spilled body takes a lone file's place; else the bytes go into the file.
                    if (memory == LARGE_MEMORY || item.hardLink)
                    {
                        EXPECT_EQ(before.st_ino, after.st_ino) << "the target was replaced";
                    }
                }
                if (item.hardLink)
                {
                    // The second name shows the new bytes only if they went into the shared inode.
                    EXPECT_TRUE(fileContent(other) == body);
                }
                EXPECT_EQ(names, folderNames(dir.path())) << "a file stays behind";
            }
        }
    }
}

TEST(qelWebDownload, AWriteOnlyTargetIsWrittenInPlace)
{
    const std::string body = binaryBytes(30000, 31);
    struct Case
    {
        const char* name;
        std::string old;
        std::string reply;
        bool stored;
    };
    const std::vector<Case> cases = {
        {"a shorter target", OLD_CONTENT, okHead(body.size()) + body, true},
        {"a longer target", binaryBytes(90000, 37), chunkedInPieces(body, 4000), true},
        {"an empty body", OLD_CONTENT, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true},
        {"a body that breaks off", OLD_CONTENT, okHead(body.size()) + body.substr(0, 100), false},
    };
    for (const size_t memory : {LARGE_MEMORY, SMALL_MEMORY})
    {
        for (const Case& item : cases)
        {
            SCOPED_TRACE(std::string(item.name) + (memory == SMALL_MEMORY ? ", beyond the memory" : ", in memory"));
            qeltest::TempDir dir;
            ASSERT_FALSE(dir.path().empty());
            const std::string target = dir.file("target.bin");
            ASSERT_TRUE(qeltest::writeFileBytes(target, item.old));
            // Mode 0200 lets the owner write but not read; the download must still store into such
            // a file.
            ASSERT_EQ(0, ::chmod(target.c_str(), 0200));
            const ino_t inode = statOf(target).st_ino;
            EXPECT_EQ(item.stored, downloadHolding(item.reply, target, memory));
            const struct stat after = statOf(target);
            // A stored body past the memory limit may put a new file in the name, so the inode is
            // compared only in memory or when nothing was stored.
            if (memory == LARGE_MEMORY || !item.stored)
            {
                EXPECT_EQ(inode, after.st_ino);
            }
            // The stored or kept file must still have mode 0200.
            EXPECT_EQ(0200u, after.st_mode & 07777);
            // Read permission is added back only after the mode check, so the test can read the
            // content.
            ASSERT_EQ(0, ::chmod(target.c_str(), 0600));
            // The empty-body case expects an empty file; the other stored cases expect the body.
            const std::string expected =
                !item.stored ? item.old : (item.reply.find("Content-Length: 0") != std::string::npos ? "" : body);
            EXPECT_TRUE(fileContent(target) == expected) << fileContent(target).size() << " bytes stored";
            EXPECT_EQ(std::vector<std::string>{"target.bin"}, folderNames(dir.path()));
        }
    }
}

TEST(qelWebDownload, ATargetThatCannotGrowKeepsItsOldBytes)
{
    const std::string body = binaryBytes(100000, 41);
    struct Case
    {
        const char* name;
        size_t limit; // of a file's size, in bytes
        const char* result;
    };
    // A limit of 99999 is one byte short of the 100000-byte body, while 100000 holds it exactly.
    const Case cases[] = {
        {"a limit below the body", 50000, "[result 0]\n"},
        {"a limit just below the body", 99999, "[result 0]\n"},
        {"a limit that holds the body", 100000, "[result 1]\n"},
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
        peer.serveOnce([&](int descriptor, const std::string&) { sendAll(descriptor, okHead(body.size()) + body); });
        // The download runs in a child, so the file size limit and the ignored SIGXFSZ stay out of
        // this test process.
        const std::string output = qeltest::outputOfChild("webDownloadWithFileSizeLimit",
                                                          {target, peer.url("/file"), std::to_string(item.limit)});
        peer.join();
        EXPECT_EQ(item.result, output);
        // The expected content follows the child's printed result, so the content check agrees
        // with what the child reported.
        const bool stored = output == "[result 1]\n";
        EXPECT_TRUE(fileContent(target) == (stored ? body : std::string(OLD_CONTENT)))
            << fileContent(target).size() << " bytes";
        EXPECT_EQ(std::vector<std::string>{"target.bin"}, folderNames(dir.path()));
    }
}

TEST(qelWebDownload, ALargeBodyNeedsRoomForItselfOnly)
{
    struct Case
    {
        const char* name;
        const char* kind; // of target, as the child lays it out
        size_t size;
        bool whole; // else the peer closes after two thirds
        bool stored;
    };
    // On the 4 MiB disk, 3 MiB fits once but not twice, while two copies of 1.5 MiB take only 3
    // MiB. A plain or missing target stores 3 MiB, so those cases need room for one copy only.
    const Case cases[] = {
        {"no target", "missing", 3 * MIB, true, true},
        {"a plain file", "plain", 3 * MIB, true, true},
        {"a file with a second hard link", "hardlink", 3 * MIB / 2, true, true},
        {"a symbolic link", "symlink", 3 * MIB / 2, true, true},
        // Written in place: the body and the file's new bytes both need room.
        {"a hard link, the body too large for two copies", "hardlink", 3 * MIB, true, false},
        {"a symbolic link, the body too large for two copies", "symlink", 3 * MIB, true, false},
        {"a plain file, the body broken off", "plain", 3 * MIB, false, false},
        {"no target, the body broken off", "missing", 3 * MIB, false, false},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        qeltest::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        // A subfolder is made for the child to set up its disk on.
        const std::string folder = dir.file("disk");
        ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
        // Built with SMALL_DISK_SEED, so the child, given only the size, rebuilds the same bytes.
        const std::string body = binaryBytes(item.size, SMALL_DISK_SEED);
        ScriptedPeer peer;
        ASSERT_GT(peer.port(), 0);
        qeltest::ChildProcess child(
            "webDownloadOntoSmallDisk",
            {folder, item.kind, peer.url("/file"), std::to_string(item.size), item.stored ? "stored" : "kept"});
        ASSERT_TRUE(child.started());
        std::string line;
        ASSERT_TRUE(child.readLine(line, PEER_WAIT_MS)) << "no word from the child";
        // Any first line other than "ready" is the child's reason for stopping. The child's exit
        // code then separates a disk that could not be arranged, which skips the case, from a real
        // failure.
        if (line != "ready")
        {
            int code = -1;
            ASSERT_TRUE(child.wait(PEER_WAIT_MS, &code));
            if (code == qeltest::failingdisk::CANNOT_ARRANGE)
            {
                GTEST_SKIP() << line;
            }
            FAIL() << line;
        }
        // The peer starts serving only now, after the disk is in place and before the child is
        // told to go.
        peer.serveOnce([&](int descriptor, const std::string&) {
            // A broken-off body sends two thirds of the bytes, 2 MiB of 3 MiB, under a length for
            // the whole.
            sendAll(descriptor, okHead(body.size()) + (item.whole ? body : body.substr(0, body.size() * 2 / 3)));
        });
        ASSERT_TRUE(child.writeLine("go"));
        EXPECT_TRUE(child.readLine(line, PEER_WAIT_MS)) << "no report from the child";
        EXPECT_EQ("ok", line);
        int code = -1;
        EXPECT_TRUE(child.wait(PEER_WAIT_MS, &code));
        EXPECT_EQ(0, code);
        // join follows the child's exit, since the child's download is the peer's one connection.
        peer.join();
    }
}

TEST(qelWebDownload, RefusedResponsesLeaveTheTargetAsItWas)
{
    // A large first chunk is held while the rest is checked.
    const std::string large = binaryBytes(3u << 20, 9);
    struct Case
    {
        const char* name;
        std::string reply;
    };
    // Every reply here is refused. chunkedReply ends with the CRLF after the data and then
    // "0\r\n\r\n", seven bytes in all, so inserting at size minus 7 puts XX right after the 3 MiB
    // of data. The hex size 100000005 is 2^32 plus 5, so a size cut to 32 bits would read as 5 and
    // match the five bytes sent.
    const std::vector<Case> cases = {
        {"a negative chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nhello\r\n0\r\n\r\n"},
        {"bytes behind a chunk's data",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloXX3\r\nabc\r\n0\r\n\r\n"},
        {"bytes behind a large chunk's data", chunkedReply(large).insert(chunkedReply(large).size() - 7, "XX")},
        {"a chunk size beyond 32 bits",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000005\r\nhello\r\n0\r\n\r\n"},
        {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 3\r\n\r\nhello"},
        {"a length beside chunked coding",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
        {"a negative status", "HTTP/1.1 -200 OK\r\nContent-Length: 5\r\n\r\nhello"},
        {"a 20-digit status", "HTTP/1.1 20000000000000000000 OK\r\nContent-Length: 5\r\n\r\nhello"},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        qeltest::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        const std::string target = dir.file("target.bin");
        ASSERT_TRUE(qeltest::writeFileBytes(target, OLD_CONTENT));
        // Each reply is tried twice: once over an existing target, and once into a name that does
        // not exist yet.
        EXPECT_FALSE(downloadReply(item.reply, target));
        EXPECT_TRUE(fileContent(target) == OLD_CONTENT);
        const std::string fresh = dir.file("fresh.bin");
        EXPECT_FALSE(downloadReply(item.reply, fresh));
        EXPECT_FALSE(exists(fresh));
        // The listing also shows that no temporary file and no fresh.bin remain.
        EXPECT_EQ(std::vector<std::string>{"target.bin"}, folderNames(dir.path()));
    }
}

TEST(qelWebDownload, OnlyALoneChunkedCodingIsBelieved)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunks = "5\r\nhello\r\n0\r\n\r\n";
    struct Case
    {
        const char* name;
        std::string reply;
        bool stored; // then the body is "hello"
    };
    // Only a single Transfer-Encoding header whose whole value is chunked, in any case and with
    // blanks around it, is taken as chunked. Lists, repeats, parameters, folded lines and other
    // codings refuse the reply. A length alone or a reply ended by the close is stored.
    const std::vector<Case> cases = {
        {"a list ending in chunked, beside a length",
         ok + "Transfer-Encoding: gzip, chunked\r\nContent-Length: 5\r\n\r\n" + chunks, false},
        {"a list ending in chunked", ok + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunks, false},
        {"identity, then a second header with chunked",
         ok + "Transfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks, false},
        {"chunked, then a second header with identity",
         ok + "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n" + chunks, false},
        {"gzip", ok + "Transfer-Encoding: gzip\r\n\r\nhello", false},
        {"identity", ok + "Transfer-Encoding: identity\r\n\r\nhello", false},
        {"identity beside a length", ok + "Transfer-Encoding: identity\r\nContent-Length: 5\r\n\r\nhello", false},
        {"chunked twice in one list", ok + "Transfer-Encoding: chunked, chunked\r\n\r\n" + chunks, false},
        {"two headers both chunked", ok + "Transfer-Encoding: chunked\r\ntransfer-encoding: chunked\r\n\r\n" + chunks,
         false},
        {"chunked, then an empty second header",
         ok + "Transfer-Encoding: chunked\r\nTransfer-Encoding:\r\n\r\n" + chunks, false},
        {"an empty coding", ok + "Transfer-Encoding:\r\n\r\nhello", false},
        {"a blank inside the coding", ok + "Transfer-Encoding: chun ked\r\n\r\n" + chunks, false},
        {"a parameter on the coding", ok + "Transfer-Encoding: chunked;q=1\r\n\r\n" + chunks, false},
        {"a folded line behind chunked", ok + "Transfer-Encoding: chunked\r\n gzip\r\n\r\n" + chunks, false},
        {"chunked", ok + "Transfer-Encoding: chunked\r\n\r\n" + chunks, true},
        {"CHUNKED", ok + "Transfer-Encoding: CHUNKED\r\n\r\n" + chunks, true},
        {"chunked with blanks around", ok + "transfer-encoding: \t ChUnKeD \t\r\n\r\n" + chunks, true},
        {"chunked glued to the colon", ok + "Transfer-Encoding:chunked\r\n\r\n" + chunks, true},
        {"a length only", okHead(5) + "hello", true},
        {"neither, ended by the close", "HTTP/1.0 200 OK\r\n\r\nhello", true},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        qeltest::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        const std::string target = dir.file("target.bin");
        ASSERT_TRUE(qeltest::writeFileBytes(target, OLD_CONTENT));
        EXPECT_EQ(item.stored, downloadReply(item.reply, target));
        EXPECT_EQ(item.stored ? std::string("hello") : std::string(OLD_CONTENT), fileContent(target));
        const std::string fresh = dir.file("fresh.bin");
        EXPECT_EQ(item.stored, downloadReply(item.reply, fresh));
        EXPECT_EQ(item.stored, exists(fresh));
        // A stored reply leaves both names, listed in sorted order.
        EXPECT_EQ(item.stored ? (std::vector<std::string>{"fresh.bin", "target.bin"})
                              : std::vector<std::string>{"target.bin"},
                  folderNames(dir.path()));
    }
}

TEST(qelWebDownload, UrlsThatCouldCarryOptionsAreRefusedUnsent)
{
    ScriptedPeer peer; // listens, serves nothing: a request would wait to be accepted
    ASSERT_GT(peer.port(), 0);
    const std::string base = peer.url("/plain");
    struct Case
    {
        const char* name;
        std::string url;
    };
    // Each URL is the plain one with a blank, tab, line break, control byte, DEL or a byte above
    // 126 appended.
    const std::vector<Case> cases = {
        {"a proxy option behind a blank", base + " /R:127.0.0.1:" + std::to_string(peer.port())},
        {"credentials behind a blank", base + " /C:tovan@plover"},
        {"a blank alone", base + " x"},
        {"a tab", base + "\t/V"},
        {"a line break", base + "\r\nX-Injected: 1"},
        {"a control byte", base + "\x01"},
        {"DEL", base + "\x7F"},
        {"a byte above 126", base + "\xC3\xA9"},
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
        const std::string fresh = dir.file("fresh.bin");
        EXPECT_FALSE(qelWebUtils::downloadUrl(item.url.c_str(), fresh.c_str()));
        EXPECT_FALSE(exists(fresh));
        // connectionPending shows whether a client connected to the listening peer; the refusal
        // must come before any connection.
        EXPECT_FALSE(peer.connectionPending()) << "a request was made";
    }
}

TEST(qelWebDownload, ATargetKeepsItsModeLinksAndOwner)
{
    const std::string body = binaryBytes(200000, 13);
    struct Reply
    {
        const char* name;
        std::string bytes;
    };
    // Both a length-framed and a chunked 200000-byte body are stored over each kind of target.
    const Reply replies[] = {{"by length", okHead(body.size()) + body}, {"chunked", chunkedReply(body)}};
    enum class Kind
    {
        Mode0600,
        Mode0604,
        HardLink,
        SymbolicLink,
        LinkToMissingFile,
    };
    struct Case
    {
        const char* name;
        Kind kind;
    };
    const Case cases[] = {
        {"a 0600 file", Kind::Mode0600},
        {"a 0604 file", Kind::Mode0604},
        {"a hard link", Kind::HardLink},
        {"a symbolic link", Kind::SymbolicLink},
        {"a link to a missing file", Kind::LinkToMissingFile},
    };
    for (const Reply& reply : replies)
    {
        for (const Case& item : cases)
        {
            SCOPED_TRACE(std::string(item.name) + ", " + reply.name);
            qeltest::TempDir dir;
            ASSERT_FALSE(dir.path().empty());
            const std::string target = dir.file("target.bin");
            const std::string other = dir.file("other.bin"); // the hard link's or symbolic link's other end
            switch (item.kind)
            {
            case Kind::Mode0600:
            case Kind::Mode0604:
                ASSERT_TRUE(qeltest::writeFileBytes(target, OLD_CONTENT));
                ASSERT_EQ(0, ::chmod(target.c_str(), item.kind == Kind::Mode0600 ? 0600 : 0604));
                break;
            case Kind::HardLink:
                ASSERT_TRUE(qeltest::writeFileBytes(target, OLD_CONTENT));
                ASSERT_EQ(0, ::link(target.c_str(), other.c_str()));
                break;
            case Kind::SymbolicLink:
                ASSERT_TRUE(qeltest::writeFileBytes(other, OLD_CONTENT));
                ASSERT_EQ(0, ::chmod(other.c_str(), 0640));
                ASSERT_EQ(0, ::symlink("other.bin", target.c_str()));
                break;
            case Kind::LinkToMissingFile:
                // The link names other.bin, which does not exist yet, so the download has to
                // create the file through the link.
                ASSERT_EQ(0, ::symlink("other.bin", target.c_str()));
                break;
            }
            const bool hadFile = item.kind != Kind::LinkToMissingFile;
            // stat follows the link, so for a symbolic link before describes other.bin, the file
            // whose inode, mode, owner and link count must be kept.
            const struct stat before = hadFile ? statOf(target) : (struct stat){};
            EXPECT_TRUE(downloadReply(reply.bytes, target));
            EXPECT_TRUE(fileContent(target) == body);
            const struct stat after = statOf(target);
            if (hadFile)
            {
                EXPECT_EQ(before.st_ino, after.st_ino) << "the target was replaced";
                EXPECT_EQ(before.st_mode, after.st_mode);
                EXPECT_EQ(before.st_uid, after.st_uid);
                EXPECT_EQ(before.st_gid, after.st_gid);
                EXPECT_EQ(before.st_nlink, after.st_nlink);
            }
            if (item.kind == Kind::HardLink)
            {
                EXPECT_EQ(2u, after.st_nlink);
                EXPECT_TRUE(fileContent(other) == body);
            }
            if (item.kind == Kind::SymbolicLink || item.kind == Kind::LinkToMissingFile)
            {
                // lstat on target.bin shows the name is still a link and not a regular file put in
                // its place.
                EXPECT_TRUE(S_ISLNK(statOf(target, false).st_mode)) << "the link was replaced";
                EXPECT_TRUE(fileContent(other) == body);
            }
            // And a refused response changes none of it.
            const std::string stored = fileContent(target);
            // A negative status is refused, so this second download must leave the stored bytes
            // and the inode as the first one left them.
            EXPECT_FALSE(downloadReply("HTTP/1.1 -200 OK\r\nContent-Length: 2\r\n\r\nno", target));
            EXPECT_TRUE(fileContent(target) == stored);
            EXPECT_EQ(after.st_ino, statOf(target).st_ino);
        }
    }
}

TEST(qelWebDownload, ATargetOfAnotherUserKeepsItsOwner)
{
    if (::geteuid() != 0)
    {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    struct Case
    {
        const char* name;
        std::string body;
    };
    // A 5-byte body and a 2 MiB body check owner, group and mode for both the in-memory and the
    // spilled way of storing.
    const std::vector<Case> cases = {
        {"a body held in memory", "fresh"},
        {"a body beyond the memory", binaryBytes(2 * MIB, 47)},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        qeltest::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        const std::string target = dir.file("target.bin");
        ASSERT_TRUE(qeltest::writeFileBytes(target, OLD_CONTENT));
        // The target is given ids other than root's, so a file created anew by the root-run
        // download would show a changed owner or group.
        const uid_t owner = 4242;
        const gid_t group = 4343;
        ASSERT_EQ(0, ::chown(target.c_str(), owner, group));
        ASSERT_EQ(0, ::chmod(target.c_str(), 0644));
        EXPECT_TRUE(downloadReply(okHead(item.body.size()) + item.body, target));
        EXPECT_TRUE(fileContent(target) == item.body);
        const struct stat after = statOf(target);
        EXPECT_EQ(owner, after.st_uid);
        EXPECT_EQ(group, after.st_gid);
        EXPECT_EQ(0644u, after.st_mode & 07777);
        EXPECT_EQ(std::vector<std::string>{"target.bin"}, folderNames(dir.path()));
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
    // Each case is refused before any connection: a folder, a read-only file, a name in a missing
    // folder, an empty name and a null URL.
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
    // A null target is refused the same way.
    EXPECT_FALSE(qelWebUtils::downloadUrl(peer.url("/file").c_str(), nullptr));
    EXPECT_FALSE(peer.connectionPending());

    struct stat status;
    ASSERT_EQ(0, ::stat(folder.c_str(), &status));
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_TRUE(fileContent(readOnly) == OLD_CONTENT);
    EXPECT_EQ((std::vector<std::string>{"folder", "read-only.bin"}), folderNames(dir.path()));
    // The folder stays empty, so nothing was created inside it either.
    EXPECT_TRUE(folderNames(folder).empty());
    ::chmod(readOnly.c_str(), 0600);
}

TEST(qelWebDownload, AnEmptyUrlPrintsTheUsageText)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string target = dir.file("target.bin");
    // The child's output holds both the client's usage text and the child's own result line, so
    // one capture checks both.
    const std::string output = qeltest::outputOfChild("webDownloadEmptyUrl", {target});
    const std::string usage = "\nUsage: Pelvar [/H:Host name] [/R:Proxy host name (Host:Port)] \n\t[/C:Credentials "
                              "(User@Password)] [/A:Authentication type (b or d)]\nFor example:\n Pelvar /H:";
    // The usage text must start the output, at position 0.
    EXPECT_EQ(0u, output.find(usage)) << output;
    EXPECT_NE(std::string::npos, output.find(" /C:tovan@plover /A:b\n [/V]\t")) << output;
    // The output must end with the error for the missing /H option, a blank line and the child's
    // result, which reports no file.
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
    // The longest value is one character short of the option text size and is accepted; one more
    // character is refused.
    const std::string longest(QELLIB::net::web::WEB_OPTION_TEXT_SIZE - 1, 'u');
    // The expected fields show that /A:b gives 1 and /A:d gives 2, and that /V sets verbose to 1.
    // A value runs up to the next recognized option, with trailing blanks dropped, and text before
    // the first option is refused.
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
            // The fields are compared only when parsing succeeded; after a failure their contents
            // are not checked.
            EXPECT_EQ(item.url, options.url);
            EXPECT_EQ(item.proxyHost, options.proxyHost);
            EXPECT_EQ(item.proxyPort, options.proxyPort);
            // useProxy is expected to be 1 exactly when a proxy host was read.
            EXPECT_EQ(item.proxyHost.empty() ? 0 : 1, options.useProxy);
            EXPECT_EQ(item.verbose, options.verbose);
            EXPECT_EQ(item.user, options.user);
            EXPECT_EQ(item.password, options.password);
            EXPECT_EQ(item.authType, options.authType);
        }
    }
    // A null text or a null options pointer makes parsing fail.
    WebClientOptions options;
    EXPECT_FALSE(webParseArguments(nullptr, &options));
    EXPECT_FALSE(webParseArguments("/H:x", nullptr));
}

TEST(qelWebDownload, CopiesAndAssignmentsHoldNothing)
{
    // Passes if copying, assigning and deleting an instance complete without a crash.
    qelWebUtils first;
    qelWebUtils second(first);
    second = first;
    qelWebUtils* dynamic = new qelWebUtils();
    delete dynamic; // through the virtual destructor
    SUCCEED();
}
