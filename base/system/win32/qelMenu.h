#pragma once
// A menu item as an application describes it: a text node whose text is the caption (handed to
// the menu unchanged, so '&' marks the mnemonic and a tab starts the accelerator text), with flags,
// an icon and three identifiers. Its children are the entries of its popup. win32::qelMenuTools
// turns such a tree into menus; the id filters find an item again.
//
// The unique id is the application's own and is never touched by the builder; the command and
// sequential ids are written by the builder and keep whatever they held (-1 at first) for items it
// leaves out. Not copyable, like every node.

#include "qelIcon.h"
#include "qelString.h"
#include "qelTextNode.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelMenu : public qelTextNode
{
public:
    // A root with an empty caption and the defaults: enabled, visible, unchecked, no separator,
    // no icon (empty path, index 0) and all three ids -1.
    qelMenu();
    // Attaches to the parent as qelNode does (a null or full parent leaves it a root), then sets
    // the caption (null: empty) and the defaults.
    qelMenu(qelMenu* parent, const char* caption);
    qelMenu(const qelMenu&) = delete;
    qelMenu& operator=(const qelMenu&) = delete;
    // Out of line, so that the run-time type lives in the library and the filters recognise
    // applications' subclasses across the library boundary.
    ~qelMenu() override;

    // Invisible items, with everything below them, are left out of a built menu.
    bool isVisible() const;
    bool isEnabled() const;
    bool isChecked() const;
    // A leaf with this flag is built as a separator line; on an item with children it does nothing.
    bool isSeparator() const;
    void setVisible(bool visible);
    void setEnabled(bool enabled);
    void setChecked(bool checked);
    void setSeparator(bool separator);

    // An empty container path means no icon.
    const qelIcon& getIcon() const;
    // Copies the reference (path and index); the file is not read here.
    void setIcon(const qelIcon& icon);

    sint32 getUniqueId() const;
    sint32 getCommandId() const;
    sint32 getSequentialId() const;
    void setUniqueId(sint32 id);
    void setCommandId(sint32 id);
    void setSequentialId(sint32 id);

    // menu [name="<caption>" uid=<unique id> cid=<command id> sid=<sequential id>]; the empty text
    // when that would pass qelStringConverter::format's 10239 characters.
    qelString toString() const override;

private:
    bool mEnabled;
    bool mVisible;
    bool mChecked;
    bool mSeparator;
    qelIcon mIcon;
    sint32 mUniqueId;
    sint32 mCommandId;
    sint32 mSequentialId;
};
} // namespace QELLIB
