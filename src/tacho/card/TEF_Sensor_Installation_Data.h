#pragma once
// EF_Sensor_Installation_Data of a workshop card: the first 16 bytes, as two halves.

#include "tacho/card/TCardEF.h"

class TEF_Sensor_Installation_Data : public TCardEF {
public:
    explicit TEF_Sensor_Installation_Data(Bytes data);

    uint8_t SensorInstallationSecData[2][8] = {};
};

class TEF_Sensor_Installation_Data2 : public TEF_Sensor_Installation_Data {
public:
    using TEF_Sensor_Installation_Data::TEF_Sensor_Installation_Data;
};
