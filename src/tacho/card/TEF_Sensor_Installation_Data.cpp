/*
 * Copies the first 16 bytes of the sensor installation block into two 8-byte halves without
 * interpreting them.
 */
#include "tacho/card/TEF_Sensor_Installation_Data.h"

#include "tacho/card/CardFields.h"

using namespace cardfields;

TEF_Sensor_Installation_Data::TEF_Sensor_Installation_Data(Bytes data) : TCardEF(data)
{
    FixedLayout layout(data, 16);
    ByteReader r = layout.reader();
    r.copyTo(SensorInstallationSecData[0]);
    r.copyTo(SensorInstallationSecData[1]);
}
