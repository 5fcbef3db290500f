#include "TVuTechnicalData.h"

using namespace VuRecord;

namespace {

void readIdentification(TVuTechnicalData &t, ByteReader &r)
{
    t.vuManufacturerName = name(r);
    t.vuManufacturerAddress = address(r);
    r.copyTo(t.vuPartNumber);
    t.vuSerialNumber.serialNumber = r.u32();
    const Bytes monthYear = r.take(2);
    t.vuSerialNumber.date_Month = monthYear[0];
    t.vuSerialNumber.date_Year = monthYear[1];
    t.vuSerialNumber.equipmentType = r.u8();
    t.vuSerialNumber.manufacturerCode = r.u8();
    r.copyTo(t.vuSoftwareVersion);
    t.vuSoftInstallationDate = r.u32();
    t.vuManufacturingDate = r.u32();
    r.copyTo(t.vuApprovalNumber);
}

} // namespace

void TVuTechnicalData::UpdateVuIdentificationData(Bytes p)
{
    ByteReader r(p);
    readIdentification(*this, r);
}

void TVuTechnicalData::UpdateVuIdentificationData2(Bytes p)
{
    ByteReader r(p);
    readIdentification(*this, r);
    vuGeneration = r.u8();
    vuAbility = r.u8() & 0x01;
}

// The three generations share the first 167 bytes of a calibration record; what the longer
// second-generation records add (seals and later additions) is not read.
void TVuTechnicalData::UpdateVuCalibrationData(Bytes p, int count)
{
    appendRecords(p, count, VuSize::Calibration, vuCalibrations, [](ByteReader &r) { return calibration(r); });
    noOfVuCalibrationRecords = int(vuCalibrations.size());
}

void TVuTechnicalData::UpdateVuCalibrationData2(Bytes p, int count) { UpdateVuCalibrationData(p, count); }

void TVuTechnicalData::UpdateVuCalibrationData2_2(Bytes p, int count) { UpdateVuCalibrationData(p, count); }
