/*
 * Holds one decoded events and faults transfer. The Update methods, called array by array, fill
 * the vectors and set the matching counters from their sizes. VehiclesParse builds a new object
 * for each such transfer, and a later one takes the place of an earlier one.
 */
#pragma once
// The events and faults transfer (TREP 0x03, 0x23, 0x33).

#include "tacho/vu/VuRecords.h"

class TVuEventFault : public TVuSignedData {
public:
    std::vector<TVuFaultRecord> vuFaults;
    std::vector<TVuEventRecord> vuEvents;
    std::vector<TVuOverSpeedingEventRecord> vuOverSpeedingEvents;
    std::vector<TVuTimeAdjustmentRecord> vuTimeAdjustments;
    // Keeps its default values when a second-generation transfer holds no control record.
    TVuOverSpeedingControl vuOverSpeedingControl;
    int noOfVuFaults = 0;
    int noOfVuEvents = 0;
    int noOfVuOverSpeedingEvents = 0;
    int noOfVuTimeAdjRecords = 0;

    void UpdateVuFaultData(Bytes p, int count);
    void UpdateVuFaultData2(Bytes p, int count);
    void UpdateVuEventData(Bytes p, int count);
    void UpdateVuEventData2(Bytes p, int count);
    void UpdateVuOverSpeedingControlData(Bytes p);
    void UpdateVuOverSpeedingEventData(Bytes p, int count);
    void UpdateVuOverSpeedingEventData2(Bytes p, int count);
    void UpdateVuTimeAdjustmentData(Bytes p, int count);
    void UpdateVuTimeAdjustmentData2(Bytes p, int count);
};
