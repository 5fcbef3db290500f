// The walk over a VU download: one transfer after the other, each introduced by 0x76 and
// its transfer response parameter (TREP).

#include "tacho/TTachoFile.h"
#include "tacho/vu/VuObjects.h"

#include <algorithm>
#include <exception>

namespace {

// GetTrep checks it at the start of a transfer, and technicalData2 looks for it to find where its
// transfer stops.
constexpr uint8_t kVuTag = 0x76;

// Arrays of a second-generation technical data transfer after the calibrations: VU cards,
// ITS consents and power supply interruptions (skipped), then the signature.
constexpr int kMaxTechnicalTailArrays = 4;

// Bit 0x20 is set in both second-generation ranges: 0x01 gives false, 0x21 and 0x31 give true.
bool isSecondGeneration(uint8_t trepByte) { return (trepByte & 0x20) || (trepByte & 0x30) == 0x30; }

// Copies at most kMaxSignatureSize bytes, while ssize records the length received, so ssize can be
// larger than the number of bytes kept.
void keepSignature(TVuSignedData &d, Bytes sig)
{
    d.signature.assign(sig.begin(), sig.begin() + std::min(sig.size(), TVuSignedData::kMaxSignatureSize));
    d.ssize = int(sig.size());
}

void keepRawData(TVuSignedData &d, Bytes raw)
{
    d.rawData.assign(raw.begin(), raw.end());
    d.rawSize = int(raw.size());
}

// Decodes one transfer per call from the reader it shares with VehiclesParse. A method starts
// right after the tag and TREP and must consume everything up to the end of the signature, because
// the main loop expects the next tag at the position it leaves. Read errors leave as exceptions,
// which VehiclesParse catches.
class VuTransferReader {
public:
    VuTransferReader(TTachoFile &file, ByteReader &reader) : f(file), r(reader) {}

    void overview1();
    void overview2();
    void activities1();
    void activities2(bool version2);
    void eventsFaults1();
    void eventsFaults2();
    void detailedSpeed1();
    void detailedSpeed2();
    void technicalData1();
    void technicalData2(bool version2);

private:
    // Counted records of a first-generation transfer: the count (1 or 2 bytes), then the
    // records. The byte count is checked against what is left before anything is kept.
    Bytes counted(int countBytes, size_t recordSize, int &count)
    {
        // The count alone fixes the length: 300 activity changes of 2 bytes take 600 bytes, and a
        // count of zero takes none.
        count = int(countBytes == 1 ? r.u8() : r.u16());
        return r.take(size_t(count) * recordSize);
    }

    // One record array: recordType, recordSize, noOfRecords, then the records. For the
    // overview's certificates and signature the count is taken as 1 whatever it says.
    Bytes array(TRecordArray &ra, bool countIsOne = false)
    {
        ra.recordType = r.u8();
        ra.recordSize = int(r.u16());
        const int declared = int(r.u16());
        ra.noOfRecords = countIsOne ? 1 : declared;
        // The header's five bytes are already read, so this is the offset of the first record
        // within the download, not of the header.
        ra.position = int(r.pos());
        const Bytes b = r.take(size_t(ra.recordSize) * size_t(ra.noOfRecords));
        ra.size = int(b.size());
        // The records are copied into ra, but the returned bytes are still those of the reader, so
        // they stay usable after ra is filled again.
        ra.records.assign(b.begin(), b.end());
        return b;
    }

    // The first record of an array that holds one value; nothing when it has no record.
    static bool firstRecord(const TRecordArray &ra, Bytes b, ByteReader &out)
    {
        if (ra.noOfRecords < 1)
            return false;
        // Limiting the reader to one record keeps a short record from being completed with bytes
        // of the next one.
        out = ByteReader(b.first(size_t(ra.recordSize)));
        return true;
    }

    void signature1(TVuSignedData &d, size_t start)
    {
        // The signature is taken first so that the raw data, which runs from start to the current
        // position, includes it. The tag and TREP lie before start and are left out.
        keepSignature(d, r.take(VuSize::Signature1));
        keepRawData(d, r.data().subspan(start, r.pos() - start));
    }

    void signature2(TVuSignedData &d, size_t start)
    {
        // This fills TempRA again, so the caller must be done with the count of its previous
        // array. The raw data also holds the array headers, the signature's among them.
        keepSignature(d, array(f.TempRA));
        keepRawData(d, r.data().subspan(start, r.pos() - start));
    }

    TTachoFile &f;
    ByteReader &r;
};

void VuTransferReader::overview1()
{
    // Fields are written straight into the shared object, so what was read before a failure stays
    // there.
    TVuOverview &o = *f.VuOverview;
    const size_t start = r.pos();
    const Bytes msCert = r.take(VuSize::Certificate1);
    o.memberStateCertificate.assign(msCert.begin(), msCert.end());
    const Bytes vuCert = r.take(VuSize::Certificate1);
    o.vuCertificate.assign(vuCert.begin(), vuCert.end());
    r.copyTo(o.vehicleIdentificationNumber);
    o.vehicleRegistrationIdentification = VuRecord::registrationIdentification(r);
    o.currentDateTime = r.u32();
    o.minDownloadableTime = r.u32();
    o.maxDownloadableTime = r.u32();
    o.cardSlotsStatus = r.u8();
    o.UpdateVuDownloadActivityData(r, 1);
    // Each counted call overwrites n, so the records have to be handed over before the next call.
    int n = 0;
    Bytes b = counted(1, VuSize::CompanyLocks1, n);
    o.UpdateVuCompanyLocksData(b, n);
    b = counted(1, VuSize::ControlActivity1, n);
    o.UpdateVuControlActivityData(b, n);
    signature1(o, start);
}

void VuTransferReader::overview2()
{
    TVuOverview &o = *f.VuOverview;
    auto keepCertificate = [](std::vector<uint8_t> &dst, Bytes b) {
        // Bytes beyond MaxCertificate are dropped, but the array has been consumed whole, so the
        // next one still starts at the right place.
        dst.assign(b.begin(), b.begin() + std::min(b.size(), VuSize::MaxCertificate));
    };
    keepCertificate(o.memberStateCertificate, array(f.MemberStateCertificateRA, true));
    keepCertificate(o.vuCertificate, array(f.VuCertificateRA, true));

    // Starts empty and is pointed at the first record of one array after the other. Where an array
    // has no record, the field keeps its earlier value.
    ByteReader rec(Bytes{});
    const Bytes vin = array(f.VehicleIdentificationNumberRA);
    if (firstRecord(f.VehicleIdentificationNumberRA, vin, rec))
        rec.copyTo(o.vehicleIdentificationNumber);
    const Bytes vrn = array(f.VehicleRegistrationNumberRA);
    if (firstRecord(f.VehicleRegistrationNumberRA, vrn, rec)) {
        // Some first-version units send the registration number without its nation.
        if (f.VehicleRegistrationNumberRA.recordSize == 14) {
            // The 14 bytes are a code page and 13 characters, against 15 bytes with the nation in
            // front. Resetting the identification first makes sure that no nation from an earlier
            // overview remains.
            o.vehicleRegistrationIdentification = TVehicleRegistrationIdentification();
            o.vehicleRegistrationIdentification.vehicleRegistrationNumber.codePage = rec.u8();
            rec.copyTo(o.vehicleRegistrationIdentification.vehicleRegistrationNumber.vehicleRegNumber);
        } else {
            o.vehicleRegistrationIdentification = VuRecord::registrationIdentification(rec);
        }
    }
    const Bytes now = array(f.CurrentDateTimeRA);
    if (firstRecord(f.CurrentDateTimeRA, now, rec))
        o.currentDateTime = rec.u32();
    const Bytes period = array(f.VuDownloadablePeriodRA);
    if (firstRecord(f.VuDownloadablePeriodRA, period, rec)) {
        o.minDownloadableTime = rec.u32();
        o.maxDownloadableTime = rec.u32();
    }
    const Bytes cardSlots = array(f.CardSlotsStatusRA);
    if (firstRecord(f.CardSlotsStatusRA, cardSlots, rec))
        o.cardSlotsStatus = rec.u8();
    const Bytes download = array(f.VuDownloadActivityDataRA);
    if (firstRecord(f.VuDownloadActivityDataRA, download, rec))
        o.UpdateVuDownloadActivityData(rec, 2);
    const Bytes locks = array(f.VuCompanyLocksRA);
    // An empty array passes a count of zero here, so no check with firstRecord is needed.
    o.UpdateVuCompanyLocksData2(locks, f.VuCompanyLocksRA.noOfRecords);
    const Bytes controls = array(f.VuControlActivityRA);
    o.UpdateVuControlActivityData2(controls, f.VuControlActivityRA.noOfRecords);

    keepSignature(o, array(f.SignatureRA, true));
    // The signed records, in the order the VU sent them.
    o.rawData.clear();
    // Unlike in the other transfers, the raw data leaves out the array headers, the certificates
    // and the signature, so it is joined from the pieces instead of cut out as one range.
    o.rawData.reserve(vin.size() + vrn.size() + now.size() + period.size() + cardSlots.size() + download.size() +
                      locks.size() + controls.size());
    for (Bytes b : {vin, vrn, now, period, cardSlots, download, locks, controls})
        o.rawData.insert(o.rawData.end(), b.begin(), b.end());
    o.rawSize = int(o.rawData.size());
}

// Builds the day in a local object and adds it to VuActivities only once the signature is read, so
// a transfer that breaks off leaves no partial day. Days are kept in download order, and a day
// sent twice is kept twice.
void VuTransferReader::activities1()
{
    const size_t start = r.pos();
    const uint32_t day = r.u32();
    const uint32_t odometer = r.u24();
    auto a = std::make_unique<TVehicle_Activities>(day, odometer);
    int n = 0;
    Bytes b = counted(2, VuSize::CardIW1, n);
    a->UpdateCardIWData(b, n);
    // An activity change is one 16-bit word, hence the record size of 2.
    b = counted(2, 2, n);
    a->UpdateActivityChangeData(b, n);
    // This count is one byte wide, unlike the two-byte counts around it; a wrong width would shift
    // everything behind it.
    b = counted(1, VuSize::PlaceDailyWorkPeriod1, n);
    a->UpdatePlaceDailyWorkPeriodData(b, n);
    b = counted(2, VuSize::SpecificCondition, n);
    a->UpdateSpecificConditionData(b, n);
    signature1(*a, start);
    f.VuActivities.push_back(std::move(a));
}

// The arrays are told apart by their order alone: recordType is stored but not compared. Each
// array call overwrites TempRA, so its record count must be used before the next call.
void VuTransferReader::activities2(bool version2)
{
    const size_t start = r.pos();
    TRecordArray &ra = f.TempRA;
    ByteReader rec(Bytes{});
    // These stay 0 when the day or the odometer array has no record.
    uint32_t day = 0, odometer = 0;
    Bytes b = array(ra);
    if (firstRecord(ra, b, rec))
        day = rec.u32();
    b = array(ra);
    if (firstRecord(ra, b, rec))
        odometer = rec.u24();
    auto a = std::make_unique<TVehicle_Activities>(day, odometer);
    b = array(ra);
    a->UpdateCardIWData2(b, ra.noOfRecords);
    b = array(ra);
    a->UpdateActivityChangeData(b, ra.noOfRecords);
    b = array(ra);
    a->UpdatePlaceDailyWorkPeriodData2(b, ra.noOfRecords);
    b = array(ra);
    a->UpdateGNSSADData(b, ra.noOfRecords, version2);
    b = array(ra);
    a->UpdateSpecificConditionData(b, ra.noOfRecords);
    // Both arrays are read only to get past them, since signature2 takes whatever array comes next
    // as the signature.
    if (version2) {
        array(ra); // border crossings
        array(ra); // load/unload operations
    }
    signature2(*a, start);
    f.VuActivities.push_back(std::move(a));
}

void VuTransferReader::eventsFaults1()
{
    const size_t start = r.pos();
    auto e = std::make_unique<TVuEventFault>();
    int n = 0;
    Bytes b = counted(1, VuSize::Fault1, n);
    e->UpdateVuFaultData(b, n);
    b = counted(1, VuSize::Event1, n);
    e->UpdateVuEventData(b, n);
    // No count precedes the control data, so its fixed size is taken directly.
    e->UpdateVuOverSpeedingControlData(r.take(VuSize::OverSpeedingControl));
    b = counted(1, VuSize::OverSpeedingEvent1, n);
    e->UpdateVuOverSpeedingEventData(b, n);
    b = counted(1, VuSize::TimeAdjustment1, n);
    e->UpdateVuTimeAdjustmentData(b, n);
    signature1(*e, start);
    // Replaces the object of an earlier transfer, and does so only after a complete read, so a
    // failed transfer leaves the earlier one in place.
    f.VuEventFault = std::move(e);
}

void VuTransferReader::eventsFaults2()
{
    const size_t start = r.pos();
    TRecordArray &ra = f.TempRA;
    auto e = std::make_unique<TVuEventFault>();
    Bytes b = array(ra);
    e->UpdateVuFaultData2(b, ra.noOfRecords);
    b = array(ra);
    e->UpdateVuEventData2(b, ra.noOfRecords);
    b = array(ra);
    // Only the first record is used; without one the control data keeps its defaults.
    if (ra.noOfRecords > 0)
        e->UpdateVuOverSpeedingControlData(b.first(size_t(ra.recordSize)));
    b = array(ra);
    e->UpdateVuOverSpeedingEventData2(b, ra.noOfRecords);
    b = array(ra);
    e->UpdateVuTimeAdjustmentData2(b, ra.noOfRecords);
    signature2(*e, start);
    f.VuEventFault = std::move(e);
}

void VuTransferReader::detailedSpeed1()
{
    const size_t start = r.pos();
    auto s = std::make_unique<TVuDetailedSpeedData>();
    int n = 0;
    // With one block per minute a full day has 1440 blocks, more than a one-byte count could
    // express.
    const Bytes b = counted(2, VuSize::DetailedSpeedBlock, n);
    s->UpdateVuDetailedSpeedData(b, n);
    signature1(*s, start);
    f.VuDetailedSpeedData = std::move(s);
}

void VuTransferReader::detailedSpeed2()
{
    const size_t start = r.pos();
    auto s = std::make_unique<TVuDetailedSpeedData>();
    const Bytes b = array(f.TempRA);
    // The count has to be used here, before signature2 fills TempRA with the signature's array.
    s->UpdateVuDetailedSpeedData(b, f.TempRA.noOfRecords);
    signature2(*s, start);
    f.VuDetailedSpeedData = std::move(s);
}

void VuTransferReader::technicalData1()
{
    const size_t start = r.pos();
    auto t = std::make_unique<TVuTechnicalData>();
    t->UpdateVuIdentificationData(r.take(VuSize::Identification1));
    // The paired sensor data is not kept, but it has to be skipped to reach the calibration count.
    r.skip(VuSize::SensorPaired1);
    int n = 0;
    const Bytes b = counted(1, VuSize::Calibration1, n);
    t->UpdateVuCalibrationData(b, n);
    signature1(*t, start);
    f.VuTechnicalData = std::move(t);
}

void VuTransferReader::technicalData2(bool version2)
{
    const size_t start = r.pos();
    TRecordArray &ra = f.TempRA;
    auto t = std::make_unique<TVuTechnicalData>();
    Bytes b = array(ra);
    if (ra.noOfRecords > 0)
        t->UpdateVuIdentificationData2(b.first(size_t(ra.recordSize)));
    // These two results are dropped; the calls only move the reader on to the calibrations.
    array(ra); // paired sensors
    array(ra); // external GNSS facility couplings
    b = array(ra);
    if (version2)
        t->UpdateVuCalibrationData2_2(b, ra.noOfRecords);
    else
        t->UpdateVuCalibrationData2(b, ra.noOfRecords);
    // Units leave out arrays they have nothing for, so the transfer ends where the file ends
    // or the next transfer's tag begins (record types are never 0x76); the last array is the
    // signature.
    Bytes sig;
    int tail = 0;
    // Each pass overwrites sig, so the array read last counts as the signature. If the signature
    // follows the calibrations directly, the loop ends with tail at 1; with all three optional
    // arrays it ends at 4.
    do {
        sig = array(ra);
        ++tail;
    } while (tail < kMaxTechnicalTailArrays && !r.atEnd() && r.peek(1)[0] != kVuTag);
    // signature2 would read one array too many here, because the loop has already consumed the
    // signature.
    keepSignature(*t, sig);
    keepRawData(*t, r.data().subspan(start, r.pos() - start));
    f.VuTechnicalData = std::move(t);
}

} // namespace

// Clears the results of an earlier parse, then decodes transfer after transfer until the data ends
// or an error stops it. On an error it returns false, but the transfers decoded up to then stay in
// the object. Empty data never enters the loop and counts as success.
bool TTachoFile::VehiclesParse(Bytes data)
{
    vehicleCardFileRec.active = true;
    vehicleCardFileRec.vu_Overview = vehicleCardFileRec.vu_Activities = vehicleCardFileRec.vu_Events_Faults = 0;
    vehicleCardFileRec.vu_Detailed_Speed = vehicleCardFileRec.vu_Technical = 0;
    vehicleCardFileRec.vehicleOverview_id = vehicleCardFileRec.vehicles_id = 0;
    vehicleCardFileRec.vin.clear();
    vehicleCardFileRec.vrn.clear();
    VuActivities.clear();
    // Created up front because overview1 and overview2 write through the pointer without checking
    // it. It is therefore set even when the download has no overview, whereas the three pointers
    // below stay null until their transfer is read.
    VuOverview = std::make_unique<TVuOverview>();
    VuEventFault.reset();
    VuDetailedSpeedData.reset();
    VuTechnicalData.reset();
    parseError = 0;

    ByteReader r(data);
    VuTransferReader t(*this, r);
    try {
        while (!r.atEnd()) {
            // A single leftover byte cannot hold both the tag and the TREP.
            if (r.remaining() < 2) {
                parseError = 1;
                break;
            }
            const Bytes tag = r.take(2);
            const int trep = GetTrep(tag);
            // Set before decoding, so genType ends up with the generation of the last transfer
            // reached, even if that one fails.
            genType = isSecondGeneration(tag[1]) ? 2 : 1;
            switch (trep) {
            // In each case the counter is raised after the decoder returns, so a transfer that
            // throws is not counted.
            case TREP_OVERVIEW: t.overview1(); ++vehicleCardFileRec.vu_Overview; break;
            case TREP_OVERVIEW_2:
            case TREP_OVERVIEW_2_2: t.overview2(); ++vehicleCardFileRec.vu_Overview; break;
            case TREP_ACTIVITIES: t.activities1(); ++vehicleCardFileRec.vu_Activities; break;
            case TREP_ACTIVITIES_2: t.activities2(false); ++vehicleCardFileRec.vu_Activities; break;
            case TREP_ACTIVITIES_2_2: t.activities2(true); ++vehicleCardFileRec.vu_Activities; break;
            case TREP_EVENTS_FAULTS: t.eventsFaults1(); ++vehicleCardFileRec.vu_Events_Faults; break;
            case TREP_EVENTS_FAULTS_2:
            case TREP_EVENTS_FAULTS_2_2: t.eventsFaults2(); ++vehicleCardFileRec.vu_Events_Faults; break;
            case TREP_DETAILED_SPEED: t.detailedSpeed1(); ++vehicleCardFileRec.vu_Detailed_Speed; break;
            case TREP_DETAILED_SPEED_2: t.detailedSpeed2(); ++vehicleCardFileRec.vu_Detailed_Speed; break;
            case TREP_TECHNICAL_DATA: t.technicalData1(); ++vehicleCardFileRec.vu_Technical; break;
            case TREP_TECHNICAL_DATA_2: t.technicalData2(false); ++vehicleCardFileRec.vu_Technical; break;
            case TREP_TECHNICAL_DATA_2_2: t.technicalData2(true); ++vehicleCardFileRec.vu_Technical; break;
            // A transfer has no overall length in front, so an unknown one cannot be skipped and
            // ends the walk.
            default: parseError = 1; break;
            }
            // The break inside the switch leaves only the switch; this one leaves the loop.
            if (parseError)
                break;
        }
    } catch (const std::exception &) {
        // A read past the end of a transfer or a record that does not fit its layout.
        parseError = 1;
    }
    return parseError == 0;
}

int TTachoFile::GetTrep(Bytes tagData)
{
    // Input that is too short or has another tag gives TREP_UNDEFINED, which ends up in the
    // default case of VehiclesParse.
    if (tagData.size() < 2 || tagData[0] != kVuTag)
        return TREP_UNDEFINED;
    // The low digit names the kind of transfer and the high digit, 0, 2 or 3, its variant: 0x02,
    // 0x22 and 0x32 are all activities. Detailed speed has no 0x34 case.
    switch (tagData[1]) {
    case 0x01: return TREP_OVERVIEW;
    case 0x02: return TREP_ACTIVITIES;
    case 0x03: return TREP_EVENTS_FAULTS;
    case 0x04: return TREP_DETAILED_SPEED;
    case 0x05: return TREP_TECHNICAL_DATA;
    case 0x21: return TREP_OVERVIEW_2;
    case 0x22: return TREP_ACTIVITIES_2;
    case 0x23: return TREP_EVENTS_FAULTS_2;
    case 0x24: return TREP_DETAILED_SPEED_2;
    case 0x25: return TREP_TECHNICAL_DATA_2;
    case 0x31: return TREP_OVERVIEW_2_2;
    case 0x32: return TREP_ACTIVITIES_2_2;
    case 0x33: return TREP_EVENTS_FAULTS_2_2;
    case 0x35: return TREP_TECHNICAL_DATA_2_2;
    default: return TREP_UNDEFINED;
    }
}
