#pragma once
// The VU transfer classes, decoded by TTachoFile::VehiclesParse.

#include "vu/TVehicle_Activities.h"
#include "vu/TVuDetailedSpeedData.h"
#include "vu/TVuEventFault.h"
#include "vu/TVuOverview.h"
#include "vu/TVuTechnicalData.h"
