#pragma once
// The VU transfer classes, decoded by TTachoFile::VehiclesParse.

#include "tacho/vu/TVehicle_Activities.h"
#include "tacho/vu/TVuDetailedSpeedData.h"
#include "tacho/vu/TVuEventFault.h"
#include "tacho/vu/TVuOverview.h"
#include "tacho/vu/TVuTechnicalData.h"
