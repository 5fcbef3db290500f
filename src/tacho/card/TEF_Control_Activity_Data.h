#pragma once
// EF_Control_Activity_Data of a driver card: the last control, 46 bytes.

#include "tacho/card/CardRecords.h"
#include "tacho/card/TCardEF.h"

class TEF_Control_Activity_Data : public TSignedCardEF, public TControlActivityRecord {
public:
    explicit TEF_Control_Activity_Data(Bytes data);
};

class TEF_Control_Activity_Data2 : public TEF_Control_Activity_Data {
public:
    using TEF_Control_Activity_Data::TEF_Control_Activity_Data;
};
