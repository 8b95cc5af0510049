/*
 * Implements the process-wide failure handler: getInstance hands out one function-local static,
 * setMode and getMode touch only mMode, and processError formats the report once and then branches
 * on that mode, so the mode should be set before any check can fail.
 */
#include "qelAssertManager.h"

#include "qelException.h"
#include "qelPlatformProcess.h"
#include "qelPlatformUi.h"
#include "qelString.h"
#include "qelStringConverter.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelAssertManager::Mode, QEL_ASSERT_MANAGER_MODE_ROWS)

qelAssertManager& qelAssertManager::getInstance()
{
    static qelAssertManager instance;
    return instance;
}

qelAssertManager::qelAssertManager() : mMode(Mode::Default)
{
}

qelAssertManager::qelAssertManager(const qelAssertManager& other) : mMode(other.mMode)
{
}

qelAssertManager& qelAssertManager::operator=(const qelAssertManager& other)
{
    mMode = other.mMode;
    return *this;
}

qelAssertManager::~qelAssertManager()
{
}

void qelAssertManager::setMode(Mode mode)
{
    mMode = mode;
}

const qelAssertManager::Mode& qelAssertManager::getMode() const
{
    return mMode;
}

void qelAssertManager::processError(const char* file, int line, const char* expression)
{
    qelString text =
        qelStringConverter::format("qelAssertion failed: (%s), file %s, line %d\n", expression, file, line);
    switch (mMode.getValue())
    {
    case Mode::Message:
        text += "\n";
        text += "Do you want to continue execution ?";
        // Only an answer other than Yes ends the process; returning lets execution go on past the
        // failed check.
        if (!showMessage(text.c_str()))
        {
            // ExitProcess(-1): Linux keeps the low byte, 255.
            platform::process::exitProcess(0xFFFFFFFFu);
        }
        return;
    case Mode::Exception:
        throw qelException(text.c_str());
    // Default, and any stored value that is no row, returns without a word.
    default:
        return;
    }
}

bool qelAssertManager::showMessage(const char* text)
{
    return platform::ui::messageBox(text, "qelAssert error", platform::ui::MB_YESNO | platform::ui::MB_ICONERROR) ==
           platform::ui::IDYES;
}
} // namespace QELLIB
