#pragma once
// What a failed check does, for the whole process: nothing (Default), a message box that asks
// whether to go on (Message; No ends the process at once with exit code 255, the low byte of
// Windows' -1, without running atexit handlers or static destructors), or a thrown qelException
// (Exception).
//
// The check itself is the macro qelAssert(condition, source, line): when condition is false it
// reports the source name and line it is given, never __FILE__ or __LINE__, so that callers keep
// the names and lines they are known by:
//
//     qelAssert(itemElement != NULL, ".\\qelConfigurationItemUtils", 150);
//
// The mode is read and written without a lock: set it once at start.

#include "qelBaseEnum.h"
#include "qelTypes.h"

#define QEL_ASSERT_MANAGER_MODE_ROWS(ROW) \
    ROW(Default, 0) \
    ROW(Message, 1) \
    ROW(Exception, 2)

namespace QELLIB
{
class QEL_API qelAssertManager
{
public:
    QEL_ENUM_CLASS(QEL_API, Mode, QEL_ASSERT_MANAGER_MODE_ROWS);

    // The process-wide manager, made on the first call with mode Default.
    static qelAssertManager& getInstance();

    // A copy takes the mode only and is an object of its own, not the process-wide one.
    qelAssertManager(const qelAssertManager& other);
    qelAssertManager& operator=(const qelAssertManager& other);
    virtual ~qelAssertManager();

    void setMode(Mode mode);
    const Mode& getMode() const;

    // Reports a failed check: "qelAssertion failed: (expression), file file, line line\n", then
    // acts by mode. Exception mode throws a qelException holding only that text (number 0, no
    // source file, line 0). Text longer than the formatter's limit comes out empty.
    void processError(const char* file, int line, const char* expression);

private:
    qelAssertManager();

    // The Yes/No error box; true for Yes.
    bool showMessage(const char* text);

    Mode mMode;
};
} // namespace QELLIB

// Evaluates condition once; a statement that fits anywhere one statement does (if/else without
// braces included).
#define qelAssert(condition, source, line) \
    do \
    { \
        if (!(condition)) \
        { \
            ::QELLIB::qelAssertManager::getInstance().processError((source), (line), #condition); \
        } \
    } while (0)
