// Menu items and the menu builder: the items' defaults and text form, the separator, the id
// filters, and menus built from trees read back item by item (type, state, id, popup, text,
// bitmap): numbering with hidden items, repeated builds, states, icons and failing targets.

#include "qelIcon.h"
#include "qelMenu.h"
#include "qelMenuCommandIdFilter.h"
#include "qelMenuSeparator.h"
#include "qelMenuSequentialIdFilter.h"
#include "qelMenuTools.h"
#include "qelMenuUniqueIdFilter.h"
#include "qelNode.h"
#include "qelNodeFilter.h"
#include "qelPlatformGdi.h"
#include "qelPlatformMenu.h"
#include "qelTestEnvironment.h"
#include "qelTestTempDir.h"
#include "qelTestVirtualSlot.h"
#include "qelTextNode.h"
#include "qelWin32TestIcons.h"

#include "internal/qelWin32Handles.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

using namespace QELLIB;
namespace ui = QELLIB::platform::ui;
namespace gdi = QELLIB::platform::gdi;

namespace
{
// These checks run at compile time, so a change to the inheritance, copy rules or destructors of
// the menu types fails the build of this file before any test runs.
static_assert(std::is_base_of<qelTextNode, qelMenu>::value, "a menu item is a text node");
static_assert(std::is_base_of<qelMenu, qelMenuSeparator>::value, "a separator is a menu item");
static_assert(!std::is_copy_constructible<qelMenu>::value && !std::is_copy_assignable<qelMenu>::value,
              "a copy would share the children");
static_assert(std::has_virtual_destructor<qelMenu>::value && std::has_virtual_destructor<qelMenuSeparator>::value,
              "children are deleted through qelNode");
static_assert(std::is_base_of<qelNodeFilter, qelMenuCommandIdFilter>::value &&
                  std::is_base_of<qelNodeFilter, qelMenuSequentialIdFilter>::value &&
                  std::is_base_of<qelNodeFilter, qelMenuUniqueIdFilter>::value,
              "the id filters are node filters");
// The filter tests build filters as temporaries and copy or assign them, so they need these
// operations.
static_assert(std::is_copy_constructible<qelMenuCommandIdFilter>::value &&
                  std::is_copy_assignable<qelMenuSequentialIdFilter>::value &&
                  std::is_copy_assignable<qelMenuUniqueIdFilter>::value,
              "filters are values");
static_assert(std::has_virtual_destructor<qelMenuCommandIdFilter>::value &&
                  std::has_virtual_destructor<qelMenuSequentialIdFilter>::value &&
                  std::has_virtual_destructor<qelMenuUniqueIdFilter>::value,
              "their own virtual operation is the destructor");

// A menu item class the library does not know: the filters must still see a menu item.
class AppMenu : public qelMenu
{
public:
    // Passes both arguments straight to qelMenu and adds no state. Only its dynamic type differs
    // from qelMenu, and that is what the filter tests need.
    AppMenu(qelMenu* parent, const char* caption) : qelMenu(parent, caption) {}
};

// Turns the neutral handle into the HMENU that qelMenuTools takes. It is used for live bars and
// also for the null, destroyed and non-menu handles in
// FailingTargetsStillNumberAndLeaveNothingBehind.
HMENU toMenu(platform::Handle handle)
{
    return win32::internal::toWin32Handle<HMENU>(handle);
}

// One entry of a menu as the menu service reports it.
struct Row
{
    // The MFT_ type bits read with MIIM_FTYPE, for example MFT_STRING or MFT_SEPARATOR.
    uint32 type;
    // The whole MFS_ state value is compared, so an expected MFS_DISABLED | MFS_CHECKED must match
    // both bits exactly.
    uint32 state;
    // For a separator entry this reads back as 0, even though the separator's tree node holds a
    // command id such as 102.
    uint32 id;
    // Records only whether a submenu exists. Its entries are compared separately, through popupOf.
    bool popup;
    std::string text;
    // Records only whether a bitmap is attached. readEntry returns the handle itself to callers
    // that need it.
    bool bitmap;

    // Compares all six fields, so EXPECT_EQ on a vector of rows catches any single difference. The
    // printer below lets gtest show a failing row readably.
    bool operator==(const Row& other) const
    {
        return type == other.type && state == other.state && id == other.id && popup == other.popup &&
               text == other.text && bitmap == other.bitmap;
    }
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{type " << row.type << ", state " << row.state << ", id " << row.id << (row.popup ? ", popup" : "")
               << ", \"" << row.text << "\"" << (row.bitmap ? ", bitmap" : "") << "}";
}

// Shorthands for expected rows.
Row item(uint32 id, const char* text, uint32 state = ui::MFS_ENABLED)
{
    // The default state is MFS_ENABLED, with no popup and no bitmap. A row built here therefore
    // fails to match if the library attaches a bitmap to the entry.
    return Row{ui::MFT_STRING, state, id, false, text, false};
}
Row popup(uint32 id, const char* text, uint32 state = ui::MFS_ENABLED)
{
    return Row{ui::MFT_STRING, state, id, true, text, false};
}
Row separator()
{
    // A separator entry reads back with id 0, an empty caption and the enabled state.
    return Row{ui::MFT_SEPARATOR, ui::MFS_ENABLED, 0, false, "", false};
}

// The entry at position with its raw submenu and bitmap handles; false when it cannot be read.
bool readEntry(platform::Handle menu, uint32 position, Row& row, platform::Handle& submenu, platform::Handle& bitmap)
{
    // The first read fetches everything but the caption. dwTypeData is left null, so the call
    // reports the caption's length in cch instead of copying text.
    ui::MenuItemInfo info = {};
    info.cbSize = ui::MENUITEMINFO_SIZE;
    info.fMask = ui::MIIM_FTYPE | ui::MIIM_STATE | ui::MIIM_ID | ui::MIIM_SUBMENU | ui::MIIM_BITMAP | ui::MIIM_STRING;
    if (!ui::getMenuItemInfo(menu, position, true, info))
    {
        return false;
    }
    // The buffer holds one extra character for the terminator and starts zero-filled, so a caption
    // of length 0 (a separator) reads as "".
    std::vector<char> text(info.cch + 1u, '\0');
    ui::MenuItemInfo caption = {};
    caption.cbSize = ui::MENUITEMINFO_SIZE;
    caption.fMask = ui::MIIM_STRING;
    caption.dwTypeData = text.data();
    // cch is the full buffer size, terminator included. For example, "&Open" reports cch 5 in the
    // first read, so this buffer holds 6 characters.
    caption.cch = static_cast<uint32>(text.size());
    if (!ui::getMenuItemInfo(menu, position, true, caption))
    {
        return false;
    }
    // The submenu and bitmap handles become booleans for comparison. The raw handles are passed
    // back separately so callers can walk popups or delete bitmaps.
    row = Row{info.fType,  info.fState,
              info.wID,    info.hSubMenu != platform::NULL_HANDLE,
              text.data(), info.hbmpItem != platform::NULL_HANDLE};
    submenu = info.hSubMenu;
    bitmap = info.hbmpItem;
    return true;
}

std::vector<Row> rowsOf(platform::Handle menu)
{
    std::vector<Row> rows;
    // A count of 0 or below runs no iteration, so a menu that cannot be read gives an empty
    // vector.
    const sint32 count = ui::getMenuItemCount(menu);
    for (sint32 position = 0; position < count; ++position)
    {
        Row row{};
        platform::Handle submenu = platform::NULL_HANDLE;
        platform::Handle bitmap = platform::NULL_HANDLE;
        // EXPECT lets the loop carry on. A failed read still pushes a value-initialised Row, which
        // then fails the caller's comparison as well.
        EXPECT_TRUE(readEntry(menu, static_cast<uint32>(position), row, submenu, bitmap)) << position;
        rows.push_back(row);
    }
    return rows;
}

// The popup of the entry at position; NULL_HANDLE when there is none.
platform::Handle popupOf(platform::Handle menu, uint32 position)
{
    Row row{};
    platform::Handle submenu = platform::NULL_HANDLE;
    platform::Handle bitmap = platform::NULL_HANDLE;
    // The submenu handle is returned only after a successful read. Otherwise the result is
    // NULL_HANDLE, which rowsOf turns into an empty vector.
    return readEntry(menu, position, row, submenu, bitmap) ? submenu : platform::NULL_HANDLE;
}

// Every bitmap held by the entries of menu and of the popups below it.
void collectBitmaps(platform::Handle menu, std::set<platform::Handle>& menus, std::set<platform::Handle>& bitmaps)
{
    // Stops on the null submenu of a leaf entry. It also stops on a menu already visited, because
    // set::insert reports false for a duplicate, so no popup is walked twice.
    if (menu == platform::NULL_HANDLE || !menus.insert(menu).second)
    {
        return;
    }
    const sint32 count = ui::getMenuItemCount(menu);
    for (sint32 position = 0; position < count; ++position)
    {
        Row row{};
        platform::Handle submenu = platform::NULL_HANDLE;
        platform::Handle bitmap = platform::NULL_HANDLE;
        if (readEntry(menu, static_cast<uint32>(position), row, submenu, bitmap))
        {
            if (bitmap != platform::NULL_HANDLE)
            {
                // The set keeps each handle once, so a bitmap shared by two entries is deleted
                // only once in release.
                bitmaps.insert(bitmap);
            }
            // Recurses into every submenu, so bitmaps on popups at any depth are collected.
            collectBitmaps(submenu, menus, bitmaps);
        }
    }
}

// A menu bar to build into. At the end it destroys the bar with its popups and deletes the bitmaps
// its entries hold (the library hands them over and never deletes them), then checks that menus,
// bitmaps, icons and device contexts are back to where they were.
class MenuBar
{
public:
    // mStart is declared before mHandle and so is initialised first. The counts are therefore
    // taken before the bar's own menu exists, and destroying the bar brings them back level.
    MenuBar() : mStart(), mHandle(ui::createMenu()) {}
    ~MenuBar()
    {
        // Release must come first: expectCountsBackTo would otherwise see the bar and the bitmaps
        // its entries hold as leaks.
        release();
        qeltest::expectCountsBackTo(mStart);
    }
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    platform::Handle handle() const { return mHandle; }
    HMENU menu() const { return toMenu(mHandle); }
    // Bitmaps made since the bar was, still alive.
    uint32 newBitmaps() const { return gdi::liveObjectCount(gdi::ObjectKind::Bitmap) - mStart.bitmaps; }

    // The bitmaps are collected before destroyMenu, because the entries can no longer be read
    // afterwards. They are deleted after it, once no menu still refers to them.
    void release()
    {
        if (mHandle == platform::NULL_HANDLE)
        {
            return;
        }
        std::set<platform::Handle> menus;
        std::set<platform::Handle> bitmaps;
        collectBitmaps(mHandle, menus, bitmaps);
        EXPECT_TRUE(ui::destroyMenu(mHandle));
        for (platform::Handle bitmap : bitmaps)
        {
            EXPECT_TRUE(gdi::deleteObject(bitmap));
        }
        // Clearing the handle makes a second release, including the one the destructor makes,
        // return at once.
        mHandle = platform::NULL_HANDLE;
    }

private:
    // The live menu, bitmap, icon and device-context counts at construction. newBitmaps and the
    // destructor measure against them.
    qeltest::Win32Counts mStart;
    platform::Handle mHandle;
};

struct Ids
{
    // Stays -1 for an item that was never numbered, as DefaultsAndAccessors checks.
    sint32 command;
    sint32 sequential;
    bool operator==(const Ids& other) const { return command == other.command && sequential == other.sequential; }
};

std::ostream& operator<<(std::ostream& out, const Ids& ids)
{
    return out << "{cid " << ids.command << ", sid " << ids.sequential << "}";
}

// The command and sequential ids of every menu item in the tree, by caption.
void collectIds(qelNode* node, std::map<std::string, Ids>& ids)
{
    // Nodes that are not menu items add no entry, but their children are still visited. Entries
    // are keyed by caption, so a repeated caption overwrites the earlier one, and the separator's
    // key is "".
    if (const qelMenu* menu = dynamic_cast<const qelMenu*>(node))
    {
        ids[menu->getText()] = Ids{menu->getCommandId(), menu->getSequentialId()};
    }
    for (uint32 index = 0; index < node->getChildrenCount(); ++index)
    {
        collectIds(node->getChildren(index), ids);
    }
}

std::map<std::string, Ids> idsOf(qelMenu& root)
{
    std::map<std::string, Ids> ids;
    collectIds(&root, ids);
    return ids;
}

// Whether the file gives a large and a small icon, as the menu bitmaps need; both are destroyed.
bool loadsIcons(const std::string& path)
{
    platform::Handle large = platform::NULL_HANDLE;
    platform::Handle small = platform::NULL_HANDLE;
    // Asks for one icon at index 0, both large and small. Success requires two icons extracted and
    // both handles filled.
    const uint32 made = gdi::extractIconEx(path.c_str(), 0, &large, &small, 1);
    // Whichever handles came back are destroyed, even after a partial success. This way the probe
    // leaves no icon for MenuBar's count checks to find.
    for (platform::Handle icon : {large, small})
    {
        if (icon != platform::NULL_HANDLE)
        {
            gdi::destroyIcon(icon);
        }
    }
    return made == 2 && large != platform::NULL_HANDLE && small != platform::NULL_HANDLE;
}

// A temporary folder holding icon.ico, and the paths items name.
class IconFile
{
public:
    // The checks short-circuit in order: folder, then write, then load. mDir is declared before
    // mOk, so it exists when this runs. The file holds one 16x16 icon whose left half is
    // transparent.
    IconFile()
        : mOk(!mDir.path().empty() &&
              qeltest::writeFileBytes(mDir.file("icon.ico"), qeltest::icoFile(qeltest::leftHalfTransparent(16, 16))) &&
              loadsIcons(path()))
    {
    }
    bool ok() const { return mOk; }
    std::string path() const { return qeltest::libraryForm(mDir.file("icon.ico")); }
    // The same folder with a file that is never written, so only the file is missing.
    std::string missing() const { return qeltest::libraryForm(mDir.file("missing.ico")); }

private:
    qeltest::TempDir mDir;
    bool mOk;
};

// File { Open, separator, Exit }, as an application describes its File menu. File owns the others.
struct FileMenu
{
    // file is declared first, so it exists before the children are created with &file as their
    // parent. The three references bind to heap items that file owns and deletes.
    FileMenu()
        : file(nullptr, "&File"), open(*new qelMenu(&file, "&Open")), line(*new qelMenuSeparator(&file)),
          exit(*new qelMenu(&file, "E&xit"))
    {
    }
    qelMenu file;
    qelMenu& open;
    qelMenuSeparator& line;
    qelMenu& exit;
};

// ---------------------------------------------------------------------------------------------
// The item itself

TEST(qelMenuTest, DefaultsAndAccessors)
{
    // The children are heap items owned by the stack root. They are deleted when root is
    // destroyed, not here.
    qelMenu root;
    qelMenu* child = new qelMenu(&root, "Open");
    // A null caption reads back as the empty caption.
    qelMenu* untitled = new qelMenu(&root, nullptr);
    struct Case
    {
        const char* label;
        qelMenu* menu;
        const char* text;
        qelNode* parent;
    } cases[] = {
        {"root", &root, "", nullptr},
        {"child", child, "Open", &root},
        {"null caption", untitled, "", &root},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_STREQ(c.text, c.menu->getText());
        EXPECT_EQ(c.parent, c.menu->getParentNode());
        EXPECT_TRUE(c.menu->isEnabled());
        EXPECT_TRUE(c.menu->isVisible());
        EXPECT_FALSE(c.menu->isChecked());
        EXPECT_FALSE(c.menu->isSeparator());
        EXPECT_STREQ("", c.menu->getIcon().getFileContainer());
        EXPECT_EQ(0, c.menu->getIcon().getIndex());
        // Every id starts at -1, the value the id filters match for items that were never
        // numbered.
        EXPECT_EQ(-1, c.menu->getUniqueId());
        EXPECT_EQ(-1, c.menu->getCommandId());
        EXPECT_EQ(-1, c.menu->getSequentialId());
        // An ordinary item accepts any number of children, while a separator accepts none, as
        // checked below.
        EXPECT_EQ(MAX_UINT32, c.menu->getMaxChildren());
    }
    // Both children were attached, the one with a null caption included.
    EXPECT_EQ(2u, root.getChildrenCount());
}

TEST(qelMenuTest, SettersKeepWhatTheyAreGiven)
{
    qelMenu menu;
    menu.setEnabled(false);
    menu.setVisible(false);
    menu.setChecked(true);
    menu.setSeparator(true);
    // Index 3 and the path are only stored here; no file is read.
    menu.setIcon(qelIcon("C:\\icons\\app.ico", 3));
    // The extreme values and 0 show that the setters keep ids unchanged, with no clamping or
    // reserved values.
    menu.setUniqueId(MIN_SINT32);
    menu.setCommandId(MAX_SINT32);
    menu.setSequentialId(0);
    EXPECT_FALSE(menu.isEnabled());
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(menu.isChecked());
    EXPECT_TRUE(menu.isSeparator());
    EXPECT_EQ(qelIcon("C:\\icons\\app.ico", 3), menu.getIcon());
    EXPECT_EQ(MIN_SINT32, menu.getUniqueId());
    EXPECT_EQ(MAX_SINT32, menu.getCommandId());
    EXPECT_EQ(0, menu.getSequentialId());
}

TEST(qelMenuTest, ToStringShowsCaptionAndIds)
{
    struct Case
    {
        const char* caption;
        sint32 unique;
        sint32 command;
        sint32 sequential;
        bool setIds;
        const char* expected;
    } cases[] = {
        {"Open", 0, 0, 0, false, "menu [name=\"Open\" uid=-1 cid=-1 sid=-1]"},
        {"", 0, 0, 0, false, "menu [name=\"\" uid=-1 cid=-1 sid=-1]"},
        {"&Save\tCtrl+S", 7, 101, 1, true, "menu [name=\"&Save\tCtrl+S\" uid=7 cid=101 sid=1]"},
        {"100% \"zoom\"", MIN_SINT32, MAX_SINT32, 0, true,
         "menu [name=\"100% \"zoom\"\" uid=-2147483648 cid=2147483647 sid=0]"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        qelMenu menu(nullptr, c.caption);
        if (c.setIds)
        {
            menu.setUniqueId(c.unique);
            menu.setCommandId(c.command);
            menu.setSequentialId(c.sequential);
        }
        EXPECT_STREQ(c.expected, menu.toString().c_str());
        // Calling through a qelNode reference checks that the qelMenu text is what the node
        // interface reports.
        const qelNode& asNode = menu;
        EXPECT_STREQ(c.expected, asNode.toString().c_str());
    }
}

TEST(qelMenuTest, VirtualTableKeepsTheNodeOrder)
{
    using qeltest::slotOf;
    // Both classes are expected to keep toString in virtual table slot 2. A virtual function
    // declared ahead of it in either class would move it and fail this check.
    EXPECT_EQ(2, slotOf(&qelMenu::toString));
    EXPECT_EQ(2, slotOf(&qelMenuSeparator::toString));
}

TEST(qelMenuTest, SeparatorIsAChildlessSeparatorItem)
{
    qelMenu parent;
    qelMenuSeparator* attached = new qelMenuSeparator(&parent);
    qelMenuSeparator root(nullptr);
    struct Case
    {
        const char* label;
        qelMenuSeparator* separator;
        qelNode* parent;
    } cases[] = {
        {"with a parent", attached, &parent},
        {"root", &root, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.parent, c.separator->getParentNode());
        EXPECT_STREQ("", c.separator->getText());
        EXPECT_TRUE(c.separator->isSeparator());
        EXPECT_TRUE(c.separator->isEnabled());
        EXPECT_TRUE(c.separator->isVisible());
        // A limit of 0 children makes every addNode below fail.
        EXPECT_EQ(0u, c.separator->getMaxChildren());
        EXPECT_STREQ("menu [name=\"\" uid=-1 cid=-1 sid=-1]", c.separator->toString().c_str());

        qelMenu* refused = new qelMenu(nullptr, "child");
        // The refused item stays a root, so nothing owns it and it is deleted here.
        EXPECT_FALSE(c.separator->addNode(refused));
        EXPECT_EQ(nullptr, refused->getParentNode());
        delete refused;
        // Constructing with a full parent does not attach the item. It is a stack object,
        // destroyed at the end of the loop body.
        qelMenu orphan(c.separator, "orphan"); // a full parent leaves the item a root
        EXPECT_EQ(nullptr, orphan.getParentNode());
        EXPECT_EQ(0u, c.separator->getChildrenCount());
    }
    // Still one child: neither the refused item nor the orphan ever joined the parent.
    EXPECT_EQ(1u, parent.getChildrenCount());
}

// ---------------------------------------------------------------------------------------------
// Filters

enum class FilterKind
{
    Command,
    Sequential,
    Unique,
};

const char* nameOf(FilterKind kind)
{
    switch (kind)
    {
    case FilterKind::Command:
        return "command";
    case FilterKind::Sequential:
        return "sequential";
    case FilterKind::Unique:
        return "unique";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

// The captions (or "*" for other nodes) that findNodes keeps from root, recursively.
std::vector<std::string> find(FilterKind kind, sint32 id, qelNode& root)
{
    // Room for 16 results, which is more than any test here finds (at most three). The search
    // includes root itself, so command 100 below finds "&File".
    qelNode* found[16] = {};
    uint32 count = 0;
    switch (kind)
    {
    case FilterKind::Command:
        count = root.findNodes(qelMenuCommandIdFilter(id), found, 16, true);
        break;
    case FilterKind::Sequential:
        count = root.findNodes(qelMenuSequentialIdFilter(id), found, 16, true);
        break;
    case FilterKind::Unique:
        count = root.findNodes(qelMenuUniqueIdFilter(id), found, 16, true);
        break;
    }
    std::vector<std::string> captions;
    for (uint32 index = 0; index < count; ++index)
    {
        // A match that is not a text node is shown as "*", so it would appear in a failing
        // expectation.
        const qelTextNode* text = dynamic_cast<const qelTextNode*>(found[index]);
        captions.push_back(text == nullptr ? "*" : text->getText());
    }
    return captions;
}

bool matches(FilterKind kind, sint32 id, const qelNode* node)
{
    switch (kind)
    {
    case FilterKind::Command:
        // A fresh filter is built for each call, so nothing carries over between checks.
        return qelMenuCommandIdFilter(id).matches(node);
    case FilterKind::Sequential:
        return qelMenuSequentialIdFilter(id).matches(node);
    case FilterKind::Unique:
        return qelMenuUniqueIdFilter(id).matches(node);
    }
    return false;
}

TEST(qelMenuFilterTest, FindItemsOfABuiltTreeByEachId)
{
    MenuBar bar;
    ASSERT_NE(platform::NULL_HANDLE, bar.handle());
    FileMenu tree;
    AppMenu* recent = new AppMenu(&tree.file, "Recent");
    qelMenu* hidden = new qelMenu(&tree.file, "Hidden");
    // insertMenu leaves a hidden child out and does not number it, so all of its ids stay -1 and
    // the -1 queries find it.
    hidden->setVisible(false);
    tree.open.setUniqueId(7);
    // Two items share unique id 7, so that query returns both, in tree order.
    tree.exit.setUniqueId(7);
    recent->setUniqueId(12);
    uint32 command = 100;
    // Numbering is pre-order from 100. Recent is a subclass the library does not know, and it is
    // numbered like any other item.
    win32::qelMenuTools::insertMenu(bar.menu(), 0, tree.file, command);
    // File 100/0, Open 101/1, separator 102/2, Exit 103/3, Recent 104/4; Hidden keeps -1.
    struct Case
    {
        FilterKind kind;
        sint32 id;
        std::vector<std::string> expected;
    } cases[] = {
        {FilterKind::Command, 101, {"&Open"}},
        {FilterKind::Command, 100, {"&File"}},
        {FilterKind::Command, 102, {""}},
        {FilterKind::Command, 104, {"Recent"}},
        {FilterKind::Command, -1, {"Hidden"}},
        {FilterKind::Command, 105, {}},
        {FilterKind::Sequential, 0, {"&File"}},
        {FilterKind::Sequential, 3, {"E&xit"}},
        {FilterKind::Sequential, 4, {"Recent"}},
        {FilterKind::Sequential, -1, {"Hidden"}},
        {FilterKind::Unique, 7, {"&Open", "E&xit"}},
        {FilterKind::Unique, 12, {"Recent"}},
        {FilterKind::Unique, -1, {"&File", "", "Hidden"}},
        {FilterKind::Unique, 100, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(nameOf(c.kind)) + " " + std::to_string(c.id));
        EXPECT_EQ(c.expected, find(c.kind, c.id, tree.file));
    }
}

TEST(qelMenuFilterTest, MatchOnlyMenuItems)
{
    // Text nodes and plain nodes hold no ids, whatever the id asked for; a subclass of qelMenu the
    // library has never seen is a menu item.
    qelNode plain;
    // Its caption is "-1", so a filter that read captions instead of ids would match it. The
    // expectations below rule that out.
    qelTextNode text(nullptr, "-1");
    qelMenu menu(nullptr, "menu");
    AppMenu app(nullptr, "app");
    qelMenuSeparator line(nullptr);
    for (FilterKind kind : {FilterKind::Command, FilterKind::Sequential, FilterKind::Unique})
    {
        for (sint32 id : {-1, 0, 5})
        {
            SCOPED_TRACE(std::string(nameOf(kind)) + " " + std::to_string(id));
            EXPECT_FALSE(matches(kind, id, nullptr));
            EXPECT_FALSE(matches(kind, id, &plain));
            EXPECT_FALSE(matches(kind, id, &text));
            // Fresh items, separators included, hold -1 in every id, so they match only id -1.
            EXPECT_EQ(id == -1, matches(kind, id, &menu));
            EXPECT_EQ(id == -1, matches(kind, id, &app));
            EXPECT_EQ(id == -1, matches(kind, id, &line));
        }
    }
    app.setCommandId(5);
    app.setSequentialId(5);
    app.setUniqueId(5);
    for (FilterKind kind : {FilterKind::Command, FilterKind::Sequential, FilterKind::Unique})
    {
        SCOPED_TRACE(nameOf(kind));
        EXPECT_TRUE(matches(kind, 5, &app));
        // After the ids become 5, -1 no longer matches, showing that each filter compares the
        // item's present value exactly.
        EXPECT_FALSE(matches(kind, -1, &app));
    }

    // In a mixed tree only the menu items are found.
    qelNode* root = new qelNode();
    new qelTextNode(root, "text");
    new qelNode(root);
    qelMenu* item = new qelMenu(nullptr, "item");
    // The item is attached after construction, through addNode, rather than through its
    // constructor.
    ASSERT_TRUE(root->addNode(item));
    // Nested under a menu item, so a recursive find must descend. The order "item" then "deep" is
    // pre-order.
    new AppMenu(item, "deep");
    for (FilterKind kind : {FilterKind::Command, FilterKind::Sequential, FilterKind::Unique})
    {
        SCOPED_TRACE(nameOf(kind));
        EXPECT_EQ((std::vector<std::string>{"item", "deep"}), find(kind, -1, *root));
    }
    // Deleting the heap root deletes every node created under it.
    delete root;
}

TEST(qelMenuFilterTest, CopiesLookForTheSameId)
{
    qelMenu menu(nullptr, "menu");
    menu.setCommandId(3);
    menu.setSequentialId(3);
    menu.setUniqueId(3);

    qelMenuCommandIdFilter command(3);
    qelMenuCommandIdFilter commandCopy(command);
    // Built for 9 and then assigned, so the assignment must replace the id.
    qelMenuCommandIdFilter commandAssigned(9);
    commandAssigned = command;
    qelMenuSequentialIdFilter sequential(3);
    qelMenuSequentialIdFilter sequentialCopy(sequential);
    qelMenuSequentialIdFilter sequentialAssigned(9);
    sequentialAssigned = sequential;
    qelMenuUniqueIdFilter unique(3);
    qelMenuUniqueIdFilter uniqueCopy(unique);
    qelMenuUniqueIdFilter uniqueAssigned(9);
    uniqueAssigned = unique;
    // The copies are held through base pointers, so matches is called through qelNodeFilter.
    const qelNodeFilter* filters[] = {&commandCopy,        &commandAssigned, &sequentialCopy,
                                      &sequentialAssigned, &uniqueCopy,      &uniqueAssigned};
    for (size_t index = 0; index < sizeof(filters) / sizeof(filters[0]); ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_TRUE(filters[index]->matches(&menu));
    }
    // Changing the item's ids makes every copy fail. The filters compare against the value the
    // item holds at call time.
    menu.setCommandId(4);
    menu.setSequentialId(4);
    menu.setUniqueId(4);
    for (size_t index = 0; index < sizeof(filters) / sizeof(filters[0]); ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_FALSE(filters[index]->matches(&menu));
    }
}

// ---------------------------------------------------------------------------------------------
// Building menus

TEST(qelMenuToolsTest, NumbersInPreOrderAndLeavesHiddenItemsOut)
{
    struct Case
    {
        const char* label;
        std::set<std::string> hidden;
        std::vector<Row> bar;
        std::vector<Row> popup;
        std::map<std::string, Ids> ids;
        // command is passed by reference and advances by one per numbered item. With all items
        // visible, File 100, Open 101, separator 102 and Exit 103 leave it at 104.
        uint32 counterAfter;
    } cases[] = {
        {"all visible",
         {},
         {popup(100, "&File")},
         {item(101, "&Open"), separator(), item(103, "E&xit")},
         {{"&File", {100, 0}}, {"&Open", {101, 1}}, {"", {102, 2}}, {"E&xit", {103, 3}}},
         104},
        {"Open hidden",
         {"&Open"},
         {popup(100, "&File")},
         {separator(), item(102, "E&xit")},
         {{"&File", {100, 0}}, {"&Open", {-1, -1}}, {"", {101, 1}}, {"E&xit", {102, 2}}},
         103},
        {"all children hidden: an empty popup",
         {"&Open", "", "E&xit"},
         {popup(100, "&File")},
         {},
         {{"&File", {100, 0}}, {"&Open", {-1, -1}}, {"", {-1, -1}}, {"E&xit", {-1, -1}}},
         101},
        {"the item handed over is inserted even when hidden",
         {"&File", "E&xit"},
         {popup(100, "&File")},
         {item(101, "&Open"), separator()},
         {{"&File", {100, 0}}, {"&Open", {101, 1}}, {"", {102, 2}}, {"E&xit", {-1, -1}}},
         103},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        MenuBar bar;
        ASSERT_NE(platform::NULL_HANDLE, bar.handle());
        FileMenu tree;
        // The separator reference is cast so that the initializer list deduces a single element
        // type, qelMenu*.
        for (qelMenu* menu : {&tree.file, &tree.open, static_cast<qelMenu*>(&tree.line), &tree.exit})
        {
            // Visibility is chosen by caption, so "" in a case hides the separator.
            menu->setVisible(c.hidden.count(menu->getText()) == 0);
        }
        uint32 command = 100;
        win32::qelMenuTools::insertMenu(bar.menu(), 0, tree.file, command);
        EXPECT_EQ(c.counterAfter, command);
        EXPECT_EQ(c.ids, idsOf(tree.file));
        EXPECT_EQ(c.bar, rowsOf(bar.handle()));
        EXPECT_EQ(c.popup, rowsOf(popupOf(bar.handle(), 0)));
    }
}

TEST(qelMenuToolsTest, NestedPopupsNumberDepthFirst)
{
    MenuBar bar;
    ASSERT_NE(platform::NULL_HANDLE, bar.handle());
    qelMenu file(nullptr, "File");
    new qelMenu(&file, "New");
    qelMenu* recent = new qelMenu(&file, "Recent");
    new qelMenu(recent, "One");
    qelMenu* more = new qelMenu(recent, "More");
    new qelMenu(more, "Two");
    new qelMenuSeparator(recent);
    new qelMenu(&file, "Exit");
    uint32 command = 1;
    // The counters start at different values, so swapping one for the other would show up in the
    // ids below.
    sint32 sequential = 10;
    win32::qelMenuTools::insertMenu(bar.menu(), 0, file, command, sequential);
    // Eight items, numbered depth first: Recent's popup (One, More with Two, separator) is
    // numbered before Exit, which gets 8 and 17.
    EXPECT_EQ(9u, command);
    EXPECT_EQ(18, sequential);
    EXPECT_EQ((std::map<std::string, Ids>{{"File", {1, 10}},
                                          {"New", {2, 11}},
                                          {"Recent", {3, 12}},
                                          {"One", {4, 13}},
                                          {"More", {5, 14}},
                                          {"Two", {6, 15}},
                                          {"", {7, 16}},
                                          {"Exit", {8, 17}}}),
              idsOf(file));
    const platform::Handle filePopup = popupOf(bar.handle(), 0);
    // Recent is at position 1 in the File popup, after New.
    const platform::Handle recentPopup = popupOf(filePopup, 1);
    EXPECT_EQ((std::vector<Row>{item(2, "New"), popup(3, "Recent"), item(8, "Exit")}), rowsOf(filePopup));
    EXPECT_EQ((std::vector<Row>{item(4, "One"), popup(5, "More"), separator()}), rowsOf(recentPopup));
    EXPECT_EQ((std::vector<Row>{item(6, "Two")}), rowsOf(popupOf(recentPopup, 1)));
}

TEST(qelMenuToolsTest, RepeatedCallsContinueTheCommandIds)
{
    struct Case
    {
        const char* label;
        bool withSequential;
        sint32 sequentialBefore;
        Ids help;
        Ids about;
        sint32 sequentialAfter;
    } cases[] = {
        // The four-argument form starts its sequential numbers at 0 on each call.
        {"four arguments", false, 0, {104, 0}, {105, 1}, 0},
        {"five arguments", true, 4, {104, 4}, {105, 5}, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        MenuBar bar;
        ASSERT_NE(platform::NULL_HANDLE, bar.handle());
        FileMenu tree;
        qelMenu help(nullptr, "Help");
        new qelMenu(&help, "About");
        uint32 command = 100;
        sint32 sequential = c.sequentialBefore;
        // The first call numbers File, Open, separator and Exit from 100, leaving the counter at
        // 104 for the second call.
        win32::qelMenuTools::insertMenu(bar.menu(), 0, tree.file, command);
        EXPECT_EQ(104u, command);
        if (c.withSequential)
        {
            // Position 1 places Help after File on the bar. Help and About continue from 104 and
            // 105.
            win32::qelMenuTools::insertMenu(bar.menu(), 1, help, command, sequential);
        }
        else
        {
            win32::qelMenuTools::insertMenu(bar.menu(), 1, help, command);
        }
        EXPECT_EQ(106u, command);
        EXPECT_EQ(c.sequentialAfter, sequential);
        // operator[] on the returned map yields Ids{} for a missing caption, so the comparison
        // fails instead of throwing.
        EXPECT_EQ((Ids{100, 0}), idsOf(tree.file)["&File"]);
        EXPECT_EQ(c.help, idsOf(help)["Help"]);
        EXPECT_EQ(c.about, idsOf(help)["About"]);
        EXPECT_EQ((std::vector<Row>{popup(100, "&File"), popup(104, "Help")}), rowsOf(bar.handle()));
        EXPECT_EQ((std::vector<Row>{item(105, "About")}), rowsOf(popupOf(bar.handle(), 1)));
    }
}

TEST(qelMenuToolsTest, ItemsHandedOverDirectly)
{
    // A leaf handed over directly shows enabled and unchecked whatever its flags; separators take
    // numbers; the separator flag means nothing on an item with children; a position past the end
    // appends.
    struct Case
    {
        const char* label;
        bool separatorFlag;
        bool withChild;
        uint32 position;
        Row expected;
    } cases[] = {
        {"leaf", false, false, 0, item(7, "&Go\tCtrl+G")},
        {"separator", true, false, 0, separator()},
        {"popup flagged as separator", true, true, 0, popup(7, "&Go\tCtrl+G", ui::MFS_DISABLED | ui::MFS_CHECKED)},
        {"leaf past the end", false, false, 1000, item(7, "&Go\tCtrl+G")},
        {"popup past the end", false, true, 1000, popup(7, "&Go\tCtrl+G", ui::MFS_DISABLED | ui::MFS_CHECKED)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        MenuBar bar;
        ASSERT_NE(platform::NULL_HANDLE, bar.handle());
        // The bar already holds "first" at position 0. Position 0 therefore inserts before it, and
        // position 1000 appends after it.
        ASSERT_TRUE(ui::insertMenu(bar.handle(), 0, ui::MF_BYPOSITION | ui::MF_STRING, 1, "first"));
        qelMenu go(nullptr, "&Go\tCtrl+G");
        go.setEnabled(false);
        go.setChecked(true);
        go.setSeparator(c.separatorFlag);
        if (c.withChild)
        {
            new qelMenu(&go, "child");
        }
        uint32 command = 7;
        win32::qelMenuTools::insertMenu(bar.menu(), c.position, go, command);
        // The item takes 7, and a child takes 8. A separator also consumes a number, though its
        // entry reports id 0.
        EXPECT_EQ(c.withChild ? 9u : 8u, command);
        EXPECT_EQ(7, go.getCommandId());
        // The four-argument form starts sequential ids at 0.
        EXPECT_EQ(0, go.getSequentialId());
        const std::vector<Row> rows = rowsOf(bar.handle());
        ASSERT_EQ(2u, rows.size());
        const Row& inserted = c.position == 0 ? rows[0] : rows[1];
        EXPECT_EQ(c.expected, inserted);
    }
}

TEST(qelMenuToolsTest, StatesOfItems)
{
    enum Placement
    {
        ChildLeaf,       // a leaf inside a popup
        ChildPopup,      // a popup inside a popup
        DirectPopup,     // a popup handed over
        DirectLeaf,      // a leaf handed over: no state
        DirectLeafAfter, // the same, then setMenuInfo
    };
    struct Flags
    {
        bool enabled;
        bool checked;
        uint32 state;
    } flags[] = {
        {true, false, ui::MFS_ENABLED},
        {false, false, ui::MFS_DISABLED},
        {true, true, ui::MFS_CHECKED},
        {false, true, ui::MFS_DISABLED | ui::MFS_CHECKED},
    };
    const char* names[] = {"child leaf", "child popup", "direct popup", "direct leaf", "direct leaf + setMenuInfo"};
    for (int placement = ChildLeaf; placement <= DirectLeafAfter; ++placement)
    {
        for (const Flags& f : flags)
        {
            SCOPED_TRACE(std::string(names[placement]) + (f.enabled ? " enabled" : " disabled") +
                         (f.checked ? " checked" : ""));
            MenuBar bar;
            ASSERT_NE(platform::NULL_HANDLE, bar.handle());
            qelMenu root(nullptr, "Root");
            // For direct placements the subject is the root handed to insertMenu. For child
            // placements it is an item under that root.
            qelMenu* subject = &root;
            if (placement == ChildLeaf || placement == ChildPopup)
            {
                subject = new qelMenu(&root, "Subject");
            }
            if (placement == ChildPopup || placement == DirectPopup)
            {
                new qelMenu(subject, "below");
            }
            subject->setEnabled(f.enabled);
            subject->setChecked(f.checked);
            uint32 command = 1;
            win32::qelMenuTools::insertMenu(bar.menu(), 0, root, command);
            // Calling setMenuInfo after insertion applies the flags of the item handed over to
            // entry 0. This is how a direct leaf gets its state.
            if (placement == DirectLeafAfter)
            {
                win32::qelMenuTools::setMenuInfo(bar.menu(), 0, root);
            }
            const bool child = placement == ChildLeaf || placement == ChildPopup;
            const std::vector<Row> rows = rowsOf(child ? popupOf(bar.handle(), 0) : bar.handle());
            ASSERT_EQ(1u, rows.size());
            // Only a direct leaf without setMenuInfo reads as enabled whatever its flags. Every
            // other placement shows f.state.
            EXPECT_EQ(placement == DirectLeaf ? ui::MFS_ENABLED : f.state, rows[0].state);
            EXPECT_EQ(placement == ChildPopup || placement == DirectPopup, rows[0].popup);
            if (child)
            {
                EXPECT_EQ(ui::MFS_ENABLED, rowsOf(bar.handle())[0].state); // the root's flags are the defaults
            }
        }
    }
}

TEST(qelMenuToolsTest, ChildrenThatAreNotMenuItemsAreLeftOut)
{
    MenuBar bar;
    ASSERT_NE(platform::NULL_HANDLE, bar.handle());
    qelMenu root(nullptr, "Root");
    new qelMenu(&root, "A");
    new qelTextNode(&root, "text");
    new qelNode(&root);
    new qelMenu(&root, "B");
    uint32 command = 1;
    win32::qelMenuTools::insertMenu(bar.menu(), 0, root, command);
    // Root 1, A 2 and B 3. The text node and the plain node take neither a number nor an entry.
    EXPECT_EQ(4u, command);
    EXPECT_EQ((std::vector<Row>{item(2, "A"), item(3, "B")}), rowsOf(popupOf(bar.handle(), 0)));
}

// ---------------------------------------------------------------------------------------------
// Icons

TEST(qelMenuToolsTest, OneBitmapPerItemWithAnIcon)
{
    IconFile icons;
    ASSERT_TRUE(icons.ok());
    const qelIcon icon(icons.path().c_str(), 0);
    MenuBar bar;
    ASSERT_NE(platform::NULL_HANDLE, bar.handle());
    // File* { Open*, Recent* { One*, Deep* { Two* } }, Exit }, * with an icon.
    qelMenu file(nullptr, "File");
    qelMenu* open = new qelMenu(&file, "Open");
    qelMenu* recent = new qelMenu(&file, "Recent");
    qelMenu* one = new qelMenu(recent, "One");
    qelMenu* deep = new qelMenu(recent, "Deep");
    qelMenu* two = new qelMenu(deep, "Two");
    new qelMenu(&file, "Exit");
    // Exit is left without an icon, so the bitmap expectations contrast items that have one with
    // an item that has none.
    for (qelMenu* menu : {&file, open, recent, one, deep, two})
    {
        menu->setIcon(icon);
    }
    uint32 command = 1;
    win32::qelMenuTools::insertMenu(bar.menu(), 0, file, command);
    // Six items have an icon, and each gets a bitmap, the popups at every depth included.
    EXPECT_EQ(6u, bar.newBitmaps());

    const platform::Handle filePopup = popupOf(bar.handle(), 0);
    const platform::Handle recentPopup = popupOf(filePopup, 1);
    const platform::Handle deepPopup = popupOf(recentPopup, 1);
    struct Case
    {
        const char* label;
        platform::Handle menu;
        uint32 position;
        bool bitmap;
    } cases[] = {
        {"File", bar.handle(), 0, true}, {"Open", filePopup, 0, true},  {"Recent", filePopup, 1, true},
        {"Exit", filePopup, 2, false},   {"One", recentPopup, 0, true}, {"Deep", recentPopup, 1, true},
        {"Two", deepPopup, 0, true},
    };
    std::set<platform::Handle> seen;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Row row{};
        platform::Handle submenu = platform::NULL_HANDLE;
        platform::Handle bitmap = platform::NULL_HANDLE;
        ASSERT_TRUE(readEntry(c.menu, c.position, row, submenu, bitmap));
        EXPECT_EQ(c.label, row.text);
        EXPECT_EQ(c.bitmap, bitmap != platform::NULL_HANDLE);
        if (bitmap != platform::NULL_HANDLE)
        {
            // The seen set fails the check if two entries share one bitmap handle.
            EXPECT_TRUE(seen.insert(bitmap).second) << "each item has a bitmap of its own";
            gdi::Bitmap described = {};
            EXPECT_NE(0, gdi::getObject(bitmap, sizeof(described), &described));
            // A bitmap made from an icon is expected to be 32 bits per pixel.
            EXPECT_EQ(32, described.bmBitsPixel);
        }
    }
}

TEST(qelMenuToolsTest, IconsThatCannotBeLoadedGiveNoBitmap)
{
    IconFile icons;
    ASSERT_TRUE(icons.ok());
    struct Case
    {
        const char* label;
        std::string path;
        uint16 index;
        bool bitmap;
    } cases[] = {
        {"loaded", icons.path(), 0, true},
        {"no icon", "", 0, false},
        {"no icon, whatever the index", "", 2, false},
        {"missing file", icons.missing(), 0, false},
        {"index past the last icon", icons.path(), 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        MenuBar bar;
        ASSERT_NE(platform::NULL_HANDLE, bar.handle());
        qelMenu file(nullptr, "File");
        qelMenu* open = new qelMenu(&file, "Open");
        // The icon is set on both the root and its child, so the root path and the child path are
        // both checked.
        file.setIcon(qelIcon(c.path.c_str(), c.index));
        open->setIcon(qelIcon(c.path.c_str(), c.index));
        uint32 command = 1;
        win32::qelMenuTools::insertMenu(bar.menu(), 0, file, command);
        // Two bitmaps when the icon loads, none otherwise. A failed load adds nothing to the live
        // bitmap count.
        EXPECT_EQ(c.bitmap ? 2u : 0u, bar.newBitmaps());
        EXPECT_EQ((std::vector<Row>{Row{ui::MFT_STRING, ui::MFS_ENABLED, 1, true, "File", c.bitmap}}),
                  rowsOf(bar.handle()));
        EXPECT_EQ((std::vector<Row>{Row{ui::MFT_STRING, ui::MFS_ENABLED, 2, false, "Open", c.bitmap}}),
                  rowsOf(popupOf(bar.handle(), 0)));
    }
}

// ---------------------------------------------------------------------------------------------
// Targets that fail

TEST(qelMenuToolsTest, FailingTargetsStillNumberAndLeaveNothingBehind)
{
    IconFile icons;
    ASSERT_TRUE(icons.ok());
    const qelIcon icon(icons.path().c_str(), 0);
    // The handle is destroyed before use, so it names no live menu.
    const platform::Handle destroyed = ui::createMenu();
    ASSERT_NE(platform::NULL_HANDLE, destroyed);
    ASSERT_TRUE(ui::destroyMenu(destroyed));
    struct Case
    {
        const char* label;
        platform::Handle menu;
    } cases[] = {
        {"null menu", platform::NULL_HANDLE},
        {"destroyed menu", destroyed},
        {"not a menu", gdi::getDesktopWindow()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The bar is used here only for its counts. Its destructor checks that no menu, bitmap,
        // icon or device context outlives the case.
        MenuBar counts; // checks at its end that no menu, bitmap, icon or DC is left
        qelMenu file(nullptr, "File");
        qelMenu* open = new qelMenu(&file, "Open");
        qelMenu* recent = new qelMenu(&file, "Recent");
        qelMenu* one = new qelMenu(recent, "One");
        for (qelMenu* menu : {&file, open, recent, one})
        {
            menu->setIcon(icon);
        }
        uint32 command = 10;
        // The target cannot take entries, yet all four items are numbered from 10, leaving the
        // counter at 14.
        win32::qelMenuTools::insertMenu(toMenu(c.menu), 0, file, command);
        EXPECT_EQ(14u, command);
        EXPECT_EQ(
            (std::map<std::string, Ids>{{"File", {10, 0}}, {"Open", {11, 1}}, {"Recent", {12, 2}}, {"One", {13, 3}}}),
            idsOf(file));
        // Even with icons on every item, no bitmap stays alive after insertion into a target that
        // fails.
        EXPECT_EQ(0u, counts.newBitmaps());

        // A child handed over directly is numbered 14 on its own, and the counter moves to 15.
        win32::qelMenuTools::insertMenu(toMenu(c.menu), 0, *open, command);
        EXPECT_EQ(15u, command);
        win32::qelMenuTools::setMenuInfo(toMenu(c.menu), 0, file);
        EXPECT_EQ(0u, counts.newBitmaps());
    }
}

TEST(qelMenuToolsTest, StateForAMissingEntryChangesNothing)
{
    IconFile icons;
    ASSERT_TRUE(icons.ok());
    MenuBar bar;
    ASSERT_NE(platform::NULL_HANDLE, bar.handle());
    // The bar's only entry, "first", with id 1. Positions from 1 upward name no entry.
    ASSERT_TRUE(ui::insertMenu(bar.handle(), 0, ui::MF_BYPOSITION | ui::MF_STRING, 1, "first"));
    qelMenu entry(nullptr, "entry");
    entry.setEnabled(false);
    entry.setIcon(qelIcon(icons.path().c_str(), 0));
    // MAX_UINT32 checks that the largest position is refused like any other past the end.
    for (uint32 position : {1u, 2u, MAX_UINT32})
    {
        SCOPED_TRACE(position);
        win32::qelMenuTools::setMenuInfo(bar.menu(), position, entry);
        EXPECT_EQ(0u, bar.newBitmaps()); // the bitmap no entry took is gone
        // The existing entry keeps its enabled state and gets no bitmap, though entry is disabled
        // and has an icon.
        EXPECT_EQ((std::vector<Row>{item(1, "first")}), rowsOf(bar.handle()));
    }
}
} // namespace
