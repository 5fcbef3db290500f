#include "tacho/vu/TVuTechnicalData.h"

using namespace VuRecord;

namespace {

void readIdentification(TVuTechnicalData &t, ByteReader &r, size_t approvalSize)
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
    r.copyTo(t.vuApprovalNumber, approvalSize);
}

} // namespace

void TVuTechnicalData::UpdateVuIdentificationData(Bytes p)
{
    ByteReader r(p);
    readIdentification(*this, r, VuSize::ApprovalNumber1);
}

void TVuTechnicalData::UpdateVuIdentificationData2(Bytes p)
{
    ByteReader r(p);
    // The record's size tells its layout: the 124 bytes of the version 2 units hold a 16-byte
    // approval number and end with it; the 118 of the earlier ones an 8-byte number followed by
    // the generation and the abilities, which are read wherever the record holds them.
    const bool longApproval = p.size() >= VuSize::Identification2_2;
    readIdentification(*this, r, longApproval ? VuSize::ApprovalNumber2_2 : VuSize::ApprovalNumber1);
    if (r.remaining() >= 2) {
        vuGeneration = r.u8();
        vuAbility = r.u8() & 0x01;
    }
}

void TVuTechnicalData::UpdateVuCalibrationData(Bytes p, int count)
{
    appendRecords(p, count, VuSize::Calibration1, vuCalibrations, [](ByteReader &r) { return calibration(r, 1); });
    noOfVuCalibrationRecords = int(vuCalibrations.size());
}

// Both second-generation versions carry the workshop card's generation after its number, and
// add seals and later fields after the next calibration date; those are not read.
void TVuTechnicalData::UpdateVuCalibrationData2(Bytes p, int count)
{
    appendRecords(p, count, VuSize::Calibration2, vuCalibrations, [](ByteReader &r) { return calibration(r, 2); });
    noOfVuCalibrationRecords = int(vuCalibrations.size());
}

void TVuTechnicalData::UpdateVuCalibrationData2_2(Bytes p, int count) { UpdateVuCalibrationData2(p, count); }
