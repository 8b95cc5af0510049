// The image manager: the built-in registry, choosing a plug-in by the path's extension, plug-ins of
// the application (order of calls, null entries, unregistering), one instance across threads, and
// what the manager destroys when the process ends (in child processes).
//
// The manager is one per process: every test that registers a plug-in unregisters it through a
// guard, also when an assertion fails, so the built-in registry stays as it was for the next test.

#include "qelImageLoader.h"
#include "qelImageLoaderBMP.h"
#include "qelImageManager.h"
#include "qelImageSaver.h"
#include "qelImageSaverBMP.h"
#include "qelImageTestBytes.h"
#include "qelListImageLoaderPtr.h"
#include "qelListImageSaverPtr.h"
#include "qelListString.h"
#include "qelNativeImage.h"
#include "qelString.h"
#include "qelTestChild.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <string>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::imaging;
using qeltest::bytesOf;
using qeltest::exists;

namespace
{
using Mode = qelImage::Mode;

qelImageManager& manager()
{
    return qelImageManager::getInstance();
}

// The plug-ins a fresh manager holds, first to last.
struct BuiltIn
{
    const char* name;
    std::vector<std::string> extensions;
};
// Row i must match the registry's entry i, both name and extensions, once every test has
// unregistered its own plug-ins.
const std::vector<BuiltIn> kBuiltInLoaders = {
    {"BMP image loader v1.0", {"bmp"}},
    {"JPG image loader v1.1", {"jpg", "jpeg"}},
    {"PNG image loader v1.1", {"png"}},
    {"TGA image loader v1.0", {"tga"}},
};
// There is no TGA saver, so a .tga path finds no saver, as ChoosesByExtensionOnly expects.
const std::vector<BuiltIn> kBuiltInSavers = {
    {"BMP image saver v1.0", {"bmp"}},
    {"JPG image saver v1.0", {"jpg", "jpeg"}},
    {"PNG image saver v1.0", {"png"}},
};

// Copies a qelListString into a std::vector, so EXPECT_EQ can compare and print it.
std::vector<std::string> strings(const qelListString& list)
{
    std::vector<std::string> out;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        out.push_back(list[i].c_str());
    }
    return out;
}

// Who was asked what, in order: "name:path" for each load or save, "name?" for each extension query.
typedef std::vector<std::string> CallLog;

// What an application's plug-in does here: claims the given extensions and answers every load or
// save with result, logging each call.
class FakeBehaviour
{
public:
    FakeBehaviour(const std::string& name, const std::vector<std::string>& extensions, bool result, CallLog& log)
        : mName(name), mExtensions(extensions), mResult(result), mLog(log)
    {
    }

    const char* name() const { return mName.c_str(); }

    void listExtensions(qelListString& extensions)
    {
        // The manager hands over a fresh list each time.
        mLog.push_back(mName + "?" + (extensions.empty() ? "" : " (list not empty)"));
        // Clears before adding, as the built-in plug-ins are shown to do with stale lists below.
        extensions.clear();
        for (const std::string& extension : mExtensions)
        {
            extensions.add(qelString(extension.c_str()));
        }
    }

    // Logs "name:path", with "(null)" for a null path, and returns the fixed result.
    bool answer(const char* path)
    {
        mLog.push_back(mName + ":" + (path != nullptr ? path : "(null)"));
        return mResult;
    }

private:
    std::string mName;
    std::vector<std::string> mExtensions;
    bool mResult;
    CallLog& mLog;
};

class FakeLoader : public qelImageLoader
{
public:
    FakeLoader(const std::string& name, const std::vector<std::string>& extensions, bool result, CallLog& log)
        : mBehaviour(name, extensions, result, log)
    {
    }

    const char* getName() override { return mBehaviour.name(); }
    void getManagedExtentions(qelListString& extensions) override { mBehaviour.listExtensions(extensions); }

    // Logs the call, and touches the image only when the answer is true.
    bool load(const char* path, qelNativeImage& image) override
    {
        const bool result = mBehaviour.answer(path);
        if (result)
        {
            // Marks the image, so the caller sees it was this plug-in that filled it.
            image.create(Mode::Rgb, 24, 1, 1);
        }
        return result;
    }

private:
    FakeBehaviour mBehaviour;
};

class FakeSaver : public qelImageSaver
{
public:
    FakeSaver(const std::string& name, const std::vector<std::string>& extensions, bool result, CallLog& log)
        : mBehaviour(name, extensions, result, log)
    {
    }

    const char* getName() override { return mBehaviour.name(); }
    void getManagedExtentions(qelListString& extensions) override { mBehaviour.listExtensions(extensions); }
    // Logs the call and returns the fixed result; the image is ignored.
    bool save(const char* path, const qelNativeImage&) override { return mBehaviour.answer(path); }

private:
    FakeBehaviour mBehaviour;
};

// Registers plug-ins for one test and unregisters each registration again at the end, whatever
// happened in between. The plug-ins must outlive the guard (declare them first).
class Registrations
{
public:
    Registrations() = default;
    Registrations(const Registrations&) = delete;
    Registrations& operator=(const Registrations&) = delete;
    // Undoes each recorded registration in order. A pointer registered twice was recorded twice,
    // so both of its entries are removed.
    ~Registrations()
    {
        for (qelImageLoader* loader : mLoaders)
        {
            manager().unregisterImageLoader(loader);
        }
        for (qelImageSaver* saver : mSavers)
        {
            manager().unregisterImageSaver(saver);
        }
    }

    void loader(qelImageLoader* loader)
    {
        // Recorded first. Unregistering a pointer that is not registered changes nothing, as the
        // registry test shows.
        mLoaders.push_back(loader);
        manager().registerImageLoader(loader);
    }
    void saver(qelImageSaver* saver)
    {
        mSavers.push_back(saver);
        manager().registerImageSaver(saver);
    }

private:
    std::vector<qelImageLoader*> mLoaders;
    std::vector<qelImageSaver*> mSavers;
};

// A valid 24-bit bitmap file of 2 x 1 pixels, left (10, 20, 30) and right (40, 50, 60), built
// here byte by byte rather than by our saver.
std::string smallBitmap()
{
    // 54 header bytes (14 of file header, 40 of info header), plus one row of 2 x 3 = 6 pixel
    // bytes padded to 8.
    qeltest::Bytes bytes(54 + 8, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // Writes the file size 62 at 2, the pixel offset 54 at 10, the info size 40, width 2, height
    // 1, 1 plane, 24 bits, and the image size 8 at 34.
    qeltest::put32(bytes, 2, static_cast<uint32>(bytes.size()));
    qeltest::put32(bytes, 10, 54);
    qeltest::put32(bytes, 14, 40);
    qeltest::put32(bytes, 18, 2);
    qeltest::put32(bytes, 22, 1);
    qeltest::put16(bytes, 26, 1);
    qeltest::put16(bytes, 28, 24);
    qeltest::put32(bytes, 34, 8);
    // Pixels are stored blue, green, red, so (10, 20, 30) is written 30, 20, 10. With a single
    // row, bottom-up storage makes no difference.
    const unsigned char row[8] = {30, 20, 10, 60, 50, 40, 0, 0};
    std::copy(row, row + 8, bytes.begin() + 54);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8> smallBitmapPixels()
{
    // The buffer a load should give: red, green, blue per pixel, left to right.
    return {10, 20, 30, 40, 50, 60};
}

std::string joined(const CallLog& log)
{
    std::string out;
    for (const std::string& entry : log)
    {
        out += entry + "\n";
    }
    return out;
}

template <class List>
std::vector<std::string> namesOf(const List& list)
{
    std::vector<std::string> names;
    for (uint32 i = 0; i < list.size(); ++i)
    {
        // Null entries are listed as "(null)" rather than dereferenced.
        names.push_back(list[i] != nullptr ? list[i]->getName() : "(null)");
    }
    return names;
}

TEST(qelImageManager, BuiltInPluginsComeFirstInOrder)
{
    qelListImageLoaderPtr loaders = manager().getRegisteredImageLoader();
    ASSERT_EQ(loaders.size(), kBuiltInLoaders.size());
    for (uint32 i = 0; i < kBuiltInLoaders.size(); ++i)
    {
        SCOPED_TRACE(kBuiltInLoaders[i].name);
        ASSERT_NE(loaders[i], nullptr);
        EXPECT_STREQ(loaders[i]->getName(), kBuiltInLoaders[i].name);
        qelListString extensions;
        // The stale entry shows getManagedExtentions replaces the list.
        extensions.add(qelString("left over"));
        loaders[i]->getManagedExtentions(extensions);
        EXPECT_EQ(strings(extensions), kBuiltInLoaders[i].extensions);
    }
    // The first built-in loader is a qelImageLoaderBMP object, not only a plug-in that carries its
    // name.
    EXPECT_NE(dynamic_cast<qelImageLoaderBMP*>(loaders[0]), nullptr);

    qelListImageSaverPtr savers = manager().getRegisteredImageSaver();
    ASSERT_EQ(savers.size(), kBuiltInSavers.size());
    for (uint32 i = 0; i < kBuiltInSavers.size(); ++i)
    {
        SCOPED_TRACE(kBuiltInSavers[i].name);
        ASSERT_NE(savers[i], nullptr);
        EXPECT_STREQ(savers[i]->getName(), kBuiltInSavers[i].name);
        qelListString extensions;
        extensions.add(qelString("left over"));
        // "bmp" is left in as well, so a saver that only added missing entries would still fail
        // the check.
        extensions.add(qelString("bmp"));
        savers[i]->getManagedExtentions(extensions);
        EXPECT_EQ(strings(extensions), kBuiltInSavers[i].extensions);
    }
    EXPECT_NE(dynamic_cast<qelImageSaverBMP*>(savers[0]), nullptr);
}

TEST(qelImageManager, BmpPluginsOnTheirOwn)
{
    qelImageLoaderBMP loader;
    qelImageSaverBMP saver;
    EXPECT_STREQ(loader.getName(), "BMP image loader v1.0");
    EXPECT_STREQ(saver.getName(), "BMP image saver v1.0");
    qelListString extensions;
    extensions.add(qelString("x"));
    extensions.add(qelString("y"));
    loader.getManagedExtentions(extensions);
    EXPECT_EQ(strings(extensions), std::vector<std::string>{"bmp"});
    extensions.add(qelString("z"));
    saver.getManagedExtentions(extensions);
    EXPECT_EQ(strings(extensions), std::vector<std::string>{"bmp"});
}

// The built-in registry chooses by the text after the last '.', exactly as written; the content
// never chooses (every file below holds the same valid bitmap).
TEST(qelImageManager, ChoosesByExtensionOnly)
{
    qeltest::TempDir loadDir;
    qeltest::TempDir saveDir;
    ASSERT_FALSE(loadDir.path().empty());
    ASSERT_FALSE(saveDir.path().empty());
    struct Case
    {
        const char* name; // file name inside the folder, holding a bitmap file
        bool loads;       // loadImage reads it (only the BMP loader can)
        bool saves;       // saveImage writes the image (by the BMP saver when loads is true too)
    };
    // One row a line: the comments say why a row is as it is.
    // clang-format off
    const Case cases[] = {
        {"x.bmp", true, true},
        {"x.tar.bmp", true, true},
        {".bmp", true, true},
        {"x.BMP", false, false},
        {"x.Bmp", false, false},
        {"x.bmp.tar", false, false},
        {"x.bmp.", false, false},
        {"x.", false, false},
        {"x.JPG", false, false},
        {"x.jpg", false, true}, // the JPG plug-ins claim it: a bitmap does not load, the image saves
        {"x.jpeg", false, true},
        {"x.png", false, true},
        {"x.tga", false, false}, // no TGA saver
        {"x.ico", false, false},
        {"xbmp", false, false},
        {"bmp", false, false}, // the last dot is the temporary folder's: "XXXXXX/bmp"
    };
    // clang-format on
    qelNativeImage source;
    ASSERT_TRUE(source.create(Mode::Rgb, 24, 2, 1));
    std::vector<uint8> pixels = smallBitmapPixels();
    // Fills the 2 x 1 source with the same six bytes the bitmap file holds, so a BMP round trip
    // can be compared byte for byte.
    std::copy(pixels.begin(), pixels.end(), source.getImageBuffer().getBuffer());

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string loadPath = loadDir.file(c.name);
        // Rewritten for each case, so every file holds the same valid bitmap whatever its name.
        ASSERT_TRUE(qeltest::writeFileBytes(loadPath, smallBitmap()));
        qelNativeImage image;
        EXPECT_EQ(manager().loadImage(loadPath.c_str(), image), c.loads);
        if (c.loads)
        {
            EXPECT_EQ(image.getWidth(), 2u);
            EXPECT_EQ(image.getHeight(), 1u);
            EXPECT_EQ(bytesOf(image), pixels);
        }

        const std::string savePath = saveDir.file(c.name);
        EXPECT_EQ(manager().saveImage(savePath.c_str(), source), c.saves);
        // In every case a true save leaves a file and a false one leaves none.
        EXPECT_EQ(exists(savePath), c.saves);
        if (c.loads && c.saves)
        {
            qelNativeImage back;
            // Read with the BMP loader directly, not through the manager.
            EXPECT_TRUE(qelImageLoaderBMP().load(savePath.c_str(), back));
            EXPECT_EQ(bytesOf(back), pixels);
        }
    }
}

TEST(qelImageManager, RefusesNullEmptyAndFolderPaths)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string folder = dir.file("folder.bmp");
    // A folder named like a bitmap, so the .bmp plug-ins are asked and must refuse it.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    qelNativeImage source;
    ASSERT_TRUE(source.create(Mode::Rgb, 24, 2, 1));
    // "." has an empty extension after its only dot.
    const char* const paths[] = {nullptr, "", ".", folder.c_str()};
    for (const char* path : paths)
    {
        SCOPED_TRACE(path != nullptr ? path : "(null)");
        qelNativeImage image;
        EXPECT_FALSE(manager().loadImage(path, image));
        EXPECT_FALSE(manager().saveImage(path, source));
    }
}

// Which paths reach a plug-in that claims "qelx": the text after the last '.', case-sensitive,
// the whole path when it has no dot.
TEST(qelImageManager, ExtensionIsTheTextAfterTheLastDot)
{
    CallLog log;
    // Claiming "dir/qelx" as well shows that a path without a dot is compared whole.
    FakeLoader loader("L", {"qelx", "dir/qelx"}, false, log);
    FakeSaver saver("S", {"qelx", "dir/qelx"}, false, log);
    Registrations guard;
    guard.loader(&loader);
    guard.saver(&saver);
    struct Case
    {
        const char* path;
        bool reaches;
    };
    // "dir/qelx" has no dot, so its whole text equals the second claim. "a.d/qelx" has the
    // extension "d/qelx", which matches neither claim. "/tmp/qelx" has no dot and equals neither
    // claim.
    const Case cases[] = {
        {"a.qelx", true},    {"a.b.qelx", true}, {".qelx", true},      {"qelx", true},     {"dir/qelx", true},
        {"a.d/qelx", false}, {"a.QELX", false},  {"a.qelx.b", false},  {"a.qelx.", false}, {"a.", false},
        {"a qelx", false},   {"", false},        {"/tmp/qelx", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        log.clear();
        qelNativeImage image;
        EXPECT_FALSE(manager().loadImage(c.path, image));
        // The extension query "L?" comes every time, even when nothing matches; the load call
        // follows only for a matching path.
        const CallLog expectLoad = c.reaches ? CallLog{"L?", std::string("L:") + c.path} : CallLog{"L?"};
        EXPECT_EQ(joined(log), joined(expectLoad));

        log.clear();
        EXPECT_FALSE(manager().saveImage(c.path, image));
        const CallLog expectSave = c.reaches ? CallLog{"S?", std::string("S:") + c.path} : CallLog{"S?"};
        EXPECT_EQ(joined(log), joined(expectSave));
    }
}

TEST(qelImageManager, ApplicationBmpLoaderOnlyAfterTheBuiltInRefuses)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string valid = dir.file("valid.bmp");
    const std::string junk = dir.file("junk.bmp");
    const std::string missing = dir.file("missing.bmp");
    ASSERT_TRUE(qeltest::writeFileBytes(valid, smallBitmap()));
    ASSERT_TRUE(qeltest::writeFileBytes(junk, "not a bitmap"));

    CallLog log;
    FakeLoader loader("App", {"bmp"}, true, log);
    Registrations guard;
    guard.loader(&loader);

    qelNativeImage image;
    EXPECT_TRUE(manager().loadImage(valid.c_str(), image));
    // The built-in BMP loader reads the valid bitmap, and the application's loader is not even
    // asked for its extensions.
    EXPECT_EQ(joined(log), "");
    EXPECT_EQ(bytesOf(image), smallBitmapPixels());

    for (const std::string& refused : {junk, missing})
    {
        SCOPED_TRACE(refused);
        log.clear();
        qelNativeImage other;
        // The built-in loader refuses the junk and missing files, then the application's loader
        // gets the path and answers true.
        EXPECT_TRUE(manager().loadImage(refused.c_str(), other));
        EXPECT_EQ(joined(log), joined({"App?", "App:" + refused}));
        EXPECT_EQ(other.getWidth(), 1u); // the application's loader filled it
    }
}

TEST(qelImageManager, ApplicationBmpSaverOnlyAfterTheBuiltInRefuses)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    CallLog log;
    FakeSaver saver("App", {"bmp"}, true, log);
    Registrations guard;
    guard.saver(&saver);

    qelNativeImage rgb;
    ASSERT_TRUE(rgb.create(Mode::Rgb, 24, 2, 1));
    const std::string written = dir.file("written.bmp");
    EXPECT_TRUE(manager().saveImage(written.c_str(), rgb));
    EXPECT_EQ(joined(log), "");
    EXPECT_TRUE(exists(written));

    // The BMP saver refuses a grayscale image; the next saver for "bmp" gets it.
    log.clear();
    // After the built-in saver refuses, the fake answers true without writing anything.
    qelNativeImage gray;
    ASSERT_TRUE(gray.create(Mode::Grayscale, 8, 2, 1));
    const std::string refused = dir.file("gray.bmp");
    EXPECT_TRUE(manager().saveImage(refused.c_str(), gray));
    EXPECT_EQ(joined(log), joined({"App?", "App:" + refused}));
    // saveImage returns the fake's true even though no file exists.
    EXPECT_FALSE(exists(refused));
}

// A false continues with the same plug-in's next matching extension, then with the next plug-in;
// a true ends the search.
TEST(qelImageManager, OrderOfAttempts)
{
    struct Case
    {
        const char* title;
        std::vector<std::string> firstExtensions;
        bool firstResult;
        std::vector<std::string> secondExtensions;
        bool secondResult;
        const char* path;
        bool expected;
        CallLog calls; // after each plug-in's extension query
    };
    // In "claimed twice", A lists qa twice and is asked to load twice before B. In "claimed twice,
    // accepts", A's first true ends the search before its second claim.
    const std::vector<Case> cases = {
        {"both refuse", {"qa"}, false, {"qa"}, false, "f.qa", false, {"A?", "A:f.qa", "B?", "B:f.qa"}},
        {"second accepts", {"qa"}, false, {"qa"}, true, "f.qa", true, {"A?", "A:f.qa", "B?", "B:f.qa"}},
        {"first accepts", {"qa"}, true, {"qa"}, true, "f.qa", true, {"A?", "A:f.qa"}},
        {"claimed twice",
         {"qa", "qa"},
         false,
         {"qa"},
         false,
         "f.qa",
         false,
         {"A?", "A:f.qa", "A:f.qa", "B?", "B:f.qa"}},
        {"claimed twice, accepts", {"qa", "qa"}, true, {"qa"}, true, "f.qa", true, {"A?", "A:f.qa"}},
        {"second extension", {"qb", "qa"}, false, {"qa", "qb"}, false, "f.qb", false, {"A?", "A:f.qb", "B?", "B:f.qb"}},
        {"no claim", {"qb"}, true, {"qc"}, true, "f.qa", false, {"A?", "B?"}},
        {"only the second claims", {"qb"}, true, {"qc", "qa"}, true, "f.qa", true, {"A?", "B?", "B:f.qa"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        {
            // The fakes and the guard live in this block with the guard declared last, so it
            // unregisters before the fakes are destroyed.
            CallLog log;
            FakeLoader first("A", c.firstExtensions, c.firstResult, log);
            FakeLoader second("B", c.secondExtensions, c.secondResult, log);
            Registrations guard;
            guard.loader(&first);
            guard.loader(&second);
            qelNativeImage image;
            EXPECT_EQ(manager().loadImage(c.path, image), c.expected);
            EXPECT_EQ(joined(log), joined(c.calls));
        }
        {
            CallLog log;
            FakeSaver first("A", c.firstExtensions, c.firstResult, log);
            FakeSaver second("B", c.secondExtensions, c.secondResult, log);
            Registrations guard;
            guard.saver(&first);
            guard.saver(&second);
            qelNativeImage image;
            // The image is empty; the fakes never look at it.
            EXPECT_EQ(manager().saveImage(c.path, image), c.expected);
            EXPECT_EQ(joined(log), joined(c.calls));
        }
    }
}

TEST(qelImageManager, NullEntriesAreSkipped)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string valid = dir.file("valid.bmp");
    ASSERT_TRUE(qeltest::writeFileBytes(valid, smallBitmap()));

    CallLog log;
    FakeLoader loader("L", {"qa"}, true, log);
    FakeSaver saver("S", {"qa"}, true, log);
    Registrations guard;
    // Null entries sit before and after the real plug-ins, and the manager must step over them for
    // both the fakes and the built-ins.
    guard.loader(nullptr);
    guard.saver(nullptr);
    guard.loader(&loader);
    guard.saver(&saver);
    guard.loader(nullptr);
    guard.saver(nullptr);

    qelNativeImage image;
    EXPECT_TRUE(manager().loadImage("f.qa", image));
    EXPECT_TRUE(manager().saveImage("f.qa", image));
    EXPECT_EQ(joined(log), joined({"L?", "L:f.qa", "S?", "S:f.qa"}));
    log.clear();
    // An unclaimed extension still asks L and S for their extensions; the null entries are never
    // asked.
    EXPECT_FALSE(manager().loadImage("f.none", image));
    EXPECT_FALSE(manager().saveImage("f.none", image));
    EXPECT_EQ(joined(log), joined({"L?", "S?"}));
    // The built-in BMP plug-ins still work with null entries in the lists.
    EXPECT_TRUE(manager().loadImage(valid.c_str(), image));
    EXPECT_EQ(bytesOf(image), smallBitmapPixels());
    const std::string written = dir.file("written.bmp");
    EXPECT_TRUE(manager().saveImage(written.c_str(), image));
    EXPECT_TRUE(exists(written));
}

TEST(qelImageManager, RegisterAppendsAndUnregisterRemovesTheFirstEqualEntry)
{
    CallLog log;
    FakeLoader f("F", {"qa"}, false, log);
    FakeLoader g("G", {"qa"}, false, log);
    FakeSaver s("S", {"qa"}, false, log);
    FakeSaver t("T", {"qa"}, false, log);
    FakeLoader never("N", {"qa"}, false, log);
    FakeSaver neverSaver("NS", {"qa"}, false, log);

    const qelListImageLoaderPtr loadersBefore = manager().getRegisteredImageLoader();
    const qelListImageSaverPtr saversBefore = manager().getRegisteredImageSaver();
    std::vector<std::string> loaderNames = namesOf(loadersBefore);
    std::vector<std::string> saverNames = namesOf(saversBefore);
    {
        Registrations guard;
        guard.loader(&f);
        guard.loader(&g);
        // Registering f a second time appends a separate, later entry.
        guard.loader(&f);
        guard.saver(&s);
        guard.saver(&t);
        guard.saver(&s);
        std::vector<std::string> expectLoaders = loaderNames;
        expectLoaders.insert(expectLoaders.end(), {"F", "G", "F"});
        std::vector<std::string> expectSavers = saverNames;
        expectSavers.insert(expectSavers.end(), {"S", "T", "S"});
        EXPECT_EQ(namesOf(manager().getRegisteredImageLoader()), expectLoaders);
        EXPECT_EQ(namesOf(manager().getRegisteredImageSaver()), expectSavers);

        // Not registered: nothing changes.
        manager().unregisterImageLoader(&never);
        manager().unregisterImageSaver(&neverSaver);
        manager().unregisterImageLoader(nullptr);
        manager().unregisterImageSaver(nullptr);
        EXPECT_EQ(namesOf(manager().getRegisteredImageLoader()), expectLoaders);
        EXPECT_EQ(namesOf(manager().getRegisteredImageSaver()), expectSavers);

        // Only the first f is removed; the later one stays, now right after G.
        manager().unregisterImageLoader(&f);
        manager().unregisterImageSaver(&s);
        expectLoaders = loaderNames;
        expectLoaders.insert(expectLoaders.end(), {"G", "F"});
        expectSavers = saverNames;
        expectSavers.insert(expectSavers.end(), {"T", "S"});
        EXPECT_EQ(namesOf(manager().getRegisteredImageLoader()), expectLoaders);
        EXPECT_EQ(namesOf(manager().getRegisteredImageSaver()), expectSavers);
        // Checks the pointer itself, not only its name.
        EXPECT_EQ(manager().getRegisteredImageLoader()[static_cast<uint32>(loaderNames.size() + 1)], &f);
        EXPECT_EQ(manager().getRegisteredImageSaver()[static_cast<uint32>(saverNames.size() + 1)], &s);
    }
    // The lists equal the ones from before the guard, so each duplicate entry was unregistered in
    // turn.
    EXPECT_TRUE(manager().getRegisteredImageLoader() == loadersBefore);
    EXPECT_TRUE(manager().getRegisteredImageSaver() == saversBefore);
    EXPECT_EQ(joined(log), ""); // registering asks nothing of a plug-in
}

TEST(qelImageManager, RegisteredListsAreCopies)
{
    const qelListImageLoaderPtr loadersBefore = manager().getRegisteredImageLoader();
    const qelListImageSaverPtr saversBefore = manager().getRegisteredImageSaver();
    CallLog log;
    FakeLoader loader("L", {"qa"}, true, log);
    FakeSaver saver("S", {"qa"}, true, log);

    qelListImageLoaderPtr loaders = manager().getRegisteredImageLoader();
    // Changing a returned list leaves the manager's own list alone, so the added fakes are never
    // asked.
    loaders.add(&loader);
    loaders.reverse();
    qelListImageSaverPtr savers = manager().getRegisteredImageSaver();
    savers.add(&saver);
    savers.reverse();
    EXPECT_TRUE(manager().getRegisteredImageLoader() == loadersBefore);
    EXPECT_TRUE(manager().getRegisteredImageSaver() == saversBefore);
    qelNativeImage image;
    EXPECT_FALSE(manager().loadImage("f.qa", image));
    EXPECT_FALSE(manager().saveImage("f.qa", image));
    EXPECT_EQ(joined(log), "");

    loaders.clear();
    savers.clear();
    EXPECT_TRUE(manager().getRegisteredImageLoader() == loadersBefore);
    EXPECT_TRUE(manager().getRegisteredImageSaver() == saversBefore);
    // Clearing a copy does not empty the registry.
    EXPECT_GE(manager().getRegisteredImageLoader().size(), kBuiltInLoaders.size());
}

// Starts count threads that call getInstance together (they wait for each other first) and
// gives the addresses they got.
std::vector<qelImageManager*> instancesFromThreads(uint32 count)
{
    // Each thread counts itself down, then spins until every thread has arrived, so the
    // getInstance calls start as close together as the scheduler allows.
    std::atomic<uint32> waiting(count);
    std::vector<qelImageManager*> found(count, nullptr);
    std::vector<std::thread> threads;
    for (uint32 i = 0; i < count; ++i)
    {
        threads.emplace_back([&, i] {
            waiting.fetch_sub(1);
            while (waiting.load() != 0)
            {
                std::this_thread::yield();
            }
            // Each thread writes only its own slot, and join makes those writes visible to the
            // caller.
            found[i] = &qelImageManager::getInstance();
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    return found;
}

TEST(qelImageManager, OneInstanceForAllThreads)
{
    // Each address from the eight threads is compared with the one this thread gets.
    for (qelImageManager* instance : instancesFromThreads(8))
    {
        EXPECT_EQ(instance, &manager());
    }
}

// The first calls of the process race here: one manager, registered once.
QEL_TEST_CHILD_ROLE(imageManagerFirstCallsRace)
{
    (void)args;
    // The counts are sent too, so the parent can check the built-ins were registered once and not
    // once per racing call.
    std::vector<qelImageManager*> found = instancesFromThreads(8);
    bool same = true;
    for (qelImageManager* instance : found)
    {
        // Also rejects a null result from any thread.
        same = same && instance == found[0] && instance != nullptr;
    }
    qeltest::sendToParent(same ? "one instance" : "several instances");
    qeltest::sendToParent(std::to_string(found[0]->getRegisteredImageLoader().size()) + " loaders, " +
                          std::to_string(found[0]->getRegisteredImageSaver().size()) + " savers");
    return 0;
}

TEST(qelImageManager, FirstCallsFromSeveralThreadsBuildOneManager)
{
    const std::string output = qeltest::outputOfChild("imageManagerFirstCallsRace");
    // The child must send exactly two lines: "one instance" and the built-in counts, 4 loaders and
    // 3 savers.
    EXPECT_EQ(output, "one instance\n" + std::to_string(kBuiltInLoaders.size()) + " loaders, " +
                          std::to_string(kBuiltInSavers.size()) + " savers\n");
}

// Plug-ins that tell the parent when they are destroyed. The manager destroys them after main has
// returned, so the line goes straight to the descriptor, not through a stream.
void tellParent(const std::string& line)
{
    const std::string text = line + "\n";
    // write(1, ...) goes straight to standard output, with no buffer left to flush after exit; the
    // result is ignored.
    const ssize_t written = write(1, text.data(), text.size());
    (void)written;
}

class TellingLoader : public qelImageLoader
{
public:
    explicit TellingLoader(const char* name) : mName(name) {}
    ~TellingLoader() override { tellParent(mName); }
    const char* getName() override { return mName; }
    // Claims nothing, so the manager never routes a path to these plug-ins.
    void getManagedExtentions(qelListString& extensions) override { extensions.clear(); }
    bool load(const char*, qelNativeImage&) override { return false; }

private:
    const char* mName;
};

class TellingSaver : public qelImageSaver
{
public:
    explicit TellingSaver(const char* name) : mName(name) {}
    ~TellingSaver() override { tellParent(mName); }
    const char* getName() override { return mName; }
    void getManagedExtentions(qelListString& extensions) override { extensions.clear(); }
    bool save(const char*, const qelNativeImage&) override { return false; }

private:
    const char* mName;
};

// One object that is both: its loader and saver parts sit at different addresses.
class TellingBoth : public qelImageLoader, public qelImageSaver
{
public:
    explicit TellingBoth(const char* name) : mName(name) {}
    ~TellingBoth() override { tellParent(mName); }
    const char* getName() override { return mName; }
    void getManagedExtentions(qelListString& extensions) override { extensions.clear(); }
    bool load(const char*, qelNativeImage&) override { return false; }
    bool save(const char*, const qelNativeImage&) override { return false; }

private:
    const char* mName;
};

// Registers the plug-ins of one scene (args[0]) and lets the process end normally.
QEL_TEST_CHILD_ROLE(imageManagerDestroysAtExit)
{
    // The scenes are none, plain, twice, both, or all of them together plus one more loader and a
    // null saver.
    const std::string scene = args.empty() ? "" : args[0];
    qelImageManager& registry = qelImageManager::getInstance();
    if (scene == "plain" || scene == "all")
    {
        // Null entries among the real ones, which destruction at exit must skip.
        registry.registerImageLoader(nullptr);
        registry.registerImageLoader(new TellingLoader("plain loader"));
        registry.registerImageSaver(nullptr);
        registry.registerImageSaver(new TellingSaver("plain saver"));
    }
    if (scene == "twice" || scene == "all")
    {
        TellingLoader* loader = new TellingLoader("loader registered twice");
        TellingSaver* saver = new TellingSaver("saver registered twice");
        // Registered twice, yet its destructor must run only once.
        registry.registerImageLoader(loader);
        registry.registerImageLoader(loader);
        registry.registerImageSaver(saver);
        registry.registerImageSaver(saver);
    }
    if (scene == "both" || scene == "all")
    {
        TellingBoth* both = new TellingBoth("loader and saver");
        registry.registerImageLoader(both);
        registry.registerImageSaver(both);
        const void* loaderPart = static_cast<qelImageLoader*>(both);
        const void* saverPart = static_cast<qelImageSaver*>(both);
        // If the two parts shared an address this scene would test nothing, so the parent is told
        // and the expected output then fails to match.
        if (loaderPart == saverPart)
        {
            qeltest::sendToParent("loader and saver parts share an address");
        }
    }
    if (scene == "all")
    {
        registry.registerImageLoader(new TellingLoader("last loader"));
        registry.registerImageSaver(nullptr);
    }
    // Printed before main returns, so every plug-in line after it comes from the manager's
    // destruction at exit.
    qeltest::sendToParent("main returns");
    return 0;
}

// Each distinct plug-in is destroyed once at exit, and never touched after: savers first, then
// loaders, in list order. Under the sanitizers a second delete or a read of a destroyed plug-in
// ends the child with a code other than 0.
TEST(qelImageManager, DestroysEachPluginOnceAtExit)
{
    struct Case
    {
        const char* scene;
        const char* output;
    };
    // In "all", the shared object is destroyed at its place among the savers and is not destroyed
    // again among the loaders. Duplicate and null entries print nothing.
    const Case cases[] = {
        {"none", "main returns\n"},
        {"plain", "main returns\nplain saver\nplain loader\n"},
        {"twice", "main returns\nsaver registered twice\nloader registered twice\n"},
        {"both", "main returns\nloader and saver\n"},
        {"all", "main returns\n"
                "plain saver\n"
                "saver registered twice\n"
                "loader and saver\n"
                "plain loader\n"
                "loader registered twice\n"
                "last loader\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scene);
        // Each scene runs in its own child, so a fresh manager is destroyed when that child exits.
        EXPECT_EQ(qeltest::outputOfChild("imageManagerDestroysAtExit", {c.scene}), c.output);
    }
}

QEL_TEST_CHILD_ROLE(imageManagerUnregisteredAtExit)
{
    (void)args;
    qelImageManager& registry = qelImageManager::getInstance();
    TellingLoader* loader = new TellingLoader("unregistered loader");
    TellingSaver* saver = new TellingSaver("unregistered saver");
    TellingBoth* both = new TellingBoth("unregistered both");
    TellingLoader* kept = new TellingLoader("loader registered twice, unregistered once");
    registry.registerImageLoader(loader);
    registry.registerImageSaver(saver);
    registry.registerImageLoader(both);
    registry.registerImageSaver(both);
    registry.registerImageLoader(kept);
    registry.registerImageLoader(kept);
    // Unregistered plug-ins are the role's again: it deletes them itself, and the manager must
    // not.
    registry.unregisterImageLoader(loader);
    registry.unregisterImageSaver(saver);
    registry.unregisterImageLoader(both);
    registry.unregisterImageSaver(both);
    // kept is unregistered only once, so one entry remains and the manager destroys it at exit,
    // after "main returns".
    registry.unregisterImageLoader(kept);
    qeltest::sendToParent("unregistered");
    // The application owns them again.
    delete loader;
    delete saver;
    delete both;
    qeltest::sendToParent("main returns");
    return 0;
}

TEST(qelImageManager, UnregisteredPluginsAreNotDestroyed)
{
    // The first three destructor lines come from the role's own deletes, before "main returns";
    // only kept's line comes after it.
    const std::string output = qeltest::outputOfChild("imageManagerUnregisteredAtExit");
    EXPECT_EQ(output, "unregistered\n"
                      "unregistered loader\n"
                      "unregistered saver\n"
                      "unregistered both\n"
                      "main returns\n"
                      "loader registered twice, unregistered once\n");
}
} // namespace
