#include "TachoJson.h"
#include "TTachoFile.h"

QJsonObject vuToJson(const TTachoFile &file)
{
    QJsonObject o;
    o.insert(QStringLiteral("genType"), file.genType);
    return o;
}
