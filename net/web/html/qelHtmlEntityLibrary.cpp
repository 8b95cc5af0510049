/*
 * Defines the 96 static entity objects and the single list that gathers them. Each object is built
 * at load time from its name, its code and a one-byte text read from a constant table of the codes
 * 160 to 255, so the texts exist before any entity's constructor runs. Each code from 160 to 255
 * appears exactly once, and no name repeats. getEntities adds the objects to a function-local list
 * on its first call and hands back that same list afterwards. The entities class and the library
 * class keep no instance data, so their constructors, destructors and assignments do nothing.
 */
#include "qelHtmlEntityLibrary.h"

namespace QELLIB
{
namespace net
{
namespace
{
// The one-byte texts of the codes 160 to 255, built from the codes rather than written as
// literals, which a UTF-8 source would turn into two bytes each.
struct SymbolTable
{
    // Row i is the text of code 160 + i: the byte itself, then a NUL that ends it, so each row
    // reads as a one-character C string; row 73, for instance, holds 233 followed by 0.
    char texts[96][2];

    // texts() zeroes every element before the loop writes it, so each member has a value, as a
    // constructor used in a constant expression needs.
    constexpr SymbolTable() : texts()
    {
        // 96 rows cover 160 to 255 inclusive, 255 - 160 + 1.
        for (int i = 0; i < 96; ++i)
        {
            // 160 + i never exceeds 255, so the code fits the char's eight bits and the stored
            // byte equals the code even where char is signed.
            texts[i][0] = static_cast<char>(160 + i);
            // Without this NUL the entity constructor, which takes a plain const char*, would have
            // no end to the one-byte text.
            texts[i][1] = '\0';
        }
    }
};

// Constant-initialised, so it is ready before any object below is built.
constexpr SymbolTable symbols;

// The code must lie in 160 to 255; it maps 160 to row 0 and 255 to row 95, e.g. 233 to row 73.
constexpr const char* symbolOf(int code)
{
    // The pointer is into the constant table, which lives as long as the program, so every entity
    // built from it gets a text that outlives the object.
    return symbols.texts[code - 160];
}
} // namespace

// With a space as symbol, the parser's EntityCoder, which indexes its table by each symbol's first
// byte, turns every space byte into "&nbsp;", and byte 160 keeps no form there, so it stays as it
// is when encoding.
const qelHtmlEntity qelHtmlEntityLibrary::entities::nbsp("nbsp", 160, " ");
// From here on, each entry passes the same number as its code and to symbolOf, so its symbol is
// the byte of its code; 161 gives forms "&iexcl;", "&#161;" and "&#xA1;".
const qelHtmlEntity qelHtmlEntityLibrary::entities::iexcl("iexcl", 161, symbolOf(161));
const qelHtmlEntity qelHtmlEntityLibrary::entities::cent("cent", 162, symbolOf(162));
const qelHtmlEntity qelHtmlEntityLibrary::entities::pound("pound", 163, symbolOf(163));
const qelHtmlEntity qelHtmlEntityLibrary::entities::curren("curren", 164, symbolOf(164));
const qelHtmlEntity qelHtmlEntityLibrary::entities::yen("yen", 165, symbolOf(165));
const qelHtmlEntity qelHtmlEntityLibrary::entities::brvbar("brvbar", 166, symbolOf(166));
const qelHtmlEntity qelHtmlEntityLibrary::entities::sect("sect", 167, symbolOf(167));
const qelHtmlEntity qelHtmlEntityLibrary::entities::uml("uml", 168, symbolOf(168));
const qelHtmlEntity qelHtmlEntityLibrary::entities::copy("copy", 169, symbolOf(169));
const qelHtmlEntity qelHtmlEntityLibrary::entities::ordf("ordf", 170, symbolOf(170));
const qelHtmlEntity qelHtmlEntityLibrary::entities::laquo("laquo", 171, symbolOf(171));
const qelHtmlEntity qelHtmlEntityLibrary::entities::not_("not", 172, symbolOf(172));
const qelHtmlEntity qelHtmlEntityLibrary::entities::shy("shy", 173, symbolOf(173));
const qelHtmlEntity qelHtmlEntityLibrary::entities::reg("reg", 174, symbolOf(174));
const qelHtmlEntity qelHtmlEntityLibrary::entities::macr("macr", 175, symbolOf(175));
const qelHtmlEntity qelHtmlEntityLibrary::entities::deg("deg", 176, symbolOf(176));
const qelHtmlEntity qelHtmlEntityLibrary::entities::plusmn("plusmn", 177, symbolOf(177));
const qelHtmlEntity qelHtmlEntityLibrary::entities::sup2("sup2", 178, symbolOf(178));
const qelHtmlEntity qelHtmlEntityLibrary::entities::sup3("sup3", 179, symbolOf(179));
const qelHtmlEntity qelHtmlEntityLibrary::entities::acute("acute", 180, symbolOf(180));
const qelHtmlEntity qelHtmlEntityLibrary::entities::micro("micro", 181, symbolOf(181));
const qelHtmlEntity qelHtmlEntityLibrary::entities::para("para", 182, symbolOf(182));
// The six-letter names, such as frac14, plusmn or divide, give the longest named forms, eight
// bytes with '&' and ';', the size the parser's coder reserves per byte.
const qelHtmlEntity qelHtmlEntityLibrary::entities::middot("middot", 183, symbolOf(183));
const qelHtmlEntity qelHtmlEntityLibrary::entities::cedil("cedil", 184, symbolOf(184));
const qelHtmlEntity qelHtmlEntityLibrary::entities::sup1("sup1", 185, symbolOf(185));
const qelHtmlEntity qelHtmlEntityLibrary::entities::ordm("ordm", 186, symbolOf(186));
const qelHtmlEntity qelHtmlEntityLibrary::entities::raquo("raquo", 187, symbolOf(187));
const qelHtmlEntity qelHtmlEntityLibrary::entities::frac14("frac14", 188, symbolOf(188));
const qelHtmlEntity qelHtmlEntityLibrary::entities::frac12("frac12", 189, symbolOf(189));
const qelHtmlEntity qelHtmlEntityLibrary::entities::frac34("frac34", 190, symbolOf(190));
const qelHtmlEntity qelHtmlEntityLibrary::entities::iquest("iquest", 191, symbolOf(191));
// Names are case-sensitive text: Agrave (192) and agrave (224) are distinct, and the parser's name
// lookup packs the raw bytes, so it tells them apart as well.
const qelHtmlEntity qelHtmlEntityLibrary::entities::Agrave("Agrave", 192, symbolOf(192));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Aacute("Aacute", 193, symbolOf(193));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Acirc("Acirc", 194, symbolOf(194));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Atilde("Atilde", 195, symbolOf(195));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Auml("Auml", 196, symbolOf(196));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Aring("Aring", 197, symbolOf(197));
const qelHtmlEntity qelHtmlEntityLibrary::entities::AElig("AElig", 198, symbolOf(198));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Ccedil("Ccedil", 199, symbolOf(199));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Egrave("Egrave", 200, symbolOf(200));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Eacute("Eacute", 201, symbolOf(201));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Ecirc("Ecirc", 202, symbolOf(202));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Euml("Euml", 203, symbolOf(203));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Igrave("Igrave", 204, symbolOf(204));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Iacute("Iacute", 205, symbolOf(205));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Icirc("Icirc", 206, symbolOf(206));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Iuml("Iuml", 207, symbolOf(207));
// ETH and eth, like THORN and thorn below, differ only in letter case and map to different codes,
// 208 and 240.
const qelHtmlEntity qelHtmlEntityLibrary::entities::ETH("ETH", 208, symbolOf(208));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Ntilde("Ntilde", 209, symbolOf(209));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Ograve("Ograve", 210, symbolOf(210));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Oacute("Oacute", 211, symbolOf(211));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Ocirc("Ocirc", 212, symbolOf(212));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Otilde("Otilde", 213, symbolOf(213));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Ouml("Ouml", 214, symbolOf(214));
const qelHtmlEntity qelHtmlEntityLibrary::entities::times("times", 215, symbolOf(215));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Oslash("Oslash", 216, symbolOf(216));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Ugrave("Ugrave", 217, symbolOf(217));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Uacute("Uacute", 218, symbolOf(218));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Ucirc("Ucirc", 219, symbolOf(219));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Uuml("Uuml", 220, symbolOf(220));
const qelHtmlEntity qelHtmlEntityLibrary::entities::Yacute("Yacute", 221, symbolOf(221));
const qelHtmlEntity qelHtmlEntityLibrary::entities::THORN("THORN", 222, symbolOf(222));
const qelHtmlEntity qelHtmlEntityLibrary::entities::szlig("szlig", 223, symbolOf(223));
const qelHtmlEntity qelHtmlEntityLibrary::entities::agrave("agrave", 224, symbolOf(224));
const qelHtmlEntity qelHtmlEntityLibrary::entities::aacute("aacute", 225, symbolOf(225));
const qelHtmlEntity qelHtmlEntityLibrary::entities::acirc("acirc", 226, symbolOf(226));
const qelHtmlEntity qelHtmlEntityLibrary::entities::atilde("atilde", 227, symbolOf(227));
const qelHtmlEntity qelHtmlEntityLibrary::entities::auml("auml", 228, symbolOf(228));
const qelHtmlEntity qelHtmlEntityLibrary::entities::aring("aring", 229, symbolOf(229));
const qelHtmlEntity qelHtmlEntityLibrary::entities::aelig("aelig", 230, symbolOf(230));
const qelHtmlEntity qelHtmlEntityLibrary::entities::ccedil("ccedil", 231, symbolOf(231));
const qelHtmlEntity qelHtmlEntityLibrary::entities::egrave("egrave", 232, symbolOf(232));
const qelHtmlEntity qelHtmlEntityLibrary::entities::eacute("eacute", 233, symbolOf(233));
const qelHtmlEntity qelHtmlEntityLibrary::entities::ecirc("ecirc", 234, symbolOf(234));
const qelHtmlEntity qelHtmlEntityLibrary::entities::euml("euml", 235, symbolOf(235));
const qelHtmlEntity qelHtmlEntityLibrary::entities::igrave("igrave", 236, symbolOf(236));
const qelHtmlEntity qelHtmlEntityLibrary::entities::iacute("iacute", 237, symbolOf(237));
const qelHtmlEntity qelHtmlEntityLibrary::entities::icirc("icirc", 238, symbolOf(238));
const qelHtmlEntity qelHtmlEntityLibrary::entities::iuml("iuml", 239, symbolOf(239));
const qelHtmlEntity qelHtmlEntityLibrary::entities::eth("eth", 240, symbolOf(240));
const qelHtmlEntity qelHtmlEntityLibrary::entities::ntilde("ntilde", 241, symbolOf(241));
const qelHtmlEntity qelHtmlEntityLibrary::entities::ograve("ograve", 242, symbolOf(242));
const qelHtmlEntity qelHtmlEntityLibrary::entities::oacute("oacute", 243, symbolOf(243));
const qelHtmlEntity qelHtmlEntityLibrary::entities::ocirc("ocirc", 244, symbolOf(244));
const qelHtmlEntity qelHtmlEntityLibrary::entities::otilde("otilde", 245, symbolOf(245));
const qelHtmlEntity qelHtmlEntityLibrary::entities::ouml("ouml", 246, symbolOf(246));
const qelHtmlEntity qelHtmlEntityLibrary::entities::divide("divide", 247, symbolOf(247));
const qelHtmlEntity qelHtmlEntityLibrary::entities::oslash("oslash", 248, symbolOf(248));
const qelHtmlEntity qelHtmlEntityLibrary::entities::ugrave("ugrave", 249, symbolOf(249));
const qelHtmlEntity qelHtmlEntityLibrary::entities::uacute("uacute", 250, symbolOf(250));
const qelHtmlEntity qelHtmlEntityLibrary::entities::ucirc("ucirc", 251, symbolOf(251));
const qelHtmlEntity qelHtmlEntityLibrary::entities::uuml("uuml", 252, symbolOf(252));
const qelHtmlEntity qelHtmlEntityLibrary::entities::yacute("yacute", 253, symbolOf(253));
const qelHtmlEntity qelHtmlEntityLibrary::entities::thorn("thorn", 254, symbolOf(254));
// The last row of the symbol table, row 95; no entity uses a code past it.
const qelHtmlEntity qelHtmlEntityLibrary::entities::yuml("yuml", 255, symbolOf(255));

// entities has only static members, so there is nothing to assign and *this comes back unchanged.
qelHtmlEntityLibrary::entities& qelHtmlEntityLibrary::entities::operator=(const entities&)
{
    return *this;
}

// The library's members are all static; an instance carries no state, so creating, copying or
// destroying one affects nothing.
qelHtmlEntityLibrary::qelHtmlEntityLibrary()
{
}

qelHtmlEntityLibrary::qelHtmlEntityLibrary(const qelHtmlEntityLibrary&)
{
}

qelHtmlEntityLibrary::~qelHtmlEntityLibrary()
{
}

// Returns the target untouched, matching the empty copy constructor: no state exists to copy.
qelHtmlEntityLibrary& qelHtmlEntityLibrary::operator=(const qelHtmlEntityLibrary&)
{
    return *this;
}

// The first caller builds the list; EntityCoder in the parser calls this from its own constructor
// and relies on finding each symbol's first byte and each name in it.
const qelListHtmlEntity& qelHtmlEntityLibrary::getEntities()
{
    // Filled inside the initialiser, which the language runs once even when threads race here.
    static const qelListHtmlEntity list = [] {
        // Addresses, not copies, fix the order of the list: code order, the same as the
        // definitions above. A new entity needs both a definition and an entry here, or the list
        // and the parser's coder never see it.
        static const qelHtmlEntity* const table[] = {
            &entities::nbsp,   &entities::iexcl,  &entities::cent,   &entities::pound,  &entities::curren,
            &entities::yen,    &entities::brvbar, &entities::sect,   &entities::uml,    &entities::copy,
            &entities::ordf,   &entities::laquo,  &entities::not_,   &entities::shy,    &entities::reg,
            &entities::macr,   &entities::deg,    &entities::plusmn, &entities::sup2,   &entities::sup3,
            &entities::acute,  &entities::micro,  &entities::para,   &entities::middot, &entities::cedil,
            &entities::sup1,   &entities::ordm,   &entities::raquo,  &entities::frac14, &entities::frac12,
            &entities::frac34, &entities::iquest, &entities::Agrave, &entities::Aacute, &entities::Acirc,
            &entities::Atilde, &entities::Auml,   &entities::Aring,  &entities::AElig,  &entities::Ccedil,
            &entities::Egrave, &entities::Eacute, &entities::Ecirc,  &entities::Euml,   &entities::Igrave,
            &entities::Iacute, &entities::Icirc,  &entities::Iuml,   &entities::ETH,    &entities::Ntilde,
            &entities::Ograve, &entities::Oacute, &entities::Ocirc,  &entities::Otilde, &entities::Ouml,
            &entities::times,  &entities::Oslash, &entities::Ugrave, &entities::Uacute, &entities::Ucirc,
            &entities::Uuml,   &entities::Yacute, &entities::THORN,  &entities::szlig,  &entities::agrave,
            &entities::aacute, &entities::acirc,  &entities::atilde, &entities::auml,   &entities::aring,
            &entities::aelig,  &entities::ccedil, &entities::egrave, &entities::eacute, &entities::ecirc,
            &entities::euml,   &entities::igrave, &entities::iacute, &entities::icirc,  &entities::iuml,
            &entities::eth,    &entities::ntilde, &entities::ograve, &entities::oacute, &entities::ocirc,
            &entities::otilde, &entities::ouml,   &entities::divide, &entities::oslash, &entities::ugrave,
            &entities::uacute, &entities::ucirc,  &entities::uuml,   &entities::yacute, &entities::thorn,
            &entities::yuml,
        };
        // Built locally and returned by value into the static list, so that list is fully filled
        // before any caller can see it.
        qelListHtmlEntity made;
        // The loop walks the 96 addresses in array order, so list index i holds code 160 + i;
        // index 73, for instance, is eacute, 233.
        for (const qelHtmlEntity* entity : table)
        {
            // Dereferences an address of a definition in this file; those objects are built at
            // load, before any code calls getEntities.
            made.add(*entity);
        }
        // An empty table would yield an empty list, and callers such as the parser's coder would
        // then have no entity to map.
        return made;
    }();
    // The reference stays valid across calls until static objects are destroyed at exit.
    return list;
}
} // namespace net
} // namespace QELLIB
