#pragma once
// The decoded content of a download file as JSON (the `cronarca decode` output).

#include <QJsonObject>

class TTachoFile;

// Members of a decoded card download: driverCardFileRec and one member per decoded EF.
QJsonObject cardToJson(const TTachoFile &file);
// Members of a decoded VU download: genType, vehicleCardFileRec, VuOverview, VuActivities, ...
QJsonObject vuToJson(const TTachoFile &file);
// The whole document: srcType, parseError and the members above.
QJsonObject tachoFileToJson(const TTachoFile &file);
