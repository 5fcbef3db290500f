#include "tacho/card/TEF_Driver_Activity_Data.h"

#include "tacho/card/CardFields.h"
#include "core/Constants.h"

using namespace cardfields;

namespace {
constexpr size_t PointersSize = 4;
constexpr size_t DaySize = DRIVER_ACTIVITY_DAILY_SIZE;

// Walks the unrolled buffer from the oldest day up to the record at newestPos, calling
// onRecord(position, length) for each day record. A zero length ends the list early,
// and so does a record that would run past the end of the buffer.
template <class OnRecord>
void walkDays(ByteReader &linear, size_t newestPos, OnRecord onRecord)
{
    const size_t end = linear.size();
    size_t p = 0;
    while (p <= newestPos && end - p >= DaySize) {
        linear.seek(p + 2);
        const size_t length = linear.u16();
        if (length == 0 || length > end - p)
            break;
        // A record always carries its 12-byte header; a shorter one is no day record.
        if (length < DaySize)
            throw DecodeError("activity record shorter than its header");
        onRecord(p, length);
        p += length;
    }
}
} // namespace

void TEF_Driver_Activity_Data::SetChangeInfo(TCardActivityChangeInfo &info, uint16_t value)
{
    info.value = value;
    info.slot = (value & SLOT_MASK) ? 1 : 0;
    info.drivingStatus = (value & DRIVINGSTATUS_MASK) ? 1 : 0;
    info.cardStatus = (value & CARDSTATUS_MASK) ? 1 : 0;
    info.activity = uint8_t((value & ACTIVITY_MASK) >> 11);
    info.time_ = uint16_t(value & TIME_MASK);
}

TEF_Driver_Activity_Data::TEF_Driver_Activity_Data(Bytes data) : TSignedCardEF(data)
{
    {
        FixedLayout layout(data, PointersSize);
        ByteReader r = layout.reader();
        activityPointerOldestDayRecord = uint16_t(r.u16());
        activityPointerNewestRecord = uint16_t(r.u16());
    }
    const Bytes cyclic = recordsFrom(data, PointersSize).data();
    const size_t c = cyclic.size();
    if (c == 0)
        return;
    const size_t oldest = activityPointerOldestDayRecord;
    const size_t newest = activityPointerNewestRecord;
    if (oldest >= c || newest >= c)
        throw DecodeError("activity pointer outside the buffer");

    // The buffer as one run from the oldest day on.
    std::vector<uint8_t> unrolled;
    unrolled.reserve(c);
    const Bytes tail = cyclic.subspan(oldest);
    const Bytes head = cyclic.first(oldest);
    unrolled.insert(unrolled.end(), tail.begin(), tail.end());
    unrolled.insert(unrolled.end(), head.begin(), head.end());
    const size_t newestPos = newest >= oldest ? newest - oldest : c - oldest + newest;

    ByteReader linear{Bytes(unrolled)};
    size_t days = 0;
    walkDays(linear, newestPos, [&](size_t, size_t) { ++days; });
    activityDailyRecords.reserve(days);
    walkDays(linear, newestPos, [&](size_t p, size_t length) {
        linear.seek(p);
        ByteReader rec = linear.sub(length);
        TCardActivityDailyRecord &day = activityDailyRecords.emplace_back();
        day.activityPreviousRecordLength = uint16_t(rec.u16());
        day.activityRecordLength = uint16_t(rec.u16());
        day.activityRecordDate = readTimeReal(rec);
        day.activityDailyPresenceCounter = uint16_t(rec.u16());
        day.activityDayDistance = uint16_t(rec.u16());
        day.activityChangeInfos.resize(rec.remaining() / 2);
        for (TCardActivityChangeInfo &info : day.activityChangeInfos)
            SetChangeInfo(info, uint16_t(rec.u16()));
    });
}
