#pragma once
// VU transfer classes (placeholder definitions until the decoders are written).
class TVuOverview {};
class TVehicle_Activities {};
class TVuEventFault {};
class TVuDetailedSpeedData {};
class TVuTechnicalData {};
