/*
 * Tells card files from vehicle unit files by their first bytes and reads card files block by
 * block into the EF objects of TTachoFile. Each block is a three-byte tag, a two-byte length and
 * its data; the tag gives an id, and the id picks the object to build or, for signatures, the slot
 * to fill. Block order matters, since the latest application identification sets the card type and
 * record counts used to decode the blocks after it. Damaged input sets parseError and ends the
 * loop, but what was decoded before it stays.
 */
#include "tacho/TTachoFile.h"

#include "tacho/card/CardEFs.h"
#include "tacho/card/CardSignatureSlots.h"
#include "tacho/vu/VuObjects.h"

#include <algorithm>
#include <exception>

// Constructor and destructor are defined here because the EF objects are held through unique_ptr,
// which needs the complete types to delete them; the headers included above supply those.
TTachoFile::TTachoFile() = default;
TTachoFile::~TTachoFile() = default;

// Looks at the first two bytes only: 00 02 is a card, 76 followed by 01, 21 or 31 a vehicle unit.
// A start of 76 02 stays undefined, as does input of three bytes or fewer.
void TTachoFile::detect(Bytes data)
{
    srcType = SRC_TYPE_UNDEFINED;
    if (data.size() <= 3)
        return;
    const Bytes head = ByteReader(data).peek(3);
    if (head[0] == 0x00 && head[1] == 0x02)
        srcType = SRC_TYPE_CARD;
    else if (head[0] == 0x76 && (head[1] == 0x01 || head[1] == 0x21 || head[1] == 0x31))
        srcType = SRC_TYPE_VU;
}

// Maps a tag to an id: two bytes of file id, high byte first, then the appendix. The tag 05 02 01
// gives 0x0502 and appendix 01, so the result is the events id plus EF_SIGNATUTE_TAG.
int TTachoFile::GetFileId(Bytes tagData)
{
    if (tagData.size() < 3)
        return EF_UNDEFINED_FID;
    const unsigned fid = readBigEndianUInt2(tagData);
    const uint8_t appendix = tagData[2];
    int id = EF_UNDEFINED_FID;
    switch (fid) {
    case 0x0002: id = EF_ICC_FID; break;
    case 0x0005: id = EF_IC_FID; break;
    case 0xC100: id = EF_CARD_CERTIFICATE_FID; break;
    // The one file id whose meaning depends on the appendix: 02 selects the second CA certificate,
    // anything else the first.
    case 0xC108: id = appendix == 0x02 ? EF_CA_CERTIFICATE_FID2 : EF_CA_CERTIFICATE_FID; break;
    case 0xC101: id = EF_CARD_CERTIFICATE_FID2; break;
    case 0x0501: id = EF_APPLICATION_IDENTIFICATION_FID; break;
    case 0x0520: id = EF_IDENTIFICATION_FID; break;
    case 0x050E: id = EF_CARD_DOWNLOAD_DC_FID; break;
    case 0x0521: id = EF_DRIVING_LECENCE_INFO_FID; break;
    case 0x0502: id = EF_EVENTS_DATA_FID; break;
    case 0x0503: id = EF_FAULTS_DATA_FID; break;
    case 0x0504: id = EF_DRIVER_ACTIVITY_DATA_FID; break;
    case 0x0505: id = EF_VEHICLES_USED_FID; break;
    case 0x0506: id = EF_PLACES_FID; break;
    case 0x0507: id = EF_CURRENT_USAGE_FID; break;
    case 0x0508: id = EF_CONTROL_ACTIVITY_DATA_FID; break;
    case 0x0522: id = EF_SPECIFIC_CONDITIONS_FID; break;
    case 0x0509: id = EF_CARD_DOWNLOAD_WC_FID; break;
    case 0x050A: id = EF_CALIBRATION_FID; break;
    case 0x050B: id = EF_SENSOR_INSTALLATION_DATA_FID; break;
    case 0x050C: id = EF_CONTROLLER_ACTIVITY_DATA_FID; break;
    case 0x050D: id = EF_COMPANY_ACTIVITY_DATA_FID; break;
    default: break;
    }
    // Appendixes 00 and 02 mark data, 01 and 03 its signature. Data of both generations shares one
    // id, so the caller must look at the appendix as well. An unknown file stays undefined instead
    // of turning into a signature id by the addition.
    switch (appendix) {
    case 0x00:
    case 0x02: return id;
    case 0x01:
    case 0x03: return id == EF_UNDEFINED_FID ? id : id + EF_SIGNATUTE_TAG;
    default: return EF_UNDEFINED_FID;
    }
}

namespace {

// Card type and record counts declared by the latest EF_Application_Identification;
// they shape the EFs that follow it.
struct CardLayout {
    // These defaults apply to blocks that come before any application identification: a driver
    // card with no records declared.
    int cardType = DRIVER_CARD;
    int eventsPerType = 0;
    int faultsPerType = 0;
    int vehicleRecords = 0;
    int placeRecords = 0;
    int calibrationRecords = 0;
    int controlActivityRecords = 0;
    int companyActivityRecords = 0;

    // Replaces every field, so nothing of an earlier identification is mixed with the new one.
    void take(const TEF_Application_Identification &a)
    {
        cardType = a.typeOfTachographCardId;
        eventsPerType = a.noOfEventsPerType;
        faultsPerType = a.noOfFaultsPerType;
        vehicleRecords = a.noOfCardVehicleRecords;
        placeRecords = a.noOfCardPlaceRecords;
        calibrationRecords = a.noOfCalibrationRecords;
        controlActivityRecords = a.noOfControlActivityRecords;
        companyActivityRecords = a.noOfCompanyActivityRecords;
    }
};

// DriversParse sets these to zero before reading. A counter added to decodeBlock must be listed
// here too, or it would go on counting from one parse to the next.
constexpr int TDriverCardFile::*BlockCounters[] = {
    &TDriverCardFile::ef_Icc, &TDriverCardFile::ef_Ic, &TDriverCardFile::ef_Application_Identification,
    &TDriverCardFile::ef_Card_Certificate, &TDriverCardFile::ef_CA_Certificate, &TDriverCardFile::ef_CA_Certificate2,
    &TDriverCardFile::ef_Card_Certificate2, &TDriverCardFile::ef_Identification, &TDriverCardFile::ef_Card_Download,
    &TDriverCardFile::ef_Driving_Licence_Info, &TDriverCardFile::ef_Events_Data, &TDriverCardFile::ef_Faults_Data,
    &TDriverCardFile::ef_Driver_Activity_Data, &TDriverCardFile::ef_Vehicles_Used, &TDriverCardFile::ef_Places,
    &TDriverCardFile::ef_Current_Usage, &TDriverCardFile::ef_Control_Activity_Data,
    &TDriverCardFile::ef_Specific_Conditions, &TDriverCardFile::ef_Calibration,
    &TDriverCardFile::ef_Sensor_Installation_Data, &TDriverCardFile::ef_Controller_Activity_Data,
    &TDriverCardFile::ef_Company_Activity_Data};

constexpr size_t Gen1SignatureSize = 128;
constexpr uint8_t Gen2SignatureAppendix = 0x03;

// A signature block's appendix tells its generation: 03 the second, whose signatures of the
// larger curves are 128 (brainpoolP512r1) or 132 bytes (NIST P-521) long. Under appendix 01
// only a block of 128 bytes can be a first-generation RSA signature; one of any other length
// is kept as a second-generation signature, as it always was.
bool isGen1Signature(uint8_t appendix, size_t size)
{
    return appendix != Gen2SignatureAppendix && size == Gen1SignatureSize;
}

// Stores the block in the first slot listed for its id. An id without a slot, such as that of an
// unknown file, leaves everything unchanged.
void keepSignature(TTachoFile &f, int id, uint8_t appendix, Bytes block)
{
    for (const TCardSignatureSlot &slot : CardSignatureSlots) {
        if (slot.id != id)
            continue;
        if (isGen1Signature(appendix, block.size())) {
            TDriversSignature &s = f.*slot.gen1;
            s.fileId = id;
            std::copy(block.begin(), block.end(), s.buf);
        } else {
            TDriversSignature2 &s = f.*slot.gen2;
            s.ssize = uint32_t(block.size());
            s.fileId = id;
            // Cleared first, so that a short signature kept over a longer one leaves no old bytes
            // behind it. A block larger than the buffer is cut to the buffer's size.
            std::fill(std::begin(s.buf), std::end(s.buf), uint8_t(0));
            const Bytes kept = block.first(std::min(block.size(), sizeof s.buf));
            std::copy(kept.begin(), kept.end(), s.buf);
        }
        return;
    }
}

// Makes the object of the block's generation: appendix 02 the second, else the first.
template <class G1, class G2, class... Args>
void makeEF(bool secondGeneration, std::unique_ptr<G1> &gen1, std::unique_ptr<G2> &gen2, Bytes block, Args... args)
{
    // Only the pointer of the chosen generation changes. A repeated block replaces the object made
    // before, so the last one in the file counts.
    if (secondGeneration)
        gen2 = std::make_unique<G2>(block, args...);
    else
        gen1 = std::make_unique<G1>(block, args...);
}

// Builds the object first and counts it afterwards, so a block whose constructor throws is not
// counted.
void decodeBlock(TTachoFile &f, int id, uint8_t appendix, Bytes block, CardLayout &layout)
{
    const bool gen2 = appendix == 0x02;
    TDriverCardFile &n = f.driverCardFileRec;
    switch (id) {
    case EF_ICC_FID:
        f.EF_ICC = std::make_unique<TEF_ICC>(block);
        ++n.ef_Icc;
        break;
    case EF_IC_FID:
        f.EF_IC = std::make_unique<TEF_IC>(block);
        ++n.ef_Ic;
        break;
    // The certificates have a separate id for each generation, so their cases build one fixed type
    // and do not use makeEF.
    case EF_CARD_CERTIFICATE_FID:
        f.EF_Card_Certificate = std::make_unique<TEF_Card_Certificate>(block);
        ++n.ef_Card_Certificate;
        break;
    case EF_CA_CERTIFICATE_FID:
        f.EF_CA_Certificate = std::make_unique<TEF_CA_Certificate>(block);
        ++n.ef_CA_Certificate;
        break;
    case EF_CARD_CERTIFICATE_FID2:
        f.EF_Card_Certificate2 = std::make_unique<TEF_Card_Certificate2>(block);
        ++n.ef_Card_Certificate2;
        break;
    case EF_CA_CERTIFICATE_FID2:
        f.EF_CA_Certificate2 = std::make_unique<TEF_CA_Certificate2>(block);
        ++n.ef_CA_Certificate2;
        break;
    case EF_APPLICATION_IDENTIFICATION_FID:
        makeEF(gen2, f.EF_Application_Identification, f.EF_Application_Identification2, block);
        // Must follow makeEF, which creates the object read here. From now on the counts of this
        // generation apply to all later blocks, until another identification comes.
        layout.take(gen2 ? *f.EF_Application_Identification2 : *f.EF_Application_Identification);
        ++n.ef_Application_Identification;
        break;
    case EF_IDENTIFICATION_FID:
        makeEF(gen2, f.EF_Identification, f.EF_Identification2, block, layout.cardType);
        ++n.ef_Identification;
        break;
    case EF_CARD_DOWNLOAD_DC_FID:
    // Both download files end in the same object and counter; the card type passed along is what
    // differs.
    case EF_CARD_DOWNLOAD_WC_FID:
        makeEF(gen2, f.EF_Card_Download, f.EF_Card_Download2, block, layout.cardType);
        ++n.ef_Card_Download;
        break;
    case EF_DRIVING_LECENCE_INFO_FID:
        makeEF(gen2, f.EF_Driving_Licence_Info, f.EF_Driving_Licence_Info2, block);
        ++n.ef_Driving_Licence_Info;
        break;
    case EF_EVENTS_DATA_FID:
        makeEF(gen2, f.EF_Events_Data, f.EF_Events_Data2, block, layout.eventsPerType);
        ++n.ef_Events_Data;
        break;
    case EF_FAULTS_DATA_FID:
        makeEF(gen2, f.EF_Faults_Data, f.EF_Faults_Data2, block, layout.faultsPerType);
        ++n.ef_Faults_Data;
        break;
    case EF_DRIVER_ACTIVITY_DATA_FID:
        makeEF(gen2, f.EF_Driver_Activity_Data, f.EF_Driver_Activity_Data2, block);
        ++n.ef_Driver_Activity_Data;
        break;
    case EF_VEHICLES_USED_FID:
        makeEF(gen2, f.EF_Vehicles_Used, f.EF_Vehicles_Used2, block, layout.vehicleRecords);
        ++n.ef_Vehicles_Used;
        break;
    case EF_PLACES_FID:
        makeEF(gen2, f.EF_Places, f.EF_Places2, block, layout.placeRecords);
        ++n.ef_Places;
        break;
    case EF_CURRENT_USAGE_FID:
        makeEF(gen2, f.EF_Current_Usage, f.EF_Current_Usage2, block);
        ++n.ef_Current_Usage;
        break;
    case EF_CONTROL_ACTIVITY_DATA_FID:
        makeEF(gen2, f.EF_Control_Activity_Data, f.EF_Control_Activity_Data2, block);
        ++n.ef_Control_Activity_Data;
        break;
    case EF_SPECIFIC_CONDITIONS_FID:
        makeEF(gen2, f.EF_Specific_Conditions, f.EF_Specific_Conditions2, block, layout.cardType);
        ++n.ef_Specific_Conditions;
        break;
    case EF_CALIBRATION_FID:
        makeEF(gen2, f.EF_Calibration, f.EF_Calibration2, block, layout.calibrationRecords);
        ++n.ef_Calibration;
        break;
    case EF_SENSOR_INSTALLATION_DATA_FID:
        makeEF(gen2, f.EF_Sensor_Installation_Data, f.EF_Sensor_Installation_Data2, block);
        ++n.ef_Sensor_Installation_Data;
        break;
    case EF_CONTROLLER_ACTIVITY_DATA_FID:
        makeEF(gen2, f.EF_Controller_Activity_Data, f.EF_Controller_Activity_Data2, block,
               layout.controlActivityRecords);
        ++n.ef_Controller_Activity_Data;
        break;
    case EF_COMPANY_ACTIVITY_DATA_FID:
        makeEF(gen2, f.EF_Company_Activity_Data, f.EF_Company_Activity_Data2, block,
               layout.companyActivityRecords);
        ++n.ef_Company_Activity_Data;
        break;
    default:
        keepSignature(f, id, appendix, block); // signatures of the signed EFs; anything else is skipped
        break;
    }
}

constexpr size_t TagSize = 3;

} // namespace

// Returns true only when the input was read to its end without an error. Empty input counts as
// success, with all counters at zero.
bool TTachoFile::DriversParse(Bytes data)
{
    driverCardFileRec.active = true;
    for (int TDriverCardFile::*counter : BlockCounters)
        driverCardFileRec.*counter = 0;
    parseError = 0;

    CardLayout layout;
    ByteReader in(data);
    try {
        while (!in.atEnd()) {
            // One or two bytes left over cannot be a tag and mark the file as damaged.
            if (in.remaining() < TagSize) {
                parseError = 1;
                break;
            }
            const Bytes tag = in.take(TagSize);
            const int id = GetFileId(tag);
            const size_t length = in.u16();
            // The length counts the data alone: a block of length 25 takes 30 bytes with tag and
            // length. A block cut short by the end of the file is not decoded at all.
            if (in.remaining() < length) {
                parseError = 1;
                break;
            }
            decodeBlock(*this, id, tag[2], in.take(length), layout);
        }
    } catch (const std::exception &) {
        // An exception from the reader or from an EF constructor ends the parse like any other
        // damage and does not reach the caller.
        parseError = 1;
    }
    return parseError == 0;
}
