/*
 * qelException is checked as a copyable value class outside the std::exception hierarchy. Its
 * constructors store an error number, a description, a source file and a line; copies keep text of
 * their own; and derived kinds may change the number and the description through protected
 * setters. Each test reads the four fields back through expectFields.
 */
#include "qelException.h"
#include "qelTestVirtualSlot.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <type_traits>

using namespace QELLIB;

// A handler for std::exception never catches it, it can be destroyed through its class, and it can
// be copied and assigned.
static_assert(!std::is_base_of<std::exception, qelException>::value, "a plain class of its own");
static_assert(std::has_virtual_destructor<qelException>::value, "destroyed through its class");
static_assert(std::is_copy_constructible<qelException>::value && std::is_copy_assignable<qelException>::value,
              "thrown and kept by value");

namespace
{
struct Expected
{
    uint32 number;
    const char* description;
    const char* source;
    uint32 line;
};

void expectFields(const qelException& e, const Expected& x)
{
    EXPECT_EQ(x.number, e.getErrorNumber());
    EXPECT_STREQ(x.description, e.getDescription());
    EXPECT_STREQ(x.source, e.getSourceFile());
    EXPECT_EQ(x.line, e.getLineNumber());
}

// Reaches the protected setters, as the library's own exception kinds would.
class Renumbered : public qelException
{
public:
    // The base constructor stores 1 and first, then the setters replace them, so number 0xFFFFFFFF
    // and description second are expected while file and line stay as given.
    Renumbered() : qelException(1, "first", "file.cpp", 7)
    {
        setErrorNumber(0xFFFFFFFFu);
        setDescription("second");
    }

    static std::ptrdiff_t setErrorNumberSlot() { return qeltest::slotOf(&Renumbered::setErrorNumber); }
    static std::ptrdiff_t setDescriptionSlot() { return qeltest::slotOf(&Renumbered::setDescription); }
};
} // namespace

TEST(qelException, EachConstructorStoresWhatItIsGiven)
{
    struct Case
    {
        qelException built;
        Expected expected;
    };
    // A constructor given no number stores 0, and one given no file or line stores an empty text
    // and 0.
    const Case cases[] = {
        {qelException("plain"), {0, "plain", "", 0}},
        {qelException("placed", ".\\qelFileRenamer", 101), {0, "placed", ".\\qelFileRenamer", 101}},
        {qelException(42u, "numbered"), {42, "numbered", "", 0}},
        {qelException(0xFFFFFFFFu, "full", "src.cpp", 0xFFFFFFFFu), {0xFFFFFFFFu, "full", "src.cpp", 0xFFFFFFFFu}},
        // Null texts read as empty ones; the getters never hand out null.
        {qelException(nullptr), {0, "", "", 0}},
        {qelException(nullptr, nullptr, 3), {0, "", "", 3}},
        {qelException(9u, nullptr, nullptr, 4), {9, "", "", 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected.description);
        expectFields(c.built, c.expected);
    }
}

TEST(qelException, CopiesOutliveTheirSource)
{
    auto source = std::make_unique<qelException>(7u, "broken", "a.cpp", 12);
    qelException copied(*source);
    qelException assigned("other", "b.cpp", 1);
    assigned = *source;
    const char* sourceText = source->getDescription();
    // The source is destroyed before the checks, so both copies must hold their own text; the
    // pointer comparison confirms that copied shares no buffer with the source.
    source.reset();

    expectFields(copied, {7, "broken", "a.cpp", 12});
    expectFields(assigned, {7, "broken", "a.cpp", 12});
    EXPECT_NE(sourceText, copied.getDescription()); // a text of its own, not the source's
}

TEST(qelException, SelfAssignmentKeepsEverything)
{
    qelException e(3u, "kept", "c.cpp", 30);
    qelException& alias = e;
    e = alias;
    expectFields(e, {3, "kept", "c.cpp", 30});
}

TEST(qelException, ThrownByValueAndCaughtByItsType)
{
    // The std::exception handler comes first and must not match, since qelException does not
    // derive from it.
    try
    {
        throw qelException(5u, "thrown", "d.cpp", 50);
    }
    catch (const std::exception&)
    {
        FAIL() << "caught as a standard exception";
    }
    catch (const qelException& e)
    {
        expectFields(e, {5, "thrown", "d.cpp", 50});
        return;
    }
    FAIL() << "not caught";
}

TEST(qelException, DerivedKindsUseTheProtectedSetters)
{
    Renumbered e;
    expectFields(e, {0xFFFFFFFFu, "second", "file.cpp", 7});
    // A copy into the base class keeps the values that the setters wrote.
    qelException sliced = e;
    expectFields(sliced, {0xFFFFFFFFu, "second", "file.cpp", 7});
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
TEST(qelException, VirtualOrder)
{
    // Under the layout GCC and Clang use on x86-64, the four getters sit in slots 2 to 5 and the
    // two setters in slots 6 and 7; for example i 0 expects getErrorNumber in slot 2.
    typedef qelException E;
    // Slots 0 and 1 are the two destructor entries.
    const std::ptrdiff_t slots[] = {
        qeltest::slotOf(&E::getErrorNumber), qeltest::slotOf(&E::getDescription), qeltest::slotOf(&E::getSourceFile),
        qeltest::slotOf(&E::getLineNumber),  Renumbered::setErrorNumberSlot(),    Renumbered::setDescriptionSlot(),
    };
    for (std::size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
    {
        EXPECT_EQ(2 + static_cast<std::ptrdiff_t>(i), slots[i]) << "operation " << i;
    }
}
#endif
