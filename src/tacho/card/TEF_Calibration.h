#pragma once
// EF_Calibration of a workshop card: 105-byte calibration records; records without a
// calibration purpose are empty slots and are left out.

#include "tacho/card/CardRecords.h"
#include "tacho/card/TCardEF.h"

#include <vector>

class TEF_Calibration : public TCardEF {
public:
    TEF_Calibration(Bytes data, int noOfCalibrationRecords);

    uint16_t calibrationTotalNumber = 0;
    uint8_t calibrationPointerNewestRecord = 0;
    int noOfCalibrationRecords = 0;
    std::vector<TWorkshopCardCalibrationRecord> calibrationRecords;
};

class TEF_Calibration2 : public TEF_Calibration {
public:
    using TEF_Calibration::TEF_Calibration;
};
