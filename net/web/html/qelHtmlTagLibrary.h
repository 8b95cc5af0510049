#pragma once
// The constant table of the 93 HTML tags the parser knows, each a static object named after its
// tag (tags::a, tags::comments). An element's tag opens with "<" + name and closes with "</" +
// name; comments are special ("<!--" ... "-->"); doctype, isindex and param only open; area, base,
// basefont, br, frame, hr, img, input, link and meta open and stand alone. The objects are built in
// table order when the library loads.

#include "qelHtmlTag.h"
#include "qelListHtmlTag.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelHtmlTagLibrary
{
public:
    // Holds the table's objects; no data of its own.
    class QEL_API tags
    {
    public:
        tags& operator=(const tags& other);

        static const qelHtmlTag comments;
        static const qelHtmlTag doctype;
        static const qelHtmlTag a;
        static const qelHtmlTag abbr;
        static const qelHtmlTag acronym;
        static const qelHtmlTag address;
        static const qelHtmlTag applet;
        static const qelHtmlTag area;
        static const qelHtmlTag b;
        static const qelHtmlTag base;
        static const qelHtmlTag basefont;
        static const qelHtmlTag bdo;
        static const qelHtmlTag big;
        static const qelHtmlTag blockquote;
        static const qelHtmlTag body;
        static const qelHtmlTag br;
        static const qelHtmlTag button;
        static const qelHtmlTag caption;
        static const qelHtmlTag center;
        static const qelHtmlTag cite;
        static const qelHtmlTag code;
        static const qelHtmlTag col;
        static const qelHtmlTag colgroup;
        static const qelHtmlTag dd;
        static const qelHtmlTag del;
        static const qelHtmlTag dfn;
        static const qelHtmlTag dir;
        static const qelHtmlTag div;
        static const qelHtmlTag dl;
        static const qelHtmlTag dt;
        static const qelHtmlTag em;
        static const qelHtmlTag fieldset;
        static const qelHtmlTag font;
        static const qelHtmlTag form;
        static const qelHtmlTag frame;
        static const qelHtmlTag frameset;
        static const qelHtmlTag h1;
        static const qelHtmlTag h2;
        static const qelHtmlTag h3;
        static const qelHtmlTag h4;
        static const qelHtmlTag h5;
        static const qelHtmlTag h6;
        static const qelHtmlTag head;
        static const qelHtmlTag hr;
        static const qelHtmlTag html;
        static const qelHtmlTag i;
        static const qelHtmlTag iframe;
        static const qelHtmlTag img;
        static const qelHtmlTag input;
        static const qelHtmlTag ins;
        static const qelHtmlTag isindex;
        static const qelHtmlTag kbd;
        static const qelHtmlTag label;
        static const qelHtmlTag legend;
        static const qelHtmlTag li;
        static const qelHtmlTag link;
        static const qelHtmlTag map;
        static const qelHtmlTag menu;
        static const qelHtmlTag meta;
        static const qelHtmlTag noframes;
        static const qelHtmlTag noscript;
        static const qelHtmlTag object;
        static const qelHtmlTag ol;
        static const qelHtmlTag optgroup;
        static const qelHtmlTag option;
        static const qelHtmlTag p;
        static const qelHtmlTag param;
        static const qelHtmlTag pre;
        static const qelHtmlTag q;
        static const qelHtmlTag s;
        static const qelHtmlTag samp;
        static const qelHtmlTag script;
        static const qelHtmlTag select;
        static const qelHtmlTag small;
        static const qelHtmlTag span;
        static const qelHtmlTag strike;
        static const qelHtmlTag strong;
        static const qelHtmlTag style;
        static const qelHtmlTag sub;
        static const qelHtmlTag sup;
        static const qelHtmlTag table;
        static const qelHtmlTag tbody;
        static const qelHtmlTag td;
        static const qelHtmlTag textarea;
        static const qelHtmlTag tfoot;
        static const qelHtmlTag th;
        static const qelHtmlTag thead;
        static const qelHtmlTag title;
        static const qelHtmlTag tr;
        static const qelHtmlTag tt;
        static const qelHtmlTag u;
        static const qelHtmlTag ul;
        static const qelHtmlTag var;
    };

    qelHtmlTagLibrary();
    qelHtmlTagLibrary(const qelHtmlTagLibrary& other);
    virtual ~qelHtmlTagLibrary();
    qelHtmlTagLibrary& operator=(const qelHtmlTagLibrary& other);

    // All 93 tags in table order: one list made on the first call (safe from several threads),
    // the same list on every call, destroyed at exit. Not for static initialisers.
    static const qelListHtmlTag& getTags();
};
} // namespace net
} // namespace QELLIB
