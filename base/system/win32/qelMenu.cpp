/*
 * Out-of-line bodies for the menu item. Each accessor reads or writes one member with no checks.
 * toString formats the caption and the three ids through qelStringConverter::format.
 */
#include "qelMenu.h"

#include "qelStringConverter.h"

namespace QELLIB
{
// The command and sequential ids stay -1 until qelMenuTools numbers the item; the unique id stays
// -1 until the application sets one.
qelMenu::qelMenu()
    : qelTextNode(), mEnabled(true), mVisible(true), mChecked(false), mSeparator(false), mIcon("", 0), mUniqueId(-1),
      mCommandId(-1), mSequentialId(-1)
{
}

// The defaults match the root constructor; only the parent link and the caption differ.
qelMenu::qelMenu(qelMenu* parent, const char* caption)
    : qelTextNode(parent, caption), mEnabled(true), mVisible(true), mChecked(false), mSeparator(false), mIcon("", 0),
      mUniqueId(-1), mCommandId(-1), mSequentialId(-1)
{
}

qelMenu::~qelMenu()
{
}

bool qelMenu::isVisible() const
{
    return mVisible;
}

bool qelMenu::isEnabled() const
{
    return mEnabled;
}

bool qelMenu::isChecked() const
{
    return mChecked;
}

bool qelMenu::isSeparator() const
{
    return mSeparator;
}

void qelMenu::setVisible(bool visible)
{
    mVisible = visible;
}

void qelMenu::setEnabled(bool enabled)
{
    mEnabled = enabled;
}

void qelMenu::setChecked(bool checked)
{
    mChecked = checked;
}

void qelMenu::setSeparator(bool separator)
{
    mSeparator = separator;
}

const qelIcon& qelMenu::getIcon() const
{
    return mIcon;
}

void qelMenu::setIcon(const qelIcon& icon)
{
    mIcon = icon;
}

sint32 qelMenu::getUniqueId() const
{
    return mUniqueId;
}

sint32 qelMenu::getCommandId() const
{
    return mCommandId;
}

sint32 qelMenu::getSequentialId() const
{
    return mSequentialId;
}

void qelMenu::setUniqueId(sint32 id)
{
    mUniqueId = id;
}

void qelMenu::setCommandId(sint32 id)
{
    mCommandId = id;
}

void qelMenu::setSequentialId(sint32 id)
{
    mSequentialId = id;
}

// The ids print as signed decimals, so an item the builder never numbered shows cid=-1 sid=-1.
qelString qelMenu::toString() const
{
    return qelStringConverter::format("menu [name=\"%s\" uid=%d cid=%d sid=%d]", getText(), mUniqueId, mCommandId,
                                      mSequentialId);
}
} // namespace QELLIB
