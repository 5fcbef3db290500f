/*
 * Decodes the arrays of an events and faults transfer into typed records. Each counted array has
 * one method per generation; the two differ in the record size they cut the bytes by and in the
 * generation they hand to the VuRecord reader, and both fill the same vector. The caller passes
 * the bytes and the count it has read, and the counter is then taken from the vector's size.
 */
#include "tacho/vu/TVuEventFault.h"

using namespace VuRecord;

void TVuEventFault::UpdateVuFaultData(Bytes p, int count)
{
    appendRecords(p, count, VuSize::Fault1, vuFaults, [](ByteReader &r) { return fault(r, 1); });
    noOfVuFaults = int(vuFaults.size());
}

void TVuEventFault::UpdateVuFaultData2(Bytes p, int count)
{
    // Record size and generation belong together: the second-generation reader takes one more byte
    // for each of the four card numbers, so a mismatched pair would shift the fields behind them.
    appendRecords(p, count, VuSize::Fault2, vuFaults, [](ByteReader &r) { return fault(r, 2); });
    noOfVuFaults = int(vuFaults.size());
}

void TVuEventFault::UpdateVuEventData(Bytes p, int count)
{
    appendRecords(p, count, VuSize::Event1, vuEvents, [](ByteReader &r) { return event(r, 1); });
    noOfVuEvents = int(vuEvents.size());
}

void TVuEventFault::UpdateVuEventData2(Bytes p, int count)
{
    appendRecords(p, count, VuSize::Event2, vuEvents, [](ByteReader &r) { return event(r, 2); });
    noOfVuEvents = int(vuEvents.size());
}

void TVuEventFault::UpdateVuOverSpeedingControlData(Bytes p)
{
    // The control data is a single 9-byte value without a count, so a second call replaces it
    // instead of adding to it.
    ByteReader r(p);
    vuOverSpeedingControl = overSpeedingControl(r);
}

void TVuEventFault::UpdateVuOverSpeedingEventData(Bytes p, int count)
{
    appendRecords(p, count, VuSize::OverSpeedingEvent1, vuOverSpeedingEvents,
                  [](ByteReader &r) { return overSpeedingEvent(r, 1); });
    noOfVuOverSpeedingEvents = int(vuOverSpeedingEvents.size());
}

void TVuEventFault::UpdateVuOverSpeedingEventData2(Bytes p, int count)
{
    appendRecords(p, count, VuSize::OverSpeedingEvent2, vuOverSpeedingEvents,
                  [](ByteReader &r) { return overSpeedingEvent(r, 2); });
    noOfVuOverSpeedingEvents = int(vuOverSpeedingEvents.size());
}

void TVuEventFault::UpdateVuTimeAdjustmentData(Bytes p, int count)
{
    appendRecords(p, count, VuSize::TimeAdjustment1, vuTimeAdjustments,
                  [](ByteReader &r) { return timeAdjustment(r, 1); });
    noOfVuTimeAdjRecords = int(vuTimeAdjustments.size());
}

void TVuEventFault::UpdateVuTimeAdjustmentData2(Bytes p, int count)
{
    appendRecords(p, count, VuSize::TimeAdjustment2, vuTimeAdjustments,
                  [](ByteReader &r) { return timeAdjustment(r, 2); });
    noOfVuTimeAdjRecords = int(vuTimeAdjustments.size());
}
