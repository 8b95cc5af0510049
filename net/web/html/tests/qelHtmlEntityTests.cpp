/*
 * Tests the fixed table of 96 Latin-1 entities against Python's html.entities, which runs as a
 * child process, and tests the entity class itself. TABLE maps each code from 160 to 255 to its
 * static object and expected name. The first test walks TABLE, Python's rows and the library list
 * in step, so all three must stay in code order. The other tests check edge rows, that getEntities
 * gives one shared list however the library is copied, how the forms are built from name and code,
 * comparison, and deep copying.
 */
#include "qelHtmlEntity.h"
#include "qelHtmlEntityLibrary.h"
#include "qelListHtmlEntity.h"

#include "qelTestSpawn.h"

#include "qelHtmlTestChecks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using QELLIB::qelString;
using QELLIB::uint32;
using QELLIB::net::qelHtmlEntity;
using QELLIB::net::qelHtmlEntityLibrary;
using QELLIB::net::qelListHtmlEntity;
using entities = QELLIB::net::qelHtmlEntityLibrary::entities;

namespace
{
using qelhtmltest::str;

// Writes two lowercase hex digits per byte, the format Python's bytes.hex() prints, so a symbol
// can be compared with the reference's byte field; a one-byte text 0xE9 gives "e9".
std::string hexOf(const qelString& text)
{
    std::string hex;
    // Room for two digits and the NUL that snprintf always writes.
    char digits[3];
    for (uint32 i = 0; i < text.size(); ++i)
    {
        // Going through unsigned char stops bytes above 127 from sign-extending: 0xE9 would
        // otherwise become ffffffe9, which the three-byte buffer would cut to "ff".
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(static_cast<unsigned char>(text[i])));
        hex += digits;
    }
    return hex;
}

// Pairs a static object with the name written by hand, so an object whose name is wrong stands out
// against Python's name.
struct Row
{
    const qelHtmlEntity* object;
    const char* name;
};

// The table in code order, 160 to 255: row n has the code 160 + n.
const Row TABLE[] = {
    {&entities::nbsp, "nbsp"},     {&entities::iexcl, "iexcl"},   {&entities::cent, "cent"},
    {&entities::pound, "pound"},   {&entities::curren, "curren"}, {&entities::yen, "yen"},
    {&entities::brvbar, "brvbar"}, {&entities::sect, "sect"},     {&entities::uml, "uml"},
    {&entities::copy, "copy"},     {&entities::ordf, "ordf"},     {&entities::laquo, "laquo"},
    {&entities::not_, "not"},      {&entities::shy, "shy"},       {&entities::reg, "reg"},
    {&entities::macr, "macr"},     {&entities::deg, "deg"},       {&entities::plusmn, "plusmn"},
    {&entities::sup2, "sup2"},     {&entities::sup3, "sup3"},     {&entities::acute, "acute"},
    {&entities::micro, "micro"},   {&entities::para, "para"},     {&entities::middot, "middot"},
    {&entities::cedil, "cedil"},   {&entities::sup1, "sup1"},     {&entities::ordm, "ordm"},
    {&entities::raquo, "raquo"},   {&entities::frac14, "frac14"}, {&entities::frac12, "frac12"},
    {&entities::frac34, "frac34"}, {&entities::iquest, "iquest"}, {&entities::Agrave, "Agrave"},
    {&entities::Aacute, "Aacute"}, {&entities::Acirc, "Acirc"},   {&entities::Atilde, "Atilde"},
    {&entities::Auml, "Auml"},     {&entities::Aring, "Aring"},   {&entities::AElig, "AElig"},
    {&entities::Ccedil, "Ccedil"}, {&entities::Egrave, "Egrave"}, {&entities::Eacute, "Eacute"},
    {&entities::Ecirc, "Ecirc"},   {&entities::Euml, "Euml"},     {&entities::Igrave, "Igrave"},
    {&entities::Iacute, "Iacute"}, {&entities::Icirc, "Icirc"},   {&entities::Iuml, "Iuml"},
    {&entities::ETH, "ETH"},       {&entities::Ntilde, "Ntilde"}, {&entities::Ograve, "Ograve"},
    {&entities::Oacute, "Oacute"}, {&entities::Ocirc, "Ocirc"},   {&entities::Otilde, "Otilde"},
    {&entities::Ouml, "Ouml"},     {&entities::times, "times"},   {&entities::Oslash, "Oslash"},
    {&entities::Ugrave, "Ugrave"}, {&entities::Uacute, "Uacute"}, {&entities::Ucirc, "Ucirc"},
    {&entities::Uuml, "Uuml"},     {&entities::Yacute, "Yacute"}, {&entities::THORN, "THORN"},
    {&entities::szlig, "szlig"},   {&entities::agrave, "agrave"}, {&entities::aacute, "aacute"},
    {&entities::acirc, "acirc"},   {&entities::atilde, "atilde"}, {&entities::auml, "auml"},
    {&entities::aring, "aring"},   {&entities::aelig, "aelig"},   {&entities::ccedil, "ccedil"},
    {&entities::egrave, "egrave"}, {&entities::eacute, "eacute"}, {&entities::ecirc, "ecirc"},
    {&entities::euml, "euml"},     {&entities::igrave, "igrave"}, {&entities::iacute, "iacute"},
    {&entities::icirc, "icirc"},   {&entities::iuml, "iuml"},     {&entities::eth, "eth"},
    {&entities::ntilde, "ntilde"}, {&entities::ograve, "ograve"}, {&entities::oacute, "oacute"},
    {&entities::ocirc, "ocirc"},   {&entities::otilde, "otilde"}, {&entities::ouml, "ouml"},
    {&entities::divide, "divide"}, {&entities::oslash, "oslash"}, {&entities::ugrave, "ugrave"},
    {&entities::uacute, "uacute"}, {&entities::ucirc, "ucirc"},   {&entities::uuml, "uuml"},
    {&entities::yacute, "yacute"}, {&entities::thorn, "thorn"},   {&entities::yuml, "yuml"},
};

// What Python's html.entities says of each code 160 to 255: the code, its name, the name's code,
// the character's Latin-1 byte in hex and the three written forms, one line each.
struct PythonEntity
{
    // -1 is not a code in the range 160 to 255, so a field left unread cannot pass for a real one.
    int code = -1;
    std::string name;
    int nameCode = -1;
    std::string byte;
    std::string entity;
    std::string decimal;
    std::string hex;
};

// Runs python3 and parses what it prints: one line per code, split on whitespace into seven
// fields.
std::vector<PythonEntity> pythonEntities()
{
    // For code 233 the script prints "233 eacute 233 e9 &eacute; &#233; &#xE9;"; the hex form uses
    // two uppercase digits, as the library's does.
    const char* script = "import html.entities as h\n"
                         "for c in range(160, 256):\n"
                         "    n = h.codepoint2name[c]\n"
                         "    print(c, n, h.name2codepoint[n], h.entitydefs[n].encode('latin-1').hex(),\n"
                         "          '&%s;' % n, '&#%d;' % c, '&#x%02X;' % c)\n";
    // timeout ends the child after 60 seconds, so a hung interpreter cannot stall the test run.
    qeltest::SpawnedProgram python({"timeout", "60", "python3", "-c", script});
    std::string output;
    python.readToEnd(output);
    // This is EXPECT, not ASSERT: the failure is recorded and fewer rows come back, and the test's
    // size check then stops on that.
    EXPECT_TRUE(python.exitedCleanly()) << "python3 and its html.entities are needed";
    std::vector<PythonEntity> rows;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
    {
        PythonEntity row;
        std::istringstream fields(line);
        // A whitespace split is enough because no name or form holds a space.
        fields >> row.code >> row.name >> row.nameCode >> row.byte >> row.entity >> row.decimal >> row.hex;
        rows.push_back(row);
    }
    return rows;
}
} // namespace

TEST(qelHtmlEntityLibraryTest, TableMatchesPythonsHtmlEntities)
{
    const std::vector<PythonEntity> python = pythonEntities();
    // The three sizes are asserted first because the loop indexes all three by n up to 95.
    ASSERT_EQ(96u, python.size());
    ASSERT_EQ(96u, sizeof TABLE / sizeof TABLE[0]);
    const qelListHtmlEntity& list = qelHtmlEntityLibrary::getEntities();
    ASSERT_EQ(96u, list.size());
    for (uint32 n = 0; n < 96; ++n)
    {
        const Row& row = TABLE[n];
        const PythonEntity& reference = python[n];
        const qelHtmlEntity& entity = *row.object;
        SCOPED_TRACE(row.name);
        // Row n must carry code 160 + n; for example n = 73 is eacute, code 233.
        EXPECT_EQ(static_cast<int>(160 + n), reference.code);
        // Python's two maps must agree, so the name read back belongs to that code.
        EXPECT_EQ(reference.code, reference.nameCode);
        EXPECT_EQ(reference.name, row.name);

        EXPECT_EQ(reference.name, str(entity.getName()));
        // getCode returns the code as an int comparable with Python's, not as a character.
        EXPECT_EQ(reference.code, entity.getCode());
        EXPECT_EQ(reference.entity, str(entity.getEntity()));
        EXPECT_EQ(reference.decimal, str(entity.getDecimalEntity()));
        EXPECT_EQ(reference.hex, str(entity.getHexEntity()));
        // nbsp stands for a plain space, not the byte 160; every other one for its Latin-1 byte.
        EXPECT_EQ(n == 0 ? "20" : reference.byte, hexOf(entity.getSymbol()));

        // The list holds the objects' copies in table order.
        const qelHtmlEntity& held = list.get(n);
        EXPECT_NE(&entity, &held);
        EXPECT_TRUE(held == entity);
        // == compares only name and code, so the symbol and hex form are checked on their own to
        // catch a copy that lost them.
        EXPECT_EQ(str(entity.getSymbol()), str(held.getSymbol()));
        EXPECT_EQ(str(entity.getHexEntity()), str(held.getHexEntity()));
    }
}

// Covers the first and last codes and two codes between them, and checks that each symbol is
// exactly one byte.
TEST(qelHtmlEntityLibraryTest, EdgeRowsHaveTheirForms)
{
    struct Case
    {
        const qelHtmlEntity* entity;
        const char* name;
        int code;
        std::string symbol;
        const char* forms[3];
    };
    const Case cases[] = {
        {&entities::nbsp, "nbsp", 160, " ", {"&nbsp;", "&#160;", "&#xA0;"}},
        {&entities::iexcl, "iexcl", 161, "\xA1", {"&iexcl;", "&#161;", "&#xA1;"}},
        // The one object whose name is not its identifier: "not" is a C++ keyword.
        {&entities::not_, "not", 172, "\xAC", {"&not;", "&#172;", "&#xAC;"}},
        {&entities::eacute, "eacute", 233, "\xE9", {"&eacute;", "&#233;", "&#xE9;"}},
        {&entities::yuml, "yuml", 255, "\xFF", {"&yuml;", "&#255;", "&#xFF;"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, str(c.entity->getName()));
        EXPECT_EQ(c.code, c.entity->getCode());
        EXPECT_EQ(c.symbol, str(c.entity->getSymbol()));
        // A size of 1 rules out a symbol stored as a multi-byte sequence; for nbsp it is the lone
        // space.
        EXPECT_EQ(1u, c.entity->getSymbol().size());
        EXPECT_EQ(c.forms[0], str(c.entity->getEntity()));
        EXPECT_EQ(c.forms[1], str(c.entity->getDecimalEntity()));
        EXPECT_EQ(c.forms[2], str(c.entity->getHexEntity()));
    }
}

// Beyond the shared helper check, constructing, copying and assigning the library and its entities
// holder must not change which list getEntities returns.
TEST(qelHtmlEntityLibraryTest, EveryCallHandsOutTheSameList)
{
    qelhtmltest::expectOneList(&qelHtmlEntityLibrary::getEntities);
    const qelListHtmlEntity* first = &qelHtmlEntityLibrary::getEntities();
    EXPECT_EQ(96u, first->size());

    // The library object itself holds nothing.
    qelHtmlEntityLibrary library;
    qelHtmlEntityLibrary copy(library);
    copy = library;
    entities holder;
    holder = entities();
    // getEntities is static, so calling it through the copy still gives the first call's address.
    EXPECT_EQ(first, &copy.getEntities());
}

// The forms come from the name and code alone: the decimal form is the code in base 10 and the hex
// form two uppercase digits, so code 10 gives &#x0A; and an empty or null name gives &;.
TEST(qelHtmlEntityTest, BuildsItsFormsFromNameAndCode)
{
    struct Case
    {
        const char* name;
        unsigned char code;
        const char* symbol;
        const char* forms[3];
    };
    const Case cases[] = {
        {"eacute", 233, "e", {"&eacute;", "&#233;", "&#xE9;"}}, {"x", 0, "", {"&x;", "&#0;", "&#x00;"}},
        {"amp", 38, "&", {"&amp;", "&#38;", "&#x26;"}},         {"", 10, "\n", {"&;", "&#10;", "&#x0A;"}},
        {nullptr, 255, nullptr, {"&;", "&#255;", "&#xFF;"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.forms[1]);
        // The symbol is taken as given, not derived from the code: here eacute gets "e", not byte
        // 233, and a null symbol becomes empty.
        const qelHtmlEntity entity(c.name, c.code, c.symbol);
        EXPECT_EQ(c.name == nullptr ? "" : c.name, str(entity.getName()));
        EXPECT_EQ(c.code, entity.getCode());
        EXPECT_EQ(c.symbol == nullptr ? "" : c.symbol, str(entity.getSymbol()));
        EXPECT_EQ(c.forms[0], str(entity.getEntity()));
        EXPECT_EQ(c.forms[1], str(entity.getDecimalEntity()));
        EXPECT_EQ(c.forms[2], str(entity.getHexEntity()));
    }
}

TEST(qelHtmlEntityTest, ComparesNameAndCodeAndOrdersByCode)
{
    struct Case
    {
        qelHtmlEntity left;
        qelHtmlEntity right;
        bool equal;
        bool less;
        bool greater;
    };
    // The third row shows == and < parting ways: the names differ and the code is the same, so the
    // pair is unequal, yet neither orders first.
    const Case cases[] = {
        // The symbol takes no part.
        {{"a", 200, "x"}, {"a", 200, "y"}, true, false, false},
        {{"a", 200, "x"}, {"a", 201, "x"}, false, true, false},
        {{"a", 200, "x"}, {"b", 200, "x"}, false, false, false},
        // Order by code only, whatever the names say.
        {{"z", 161, "x"}, {"a", 162, "x"}, false, true, false},
        {{"a", 255, "x"}, {"z", 160, "x"}, false, false, true},
        {{"", 0, ""}, {"", 0, "q"}, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(str(c.left.getDecimalEntity()) + " " + str(c.right.getDecimalEntity()));
        qelhtmltest::expectOrder(c.left, c.right, c.equal, c.less, c.greater);
    }
}

// A later assignment to the source must not reach the copy or the assigned object, as it would if
// they shared storage.
TEST(qelHtmlEntityTest, CopiesAreDeep)
{
    qelHtmlEntity source("eacute", 233, "e");
    const qelHtmlEntity copy(source);
    qelHtmlEntity assigned("x", 1, "y");
    assigned = source;
    // Rewriting the source after both copies exist is what would expose shared strings.
    source = qelHtmlEntity("yuml", 255, "y");
    const qelHtmlEntity* held[] = {&copy, &assigned};
    for (const qelHtmlEntity* entity : held)
    {
        EXPECT_EQ("eacute", str(entity->getName()));
        EXPECT_EQ(233, entity->getCode());
        EXPECT_EQ("e", str(entity->getSymbol()));
        EXPECT_EQ("&eacute;", str(entity->getEntity()));
        EXPECT_EQ("&#233;", str(entity->getDecimalEntity()));
        EXPECT_EQ("&#xE9;", str(entity->getHexEntity()));
    }
    // The source itself did take the new value: code 255 gives &#xFF;.
    EXPECT_EQ("&#xFF;", str(source.getHexEntity()));
    // Assigning an object to itself through a reference must leave every form intact.
    const qelHtmlEntity& self = assigned;
    assigned = self;
    EXPECT_EQ("&eacute;", str(assigned.getEntity()));
}
