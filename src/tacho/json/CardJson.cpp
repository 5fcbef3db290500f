#include "TachoJson.h"
#include "TTachoFile.h"

QJsonObject cardToJson(const TTachoFile &)
{
    return QJsonObject();
}
