/*
 * Defines the tag table: one constant qelHtmlTag for each kind of tag, and getTags, which gathers
 * them into one list built on the first call. Most entries use the name constructor and so are
 * Opening | Closing; the comment is the only Special entry; doctype, isindex and param are Opening
 * only; area, base, basefont, br, frame, hr, img, input, link and meta are Opening | SingleLine
 * with an empty closing pattern. The library and its tags struct hold no state of their own, so
 * their copy and assignment do nothing.
 */
#include "qelHtmlTagLibrary.h"

namespace QELLIB
{
namespace net
{
// Special (8) with "<!--" and "-->", so getName gives "<!---->" and isSpecial is true.
const qelHtmlTag qelHtmlTagLibrary::tags::comments("<!--", "-->", qelTagType::Special);
// Opening (1) with no closing pattern; the pattern keeps the "!" and is lower case, so getName
// gives "!doctype".
const qelHtmlTag qelHtmlTagLibrary::tags::doctype("<!doctype", "", qelTagType::Opening);
// The name constructor gives "<a", "</a" and Opening | Closing (3); every entry built from a bare
// name works the same way.
const qelHtmlTag qelHtmlTagLibrary::tags::a("a");
const qelHtmlTag qelHtmlTagLibrary::tags::abbr("abbr");
const qelHtmlTag qelHtmlTagLibrary::tags::acronym("acronym");
const qelHtmlTag qelHtmlTagLibrary::tags::address("address");
const qelHtmlTag qelHtmlTagLibrary::tags::applet("applet");
// Opening | SingleLine (5) with an empty closing pattern, so this tag has no closing form; getName
// still gives "area".
const qelHtmlTag qelHtmlTagLibrary::tags::area("<area", "", qelTagType::Opening | qelTagType::SingleLine);
const qelHtmlTag qelHtmlTagLibrary::tags::b("b");
const qelHtmlTag qelHtmlTagLibrary::tags::base("<base", "", qelTagType::Opening | qelTagType::SingleLine);
const qelHtmlTag qelHtmlTagLibrary::tags::basefont("<basefont", "", qelTagType::Opening | qelTagType::SingleLine);
const qelHtmlTag qelHtmlTagLibrary::tags::bdo("bdo");
const qelHtmlTag qelHtmlTagLibrary::tags::big("big");
const qelHtmlTag qelHtmlTagLibrary::tags::blockquote("blockquote");
const qelHtmlTag qelHtmlTagLibrary::tags::body("body");
const qelHtmlTag qelHtmlTagLibrary::tags::br("<br", "", qelTagType::Opening | qelTagType::SingleLine);
const qelHtmlTag qelHtmlTagLibrary::tags::button("button");
const qelHtmlTag qelHtmlTagLibrary::tags::caption("caption");
const qelHtmlTag qelHtmlTagLibrary::tags::center("center");
const qelHtmlTag qelHtmlTagLibrary::tags::cite("cite");
const qelHtmlTag qelHtmlTagLibrary::tags::code("code");
const qelHtmlTag qelHtmlTagLibrary::tags::col("col");
const qelHtmlTag qelHtmlTagLibrary::tags::colgroup("colgroup");
const qelHtmlTag qelHtmlTagLibrary::tags::dd("dd");
const qelHtmlTag qelHtmlTagLibrary::tags::del("del");
const qelHtmlTag qelHtmlTagLibrary::tags::dfn("dfn");
const qelHtmlTag qelHtmlTagLibrary::tags::dir("dir");
const qelHtmlTag qelHtmlTagLibrary::tags::div("div");
const qelHtmlTag qelHtmlTagLibrary::tags::dl("dl");
const qelHtmlTag qelHtmlTagLibrary::tags::dt("dt");
const qelHtmlTag qelHtmlTagLibrary::tags::em("em");
const qelHtmlTag qelHtmlTagLibrary::tags::fieldset("fieldset");
const qelHtmlTag qelHtmlTagLibrary::tags::font("font");
const qelHtmlTag qelHtmlTagLibrary::tags::form("form");
const qelHtmlTag qelHtmlTagLibrary::tags::frame("<frame", "", qelTagType::Opening | qelTagType::SingleLine);
const qelHtmlTag qelHtmlTagLibrary::tags::frameset("frameset");
const qelHtmlTag qelHtmlTagLibrary::tags::h1("h1");
const qelHtmlTag qelHtmlTagLibrary::tags::h2("h2");
const qelHtmlTag qelHtmlTagLibrary::tags::h3("h3");
const qelHtmlTag qelHtmlTagLibrary::tags::h4("h4");
const qelHtmlTag qelHtmlTagLibrary::tags::h5("h5");
const qelHtmlTag qelHtmlTagLibrary::tags::h6("h6");
const qelHtmlTag qelHtmlTagLibrary::tags::head("head");
const qelHtmlTag qelHtmlTagLibrary::tags::hr("<hr", "", qelTagType::Opening | qelTagType::SingleLine);
const qelHtmlTag qelHtmlTagLibrary::tags::html("html");
const qelHtmlTag qelHtmlTagLibrary::tags::i("i");
const qelHtmlTag qelHtmlTagLibrary::tags::iframe("iframe");
const qelHtmlTag qelHtmlTagLibrary::tags::img("<img", "", qelTagType::Opening | qelTagType::SingleLine);
const qelHtmlTag qelHtmlTagLibrary::tags::input("<input", "", qelTagType::Opening | qelTagType::SingleLine);
const qelHtmlTag qelHtmlTagLibrary::tags::ins("ins");
// Opening only (1), like doctype and param: no closing pattern, but unlike br or img no SingleLine
// flag either.
const qelHtmlTag qelHtmlTagLibrary::tags::isindex("<isindex", "", qelTagType::Opening);
const qelHtmlTag qelHtmlTagLibrary::tags::kbd("kbd");
const qelHtmlTag qelHtmlTagLibrary::tags::label("label");
const qelHtmlTag qelHtmlTagLibrary::tags::legend("legend");
const qelHtmlTag qelHtmlTagLibrary::tags::li("li");
const qelHtmlTag qelHtmlTagLibrary::tags::link("<link", "", qelTagType::Opening | qelTagType::SingleLine);
const qelHtmlTag qelHtmlTagLibrary::tags::map("map");
const qelHtmlTag qelHtmlTagLibrary::tags::menu("menu");
const qelHtmlTag qelHtmlTagLibrary::tags::meta("<meta", "", qelTagType::Opening | qelTagType::SingleLine);
const qelHtmlTag qelHtmlTagLibrary::tags::noframes("noframes");
const qelHtmlTag qelHtmlTagLibrary::tags::noscript("noscript");
const qelHtmlTag qelHtmlTagLibrary::tags::object("object");
const qelHtmlTag qelHtmlTagLibrary::tags::ol("ol");
const qelHtmlTag qelHtmlTagLibrary::tags::optgroup("optgroup");
const qelHtmlTag qelHtmlTagLibrary::tags::option("option");
const qelHtmlTag qelHtmlTagLibrary::tags::p("p");
const qelHtmlTag qelHtmlTagLibrary::tags::param("<param", "", qelTagType::Opening);
const qelHtmlTag qelHtmlTagLibrary::tags::pre("pre");
const qelHtmlTag qelHtmlTagLibrary::tags::q("q");
const qelHtmlTag qelHtmlTagLibrary::tags::s("s");
const qelHtmlTag qelHtmlTagLibrary::tags::samp("samp");
const qelHtmlTag qelHtmlTagLibrary::tags::script("script");
const qelHtmlTag qelHtmlTagLibrary::tags::select("select");
const qelHtmlTag qelHtmlTagLibrary::tags::small("small");
const qelHtmlTag qelHtmlTagLibrary::tags::span("span");
const qelHtmlTag qelHtmlTagLibrary::tags::strike("strike");
const qelHtmlTag qelHtmlTagLibrary::tags::strong("strong");
const qelHtmlTag qelHtmlTagLibrary::tags::style("style");
const qelHtmlTag qelHtmlTagLibrary::tags::sub("sub");
const qelHtmlTag qelHtmlTagLibrary::tags::sup("sup");
const qelHtmlTag qelHtmlTagLibrary::tags::table("table");
const qelHtmlTag qelHtmlTagLibrary::tags::tbody("tbody");
const qelHtmlTag qelHtmlTagLibrary::tags::td("td");
const qelHtmlTag qelHtmlTagLibrary::tags::textarea("textarea");
const qelHtmlTag qelHtmlTagLibrary::tags::tfoot("tfoot");
const qelHtmlTag qelHtmlTagLibrary::tags::th("th");
const qelHtmlTag qelHtmlTagLibrary::tags::thead("thead");
const qelHtmlTag qelHtmlTagLibrary::tags::title("title");
const qelHtmlTag qelHtmlTagLibrary::tags::tr("tr");
const qelHtmlTag qelHtmlTagLibrary::tags::tt("tt");
const qelHtmlTag qelHtmlTagLibrary::tags::u("u");
const qelHtmlTag qelHtmlTagLibrary::tags::ul("ul");
const qelHtmlTag qelHtmlTagLibrary::tags::var("var");

// The struct has no instance fields, so assignment has nothing to copy and only returns itself.
qelHtmlTagLibrary::tags& qelHtmlTagLibrary::tags::operator=(const tags&)
{
    return *this;
}

// The library has no fields, so construction, copying and destruction have no work to do.
qelHtmlTagLibrary::qelHtmlTagLibrary()
{
}

qelHtmlTagLibrary::qelHtmlTagLibrary(const qelHtmlTagLibrary&)
{
}

qelHtmlTagLibrary::~qelHtmlTagLibrary()
{
}

// Assignment copies nothing, as there is no state to copy.
qelHtmlTagLibrary& qelHtmlTagLibrary::operator=(const qelHtmlTagLibrary&)
{
    return *this;
}

// The list is a function-local static, built by the lambda on the first call and returned by
// reference on every call, including the first.
const qelListHtmlTag& qelHtmlTagLibrary::getTags()
{
    // Filled inside the initialiser, which the language runs once even when threads race here.
    static const qelListHtmlTag list = [] {
        // The table holds addresses of the tag constants, and its order is the order in which they
        // are added to the list: the comment and doctype first, then the named tags
        // alphabetically.
        static const qelHtmlTag* const table[] = {
            &tags::comments, &tags::doctype,    &tags::a,       &tags::abbr,     &tags::acronym,  &tags::address,
            &tags::applet,   &tags::area,       &tags::b,       &tags::base,     &tags::basefont, &tags::bdo,
            &tags::big,      &tags::blockquote, &tags::body,    &tags::br,       &tags::button,   &tags::caption,
            &tags::center,   &tags::cite,       &tags::code,    &tags::col,      &tags::colgroup, &tags::dd,
            &tags::del,      &tags::dfn,        &tags::dir,     &tags::div,      &tags::dl,       &tags::dt,
            &tags::em,       &tags::fieldset,   &tags::font,    &tags::form,     &tags::frame,    &tags::frameset,
            &tags::h1,       &tags::h2,         &tags::h3,      &tags::h4,       &tags::h5,       &tags::h6,
            &tags::head,     &tags::hr,         &tags::html,    &tags::i,        &tags::iframe,   &tags::img,
            &tags::input,    &tags::ins,        &tags::isindex, &tags::kbd,      &tags::label,    &tags::legend,
            &tags::li,       &tags::link,       &tags::map,     &tags::menu,     &tags::meta,     &tags::noframes,
            &tags::noscript, &tags::object,     &tags::ol,      &tags::optgroup, &tags::option,   &tags::p,
            &tags::param,    &tags::pre,        &tags::q,       &tags::s,        &tags::samp,     &tags::script,
            &tags::select,   &tags::small,      &tags::span,    &tags::strike,   &tags::strong,   &tags::style,
            &tags::sub,      &tags::sup,        &tags::table,   &tags::tbody,    &tags::td,       &tags::textarea,
            &tags::tfoot,    &tags::th,         &tags::thead,   &tags::title,    &tags::tr,       &tags::tt,
            &tags::u,        &tags::ul,         &tags::var,
        };
        qelListHtmlTag made;
        // Each tag is added one after the other in table order; a tag constant left out of the
        // table would not appear in the list.
        for (const qelHtmlTag* tag : table)
        {
            made.add(*tag);
        }
        // The filled list is returned from the lambda to become the static list's value.
        return made;
    }();
    // The reference stays valid for the rest of the program, since the list is static; callers
    // must not rely on changing it, as it is const.
    return list;
}
} // namespace net
} // namespace QELLIB
