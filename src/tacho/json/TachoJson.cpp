#include "tacho/json/TachoJson.h"
#include "tacho/TTachoFile.h"

QJsonObject tachoFileToJson(const TTachoFile &file)
{
    QJsonObject o;
    switch (file.srcType) {
    case SRC_TYPE_CARD: o = cardToJson(file); o.insert(QStringLiteral("srcType"), QStringLiteral("card")); break;
    case SRC_TYPE_VU: o = vuToJson(file); o.insert(QStringLiteral("srcType"), QStringLiteral("vu")); break;
    default: o.insert(QStringLiteral("srcType"), QStringLiteral("undefined")); return o;
    }
    o.insert(QStringLiteral("parseError"), file.parseError);
    return o;
}
