#pragma once
// The constant table of the 96 character entities of HTML 4.01's Latin-1 set, codes 160 to 255 in
// code order, each a static object named after its entity (entities::eacute). The one exception
// is "not", a C++ keyword: its object is entities::not_, its name still "not". nbsp stands for a
// plain space, not the byte 160; every other entity for the one byte of its code (ISO 8859-1).
// The objects are built in table order when the library loads.

#include "qelHtmlEntity.h"
#include "qelListHtmlEntity.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelHtmlEntityLibrary
{
public:
    // Holds the table's objects; no data of its own.
    class QEL_API entities
    {
    public:
        entities& operator=(const entities& other);

        static const qelHtmlEntity nbsp;   // 160
        static const qelHtmlEntity iexcl;  // 161
        static const qelHtmlEntity cent;   // 162
        static const qelHtmlEntity pound;  // 163
        static const qelHtmlEntity curren; // 164
        static const qelHtmlEntity yen;    // 165
        static const qelHtmlEntity brvbar; // 166
        static const qelHtmlEntity sect;   // 167
        static const qelHtmlEntity uml;    // 168
        static const qelHtmlEntity copy;   // 169
        static const qelHtmlEntity ordf;   // 170
        static const qelHtmlEntity laquo;  // 171
        static const qelHtmlEntity not_;   // 172
        static const qelHtmlEntity shy;    // 173
        static const qelHtmlEntity reg;    // 174
        static const qelHtmlEntity macr;   // 175
        static const qelHtmlEntity deg;    // 176
        static const qelHtmlEntity plusmn; // 177
        static const qelHtmlEntity sup2;   // 178
        static const qelHtmlEntity sup3;   // 179
        static const qelHtmlEntity acute;  // 180
        static const qelHtmlEntity micro;  // 181
        static const qelHtmlEntity para;   // 182
        static const qelHtmlEntity middot; // 183
        static const qelHtmlEntity cedil;  // 184
        static const qelHtmlEntity sup1;   // 185
        static const qelHtmlEntity ordm;   // 186
        static const qelHtmlEntity raquo;  // 187
        static const qelHtmlEntity frac14; // 188
        static const qelHtmlEntity frac12; // 189
        static const qelHtmlEntity frac34; // 190
        static const qelHtmlEntity iquest; // 191
        static const qelHtmlEntity Agrave; // 192
        static const qelHtmlEntity Aacute; // 193
        static const qelHtmlEntity Acirc;  // 194
        static const qelHtmlEntity Atilde; // 195
        static const qelHtmlEntity Auml;   // 196
        static const qelHtmlEntity Aring;  // 197
        static const qelHtmlEntity AElig;  // 198
        static const qelHtmlEntity Ccedil; // 199
        static const qelHtmlEntity Egrave; // 200
        static const qelHtmlEntity Eacute; // 201
        static const qelHtmlEntity Ecirc;  // 202
        static const qelHtmlEntity Euml;   // 203
        static const qelHtmlEntity Igrave; // 204
        static const qelHtmlEntity Iacute; // 205
        static const qelHtmlEntity Icirc;  // 206
        static const qelHtmlEntity Iuml;   // 207
        static const qelHtmlEntity ETH;    // 208
        static const qelHtmlEntity Ntilde; // 209
        static const qelHtmlEntity Ograve; // 210
        static const qelHtmlEntity Oacute; // 211
        static const qelHtmlEntity Ocirc;  // 212
        static const qelHtmlEntity Otilde; // 213
        static const qelHtmlEntity Ouml;   // 214
        static const qelHtmlEntity times;  // 215
        static const qelHtmlEntity Oslash; // 216
        static const qelHtmlEntity Ugrave; // 217
        static const qelHtmlEntity Uacute; // 218
        static const qelHtmlEntity Ucirc;  // 219
        static const qelHtmlEntity Uuml;   // 220
        static const qelHtmlEntity Yacute; // 221
        static const qelHtmlEntity THORN;  // 222
        static const qelHtmlEntity szlig;  // 223
        static const qelHtmlEntity agrave; // 224
        static const qelHtmlEntity aacute; // 225
        static const qelHtmlEntity acirc;  // 226
        static const qelHtmlEntity atilde; // 227
        static const qelHtmlEntity auml;   // 228
        static const qelHtmlEntity aring;  // 229
        static const qelHtmlEntity aelig;  // 230
        static const qelHtmlEntity ccedil; // 231
        static const qelHtmlEntity egrave; // 232
        static const qelHtmlEntity eacute; // 233
        static const qelHtmlEntity ecirc;  // 234
        static const qelHtmlEntity euml;   // 235
        static const qelHtmlEntity igrave; // 236
        static const qelHtmlEntity iacute; // 237
        static const qelHtmlEntity icirc;  // 238
        static const qelHtmlEntity iuml;   // 239
        static const qelHtmlEntity eth;    // 240
        static const qelHtmlEntity ntilde; // 241
        static const qelHtmlEntity ograve; // 242
        static const qelHtmlEntity oacute; // 243
        static const qelHtmlEntity ocirc;  // 244
        static const qelHtmlEntity otilde; // 245
        static const qelHtmlEntity ouml;   // 246
        static const qelHtmlEntity divide; // 247
        static const qelHtmlEntity oslash; // 248
        static const qelHtmlEntity ugrave; // 249
        static const qelHtmlEntity uacute; // 250
        static const qelHtmlEntity ucirc;  // 251
        static const qelHtmlEntity uuml;   // 252
        static const qelHtmlEntity yacute; // 253
        static const qelHtmlEntity thorn;  // 254
        static const qelHtmlEntity yuml;   // 255
    };

    qelHtmlEntityLibrary();
    qelHtmlEntityLibrary(const qelHtmlEntityLibrary& other);
    virtual ~qelHtmlEntityLibrary();
    qelHtmlEntityLibrary& operator=(const qelHtmlEntityLibrary& other);

    // All 96 entities in table order: one list made on the first call (safe from several threads),
    // the same list on every call, destroyed at exit. Not for static initialisers.
    static const qelListHtmlEntity& getEntities();
};
} // namespace net
} // namespace QELLIB
