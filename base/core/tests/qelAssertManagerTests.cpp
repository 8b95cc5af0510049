/*
 * Tests the assert manager singleton in its three modes. Default does nothing. Exception throws a
 * qelException that carries only the formatted report. Message shows a yes/no box and ends the
 * process with 255 unless the answer is yes. A fixture swaps the platform message-box responder
 * for a recorder and restores the previous responder and mode after each test. Death tests and a
 * child process cover the exit paths and the state of a fresh process, and the qelAssert macro is
 * checked for evaluating its condition once and acting as a single statement.
 */
#include "qelAssertManager.h"
#include "qelException.h"
#include "qelPlatformUi.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>

using namespace QELLIB;
namespace ui = QELLIB::platform::ui;

static_assert(std::has_virtual_destructor<qelAssertManager>::value, "destroyed through its class");
static_assert(!std::is_default_constructible<qelAssertManager>::value, "only getInstance makes one");
static_assert(std::is_copy_constructible<qelAssertManager>::value, "copies take the mode");

namespace
{
// This is the report processError builds from failItemCheck's file, line and condition. Exception
// mode throws it as is; Message mode appends kQuestion before showing it.
const char* const kReportText =
    "qelAssertion failed: (itemElement != NULL), file .\\qelConfigurationItemUtils, line 150\n";
const char* const kQuestion = "\nDo you want to continue execution ?";

// Every test starts in Default mode with a responder that records the box and answers mAnswer;
// the process's responder and mode come back afterwards.
class qelAssertManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPreviousMode = qelAssertManager::getInstance().getMode();
        qelAssertManager::getInstance().setMode(qelAssertManager::Mode::Default);
        // The recorder captures this and answers with mAnswer, so a test can change the answer
        // before it fails a check.
        mPreviousResponder = ui::setMessageBoxResponder([this](const char* text, const char* caption, uint32 style) {
            ++mBoxes;
            mText = text;
            mCaption = caption;
            mStyle = style;
            return mAnswer;
        });
    }

    void TearDown() override
    {
        // The responder is restored first because the recorder refers to this fixture, which is
        // about to be destroyed.
        ui::setMessageBoxResponder(mPreviousResponder);
        qelAssertManager::getInstance().setMode(mPreviousMode);
    }

    static void setMode(qelAssertManager::Mode::Enum mode) { qelAssertManager::getInstance().setMode(mode); }

    static void failItemCheck()
    {
        qelAssertManager::getInstance().processError(".\\qelConfigurationItemUtils", 150, "itemElement != NULL");
    }

    int mBoxes = 0;
    std::string mText;
    std::string mCaption;
    uint32 mStyle = 0;
    // A box answered yes lets processError return normally.
    int mAnswer = ui::IDYES;

private:
    qelAssertManager::Mode mPreviousMode;
    ui::MessageBoxResponder mPreviousResponder;
};

std::string thrownDescription(void (*failing)())
{
    try
    {
        failing();
    }
    catch (const qelException& e)
    {
        EXPECT_EQ(0u, e.getErrorNumber());
        EXPECT_STREQ("", e.getSourceFile());
        EXPECT_EQ(0u, e.getLineNumber());
        return e.getDescription();
    }
    ADD_FAILURE() << "nothing thrown";
    return "";
}
} // namespace

TEST(qelAssertManagerMode, Rows)
{
    qelAssertManager::Mode mode;
    EXPECT_EQ(3, mode.getNumValues());
    EXPECT_STREQ("Default", mode.toString());
    // Assigning a text parses it by name; "EXCEPTION", the name wholly in capitals, also matches.
    mode = "Message";
    EXPECT_EQ(1, mode.getValue());
    mode = "EXCEPTION";
    EXPECT_TRUE(mode == qelAssertManager::Mode::Exception);
    EXPECT_EQ(2, qelAssertManager::Mode::Exception);
}

// Child: the mode of a process that has not touched the manager yet.
QEL_TEST_CHILD_ROLE(assertManagerFreshMode)
{
    (void)args;
    // This runs in a process that has not touched the manager, so the mode read is the one before
    // any setMode. The reply also tells whether two getInstance calls return one object.
    qelAssertManager& first = qelAssertManager::getInstance();
    qeltest::sendToParent(std::string(first.getMode().toString()) +
                          (&first == &qelAssertManager::getInstance() ? " same" : " other"));
    return 0;
}

TEST(qelAssertManagerInstance, OneObjectInDefaultModeUntilChanged)
{
    // Both the reply and the exit are limited to 60 seconds, and ASSERT stops the test if the
    // child sends no line.
    qeltest::ChildProcess child("assertManagerFreshMode");
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    EXPECT_EQ("Default same", line);
    ASSERT_TRUE(child.wait(60000));
}

TEST_F(qelAssertManagerTest, ModeStaysUntilChanged)
{
    setMode(qelAssertManager::Mode::Exception);
    EXPECT_TRUE(qelAssertManager::getInstance().getMode() == qelAssertManager::Mode::Exception);
    EXPECT_EQ(&qelAssertManager::getInstance(), &qelAssertManager::getInstance());
}

TEST_F(qelAssertManagerTest, DefaultAndUnknownModesDoNothing)
{
    failItemCheck();
    // 7 is no row of Mode, and the test requires processError to act on it as it does in Default.
    qelAssertManager::getInstance().setMode(qelAssertManager::Mode(7));
    failItemCheck();
    EXPECT_EQ(0, mBoxes);
}

TEST_F(qelAssertManagerTest, ExceptionModeThrowsTheTextAlone)
{
    setMode(qelAssertManager::Mode::Exception);
    EXPECT_EQ(kReportText, thrownDescription(failItemCheck));
    EXPECT_EQ(0, mBoxes);
}

TEST_F(qelAssertManagerTest, NullTextsAndTooLongTextsDoNotCrash)
{
    setMode(qelAssertManager::Mode::Exception);
    // A null file and a null condition print as "(null)", and the line keeps its sign.
    EXPECT_EQ("qelAssertion failed: ((null)), file (null), line -1\n",
              thrownDescription([] { qelAssertManager::getInstance().processError(nullptr, -1, nullptr); }));
    // Beyond the formatter's limit the text is empty.
    static std::string huge;
    huge.assign(20000, 'x');
    EXPECT_EQ("", thrownDescription([] { qelAssertManager::getInstance().processError("f", 1, huge.c_str()); }));
}

TEST_F(qelAssertManagerTest, MessageModeAsksAndYesGoesOn)
{
    setMode(qelAssertManager::Mode::Message);
    failItemCheck();
    EXPECT_EQ(1, mBoxes);
    EXPECT_EQ(std::string(kReportText) + kQuestion, mText);
    EXPECT_EQ("qelAssert error", mCaption);
    EXPECT_EQ(0x14u, mStyle);
}

TEST_F(qelAssertManagerTest, MessageModeNoEndsTheProcessWith255)
{
    setMode(qelAssertManager::Mode::Message);
    // The child reports on stderr whether the box held the expected text, then must not return.
    EXPECT_EXIT(
        {
            ui::setMessageBoxResponder([](const char* text, const char* caption, uint32 style) {
                bool expected = std::string(text) == std::string(kReportText) + kQuestion &&
                                std::string(caption) == "qelAssert error" && style == 0x14;
                // The statement runs in a child process, so the parent learns what the box showed
                // only through stderr. The pattern demands exactly this one line, so a "returned"
                // line would fail the test.
                std::fputs(expected ? "box as expected\n" : "box differs\n", stderr);
                return ui::IDNO;
            });
            failItemCheck();
            std::fputs("returned\n", stderr);
        },
        ::testing::ExitedWithCode(255), "^box as expected\n$");
}

TEST_F(qelAssertManagerTest, AFailedBoxEndsTheProcessToo)
{
    setMode(qelAssertManager::Mode::Message);
    // 0 is neither yes nor no; processError must still end the process with 255.
    mAnswer = 0;
    EXPECT_EXIT(failItemCheck(), ::testing::ExitedWithCode(255), "");
}

TEST_F(qelAssertManagerTest, ACopyHasItsOwnMode)
{
    setMode(qelAssertManager::Mode::Exception);
    // The copy takes the mode, and from then on the copy and the instance change independently.
    // Copy assignment later takes the instance's Exception mode again, so the copy throws.
    qelAssertManager copy(qelAssertManager::getInstance());
    EXPECT_TRUE(copy.getMode() == qelAssertManager::Mode::Exception);
    copy.setMode(qelAssertManager::Mode::Default);
    EXPECT_TRUE(qelAssertManager::getInstance().getMode() == qelAssertManager::Mode::Exception);
    copy.processError("f", 1, "x"); // Default: nothing
    copy = qelAssertManager::getInstance();
    EXPECT_THROW(copy.processError("f", 1, "x"), qelException);
}

TEST_F(qelAssertManagerTest, TheCheckReportsItsOwnSourceLineAndText)
{
    setMode(qelAssertManager::Mode::Exception);
    // Made static so the captureless lambda can reach it, and reset here so that a repeated run
    // starts from 0.
    static int evaluations;
    evaluations = 0;
    EXPECT_EQ("qelAssertion failed: (++evaluations == 5), file .\\qelFileRenamer, line 101\n",
              thrownDescription([] { qelAssert(++evaluations == 5, ".\\qelFileRenamer", 101); }));
    // The condition was evaluated exactly once, and the report shows its source text rather than
    // its value.
    EXPECT_EQ(1, evaluations);

    qelAssert(++evaluations == 2, "unused", 1); // holds: nothing happens
    EXPECT_EQ(2, evaluations);
}

TEST_F(qelAssertManagerTest, TheCheckIsOneStatement)
{
    setMode(qelAssertManager::Mode::Message);
    bool elseTaken = false;
    // Without braces the else must belong to the if, not to a statement inside the check.
    if (mBoxes > 0)
        qelAssert(false, "never", 1);
    else
        elseTaken = true;
    // The if's condition was false, so the else ran and the check inside the if never executed.
    EXPECT_TRUE(elseTaken);
    EXPECT_EQ(0, mBoxes);

    // The condition is true and the check fails. The box is answered yes, so execution goes on,
    // and the else must not run.
    if (mBoxes == 0)
        qelAssert(mBoxes != 0, "src", 2);
    else
        elseTaken = false;
    EXPECT_TRUE(elseTaken);
    EXPECT_EQ(1, mBoxes);
    // The box text is built from the stringified condition and the file and line passed to
    // qelAssert.
    EXPECT_EQ(std::string("qelAssertion failed: (mBoxes != 0), file src, line 2\n") + kQuestion, mText);
}
