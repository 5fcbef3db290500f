/*
 * Picks the card or VU builder by srcType and tags its result; an undefined source returns early,
 * without parseError.
 */
#include "tacho/json/TachoJson.h"
#include "tacho/TTachoFile.h"

JsonObject tachoFileToJson(const TTachoFile &file)
{
    JsonObject o;
    switch (file.srcType) {
    case SRC_TYPE_CARD: o = cardToJson(file); o.insert("srcType", "card"); break;
    case SRC_TYPE_VU: o = vuToJson(file); o.insert("srcType", "vu"); break;
    default: o.insert("srcType", "undefined"); return o;
    }
    o.insert("parseError", file.parseError);
    return o;
}
