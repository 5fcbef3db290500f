#pragma once
// EF_Events_Data: one list per event type group (6 in the first generation, 11 in the
// second), each read from n records of 24 bytes; empty slots are left out.

#include "tacho/card/CardRecords.h"
#include "tacho/card/TCardEF.h"

#include <vector>

class TEF_Events_Data : public TSignedCardEF {
public:
    TEF_Events_Data(Bytes data, int noOfEventsPerType) : TEF_Events_Data(data, noOfEventsPerType, 6) {}

    int getEventsRegCount() const { return int(cardEventRecords.size()); }

    int noOfEventsPerType = 0;
    std::vector<std::vector<TCardEventRecord>> cardEventRecords;

protected:
    TEF_Events_Data(Bytes data, int noOfEventsPerType, int groups);
};

class TEF_Events_Data2 : public TEF_Events_Data {
public:
    TEF_Events_Data2(Bytes data, int noOfEventsPerType) : TEF_Events_Data(data, noOfEventsPerType, 11) {}
};
