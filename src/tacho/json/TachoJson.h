#pragma once
// The decoded content of a download file as JSON (the `cronarca decode` output).

#include "core/JsonOut.h"

class TTachoFile;

// Members of a decoded card download: driverCardFileRec and one member per decoded EF.
JsonObject cardToJson(const TTachoFile &file);
// Members of a decoded VU download: genType, vehicleCardFileRec, VuOverview, VuActivities, ...
JsonObject vuToJson(const TTachoFile &file);
// The whole document: srcType, parseError and the members above.
JsonObject tachoFileToJson(const TTachoFile &file);
