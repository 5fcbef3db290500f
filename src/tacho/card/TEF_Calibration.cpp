/*
 * Decodes the calibration log of a workshop card. The constructor takes the two counters from the
 * 3-byte header, then readRecords walks the slots behind it and calls readCalibrationRecord to
 * fill each one.
 */
#include "tacho/card/TEF_Calibration.h"

#include "tacho/card/CardFields.h"

using namespace cardfields;

namespace {
constexpr size_t HeaderSize = 3;
// Has to match the sum of the fields that readCalibrationRecord reads.
constexpr size_t CalibrationRecordSize = 105;

// The reads follow the byte order on the card and cannot be rearranged. The whole record is read
// before the purpose byte decides whether the slot is in use.
bool readCalibrationRecord(ByteReader &r, TWorkshopCardCalibrationRecord &c)
{
    c.calibrationPurpose = r.u8();
    r.copyTo(c.vehicleIdentificationNumber);
    readVehicleRegistration(r, c.vehicleRegistration);
    c.wVehicleCharacteristicConstant = uint16_t(r.u16());
    c.kConstantOfRecordingEquipment = uint16_t(r.u16());
    c.lTyreCircumference = uint16_t(r.u16());
    r.copyTo(c.tyreSize);
    c.authorisedSpeed = r.u8();
    c.oldOdometerValue = r.u24();
    c.newOdometerValue = r.u24();
    c.oldTimeValue = readTimeReal(r);
    c.newTimeValue = readTimeReal(r);
    c.nextCalibrationDate = readTimeReal(r);
    r.copyTo(c.vuPartNumber);
    readExtendedSerialNumber(r, c.vuSerialNumber);
    readExtendedSerialNumber(r, c.sensorSerialNumber);
    return c.calibrationPurpose != 0;
}
} // namespace

TEF_Calibration::TEF_Calibration(Bytes data, int noOfCalibrationRecords)
    : TCardEF(data), noOfCalibrationRecords(noOfCalibrationRecords)
{
    {
        FixedLayout layout(data, HeaderSize);
        ByteReader r = layout.reader();
        calibrationTotalNumber = uint16_t(r.u16());
        calibrationPointerNewestRecord = r.u8();
    }
    ByteReader r = recordsFrom(data, HeaderSize);
    // The slot count is the caller's; calibrationTotalNumber does not limit the reading.
    readRecords(r, size_t(noOfCalibrationRecords), CalibrationRecordSize, calibrationRecords, readCalibrationRecord);
}
