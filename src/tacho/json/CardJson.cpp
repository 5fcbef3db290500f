// JSON of a decoded card download: the block counters and one member per decoded EF,
// named as the TTachoFile field and holding the EF's own field names. Times are
// ISO-8601 UTC (null for none), card numbers and names are text, raw bytes hex.

#include "core/Codec.h"
#include "tacho/json/JsonFields.h"
#include "tacho/json/TachoJson.h"
#include "tacho/TTachoFile.h"
#include "tacho/card/CardEFs.h"
#include "tacho/card/CardSignatureSlots.h"



namespace {

using namespace jsonfields;
using Obj = JsonObject;

// The output key is holderFirstName although the field is holderFirstNames. Readers of the JSON
// depend on the singular key, so the two spellings have to stay apart. Both parts go through
// decodeName because a name is kept undecoded until it is turned into text here.
Obj holderNameJson(const THolderName &n)
{
    return Obj{{"holderSurname", decodeName(n.holderSurname)}, {"holderFirstName", decodeName(n.holderFirstNames)}};
}

// Shared by the card's own serial number in iccJson and by the recording unit and sensor numbers
// in calibrationJson, so a change to its keys shows up in both places. Month and year stay two
// plain numbers and are not joined into a date.
Obj serialNumberJson(const TExtendedSerialNumber &s)
{
    return Obj{{"serialNumber", qint64(s.serialNumber)},
               {"date_Month", s.date_Month},
               {"date_Year", s.date_Year},
               {"equipmentType", s.equipmentType},
               {"manufacturerCode", s.manufacturerCode}};
}

// The approval number is written as text, while the embedder and chip identifiers are written as
// hex because they are treated as raw bytes.
Obj iccJson(const TEF_ICC &e)
{
    return Obj{{"size", e.size},
               {"clockStop", e.clockStop},
               {"cardExtendedSerialNumber", serialNumberJson(e.cardExtendedSerialNumber)},
               {"cardApprovalNumber", textJson(e.cardApprovalNumber)},
               {"cardPersonaliserID", e.cardPersonaliserID},
               {"embedderIcAssemblerId", hexJson(e.embedderIcAssemblerId)},
               {"icIdentifier", hexJson(e.icIdentifier)}};
}

Obj icJson(const TEF_IC &e)
{
    return Obj{{"size", e.size},
               {"icSerialNumber", hexJson(e.icSerialNumber)},
               {"icManufacturingReferences", hexJson(e.icManufacturingReferences)}};
}

// The caller passes the key name, which lets one function serve both card and CA certificates. The
// size is the block length taken from the EF, not the length of the bytes written: a first
// generation certificate comes in as its whole 194-byte array whatever the block length was.
Obj certificateJson(const char *field, uint16_t size, Bytes certificate)
{
    return Obj{{"size", size}, {field, hexJson(certificate)}};
}

// Serves both generations, since the second generation class derives from the first and adds no
// fields. Counts that belong to another card type or generation are written as well rather than
// left out; those fields start at 0, so a 0 here can simply mean that the count does not apply.
Obj applicationJson(const TEF_Application_Identification &e)
{
    return Obj{{"size", e.size},
               {"typeOfTachographCardId", e.typeOfTachographCardId},
               {"cardType", e.cardType},
               {"cardStructureVersion", e.cardStructureVersion},
               {"noOfEventsPerType", e.noOfEventsPerType},
               {"noOfFaultsPerType", e.noOfFaultsPerType},
               {"activityStructureLength", e.activityStructureLength},
               {"noOfCardVehicleRecords", e.noOfCardVehicleRecords},
               {"noOfCardPlaceRecords", e.noOfCardPlaceRecords},
               {"noOfGNSSADRecords", e.noOfGNSSADRecords},
               {"noOfSpecificConditionRecords", e.noOfSpecificConditionRecords},
               {"noOfCardVehicleUnitRecords", e.noOfCardVehicleUnitRecords},
               {"noOfCalibrationRecords", e.noOfCalibrationRecords},
               {"noOfControlActivityRecords", e.noOfControlActivityRecords},
               {"noOfCompanyActivityRecords", e.noOfCompanyActivityRecords}};
}

// Writes the card identification for any card type, then adds the one holder structure that
// matches e.cardType. The other holder structures exist in the object too, but hold nothing for
// this card and are not written.
Obj identificationJson(const TEF_Identification &e)
{
    const TCardIdentification &c = e.cardIdentification;
    Obj o{{"size", e.size},
          {"cardType", e.cardType},
          {"cardIdentification",
           Obj{{"cardIssuingMemberState", c.cardIssuingMemberState},
               {"cardNumber", getCardNumberString(c.cardNumber)},
               {"cardIssuingAuthorityName", decodeName(c.cardIssuingAuthorityName)},
               {"cardIssueDate", timeJson(c.cardIssueDate)},
               {"cardValidityBegin", timeJson(c.cardValidityBegin)},
               {"cardExpiryDate", timeJson(c.cardExpiryDate)}}}};
    // The key inserted differs per card type, so a reader can tell the kind of holder from the key
    // that is present.
    switch (e.cardType) {
    case DRIVER_CARD: {
        const TDriverCardHolderIdentification &h = e.driverCardHolderIdentification;
        // The birth date is a TDatef with separate year, month and day, not a count of seconds. It
        // therefore cannot go through timeJson, and an unsigned count from 1970 could not hold an
        // earlier birth date anyway.
        const TDatef &b = h.cardHolderBirthDate;
        o.insert("driverCardHolderIdentification",
                 Obj{{"cardHolderName", holderNameJson(h.cardHolderName)},
                     {"cardHolderBirthDate", Obj{{"year", b.year}, {"month", b.month}, {"day", b.day}}},
                     {"cardHolderPreferredLanguage", textJson(h.cardHolderPreferredLanguage)}});
        break;
    }
    case WORKSHOP_CARD: {
        // Names and addresses carry their code page and need decodeName and decodeAddress. The
        // language is a bare two-byte array without a code page, so textJson is used for it.
        const TWorkshopCardHolderIdentification &h = e.workshopCardHolderIdentification;
        o.insert("workshopCardHolderIdentification",
                 Obj{{"workshopName", decodeName(h.workshopName)},
                     {"workshopAddress", decodeAddress(h.workshopAddress)},
                     {"cardHolderName", holderNameJson(h.cardHolderName)},
                     {"cardHolderPreferredLanguage", textJson(h.cardHolderPreferredLanguage)}});
        break;
    }
    case CONTROL_CARD: {
        const TControlCardHolderIdentification &h = e.controlCardHolderIdentification;
        o.insert("controlCardHolderIdentification",
                 Obj{{"controlBodyName", decodeName(h.controlBodyName)},
                     {"controlBodyAddress", decodeAddress(h.controlBodyAddress)},
                     {"cardHolderName", holderNameJson(h.cardHolderName)},
                     {"cardHolderPreferredLanguage", textJson(h.cardHolderPreferredLanguage)}});
        break;
    }
    case COMPANY_CARD: {
        // A company card names no person, so there is no cardHolderName member here, unlike in the
        // three other cases.
        const TCompanyCardHolderIdentification &h = e.companyCardHolderIdentification;
        o.insert("companyCardHolderIdentification",
                 Obj{{"companyName", decodeName(h.companyName)},
                     {"companyAddress", decodeAddress(h.companyAddress)},
                     {"cardHolderPreferredLanguage", textJson(h.cardHolderPreferredLanguage)}});
        break;
    }
    // An unknown card type is not an error: the object is returned with the card identification
    // and without a holder member.
    default: break;
    }
    return o;
}

// Both values are written whatever the card type, although a driver card uses the time and a
// workshop card the count. A time still at 0 comes out as null, while an unused count comes out as
// 0, so cardType tells which one matters.
Obj cardDownloadJson(const TEF_Card_Download &e)
{
    return Obj{{"size", e.size},
               {"cardType", e.cardType},
               {"LastCardDownload", timeJson(e.LastCardDownload)},
               {"noOfCalibrationsSinceDownload", e.noOfCalibrationsSinceDownload}};
}

Obj licenceJson(const TEF_Driving_Licence_Info &e)
{
    return Obj{{"size", e.size},
               {"drivingLicenceIssuingAuthority", decodeName(e.drivingLicenceIssuingAuthority)},
               {"drivingLicenceIssuingNation", e.drivingLicenceIssuingNation},
               {"drivingLicenceNumber", textJson(e.drivingLicenceNumber)},
               {"isValid", e.isValid}};
}

// The result is an array of arrays in which the outer index is the event type group: 6 groups in
// the first generation, 11 in the second.
Obj eventsJson(const TEF_Events_Data &e)
{
    JsonArray groups;
    // A group without records is appended as well. Skipping it would shift the groups after it,
    // and their position would no longer tell the event type group.
    for (const auto &group : e.cardEventRecords)
        groups.append(arrayJson(group, [](const TCardEventRecord &r) {
            return Obj{{"eventType", r.eventType},
                       {"eventBeginTime", timeJson(r.eventBeginTime)},
                       {"eventEndTime", timeJson(r.eventEndTime)},
                       {"eventVehicleRegistration", registrationJson(r.eventVehicleRegistration)}};
        }));
    // noOfEventsPerType is the number of slots per group, not the length of the inner arrays.
    // Empty slots were dropped in decoding, so with 12 slots of which 3 are filled the inner array
    // has 3 entries.
    return Obj{{"size", e.size}, {"noOfEventsPerType", e.noOfEventsPerType}, {"cardEventRecords", groups}};
}

// Same shape as eventsJson, with two groups in both generations. Here too the outer position
// identifies the group, and an inner array can be shorter than noOfFaultsPerType.
Obj faultsJson(const TEF_Faults_Data &e)
{
    JsonArray groups;
    for (const auto &group : e.cardFaultRecords)
        groups.append(arrayJson(group, [](const TCardFaultRecord &r) {
            return Obj{{"faultType", r.faultType},
                       {"faultBeginTime", timeJson(r.faultBeginTime)},
                       {"faultEndTime", timeJson(r.faultEndTime)},
                       {"faultVehicleRegistration", registrationJson(r.faultVehicleRegistration)}};
        }));
    return Obj{{"size", e.size}, {"noOfFaultsPerType", e.noOfFaultsPerType}, {"cardFaultRecords", groups}};
}

// Writes the days in the order the decoder unrolled them from the cyclic buffer, oldest first. The
// changes of a day are not built as JSON objects but produced by a callback that writes to the
// stream.
Obj activityJson(const TEF_Driver_Activity_Data &e)
{
    JsonArray days;
    days.reserve(e.activityDailyRecords.size());
    // A year of days holds tens of thousands of changes: each day is written straight out,
    // members in name order, without a value made for it.
    for (const TCardActivityDailyRecord &day : e.activityDailyRecords) {
        // The capture binds to the element of activityDailyRecords and not to the loop variable,
        // so it stays valid after the loop. It is still a reference: the vector must not be
        // changed or destroyed while the callback can still run.
        days.append(JsonValue::streamed([&d = day](JsonStream &s) {
            s.beginObject();
            // The stream gets its members in the order of these calls, so the name order is kept
            // by hand. A new member has to be placed at its alphabetical position, for example
            // between activityDayDistance and activityPreviousRecordLength.
            s.key("activityChangeInfos");
            s.beginArray();
            for (const TCardActivityChangeInfo &c : d.activityChangeInfos) {
                s.beginObject();
                // These fields come from SetChangeInfo, which splits one 16-bit word; the word
                // itself, kept in value, is not written. The three status flags are 0 or 1 there,
                // and activity is the masked word shifted down by 11 bits.
                s.member("activity", c.activity);
                s.member("cardStatus", c.cardStatus);
                s.member("drivingStatus", c.drivingStatus);
                s.member("slot", c.slot);
                // Written as the plain number cut from the word, not as an ISO time like the other
                // times. It counts minutes from 00:00 of the record's day, so 540 stands for
                // 09:00.
                s.member("time_", c.time_);
                // end takes no argument and closes the innermost open object or array, so the
                // calls must mirror the begin calls: this one closes a change, the next one the
                // array, the last one the day.
                s.end();
            }
            s.end();
            // This counter is still raw BCD. The digits 0123 are held as 0x0123 and so appear as
            // 291, whereas vuDataBlockCounter in a vehicle record was already converted and would
            // appear as 123.
            s.member("activityDailyPresenceCounter", d.activityDailyPresenceCounter);
            s.member("activityDayDistance", d.activityDayDistance);
            s.member("activityPreviousRecordLength", d.activityPreviousRecordLength);
            // Key and value are written separately because timeJson returns a finished JSON value,
            // which is null for a date of 0.
            s.key("activityRecordDate");
            s.value(timeJson(d.activityRecordDate));
            s.member("activityRecordLength", d.activityRecordLength);
            s.end();
        }));
    }
    // The two pointers are byte offsets into the cyclic buffer on the card, not indexes into
    // activityDailyRecords. With a 5000-byte buffer, oldest 1000 and newest 200, the newest day
    // starts 5000 - 1000 + 200 = 4200 bytes after the oldest one.
    return Obj{{"size", e.size},
               {"activityPointerOldestDayRecord", e.activityPointerOldestDayRecord},
               {"activityPointerNewestRecord", e.activityPointerNewestRecord},
               {"activityDailyRecords", days}};
}

// Writes the fields common to both generations. The second generation record derives from this
// one, so its caller reuses this function and then adds the VIN.
Obj vehicleRecordJson(const TCardVehicleRecord &v)
{
    // The odometer values are unsigned 32-bit and are widened to a signed 64-bit number, which
    // holds their full range: 4294967295 stays as it is instead of turning into -1.
    return Obj{{"vehicleOdometerBegin", qint64(v.vehicleOdometerBegin)},
               {"vehicleOdometerEnd", qint64(v.vehicleOdometerEnd)},
               {"vehicleFirstUse", timeJson(v.vehicleFirstUse)},
               {"vehicleLastUse", timeJson(v.vehicleLastUse)},
               {"vehicleRegistration", registrationJson(v.vehicleRegistration)},
               {"vuDataBlockCounter", v.vuDataBlockCounter}};
}

// A template is needed because TEF_Vehicles_Used2 does not derive from TEF_Vehicles_Used, unlike
// the other EF pairs; its vector holds a different record type. Both classes must keep the same
// names for the fields read here, and recordJson must accept the record type of the EF passed.
template <class EF, class Fn>
Obj vehiclesJson(const EF &e, Fn recordJson)
{
    // The pointer and the slot count are written as they stand in the EF. Because empty slots were
    // left out of the vector, the array can be shorter than the count and the pointer need not be
    // an index into it.
    return Obj{{"size", e.size},
               {"vehiclePointerNewestRecord", e.vehiclePointerNewestRecord},
               {"noOfCardVehicleRecords", e.noOfCardVehicleRecords},
               {"cardVehicleRecords", arrayJson(e.cardVehicleRecords, recordJson)}};
}

// One record type serves both generations, so a first generation place also has a GNSS member that
// was not read from the card. withGnss keeps that default value out of the output, where it would
// look like a real position.
Obj placesJson(const TEF_Places &e, bool withGnss)
{
    return Obj{{"size", e.size},
               {"placePointerNewestRecord", e.placePointerNewestRecord},
               {"noOfCardPlaceRecords", e.noOfCardPlaceRecords},
               {"placeRecords", arrayJson(e.placeRecords, [withGnss](const TPlaceRecord &p) {
                    Obj o{{"entryTime", timeJson(p.entryTime)},
                          {"entryTypeDailyWorkPeriod", p.entryTypeDailyWorkPeriod},
                          {"dailyWorkPeriodCountry", p.dailyWorkPeriodCountry},
                          {"dailyWorkPeriodRegion", p.dailyWorkPeriodRegion},
                          {"vehicleOdometerValue", qint64(p.vehicleOdometerValue)}};
                    if (withGnss) {
                        const TGnssRecord &g = p.entryGNSSPlaceRecord;
                        // Latitude and longitude are passed on as the decoder stored them; no unit
                        // conversion takes place here.
                        o.insert("entryGNSSPlaceRecord", Obj{{"timeStamp", timeJson(g.timeStamp)},
                                                             {"gnssAccuracy", g.gnssAccuracy},
                                                             {"latitude", g.latitude},
                                                             {"longitude", g.longitude}});
                    }
                    return o;
                })}};
}

Obj currentUsageJson(const TEF_Current_Usage &e)
{
    return Obj{{"size", e.size},
               {"sessionOpenTime", timeJson(e.sessionOpenTime)},
               {"sessionOpenVehicle", registrationJson(e.sessionOpenVehicle)}};
}

// Used for the single control on a driver card and for each record in the list of a control card,
// so a change to its keys affects both.
Obj controlRecordJson(const TControlActivityRecord &c)
{
    return Obj{{"controlType", c.controlType},
               {"controlTime", timeJson(c.controlTime)},
               {"controlCardNumber", fullCardNumberJson(c.controlCardNumber)},
               {"controlVehicleRegistration", registrationJson(c.controlVehicleRegistration)},
               {"controlDownloadPeriodBegin", timeJson(c.controlDownloadPeriodBegin)},
               {"controlDownloadPeriodEnd", timeJson(c.controlDownloadPeriodEnd)}};
}

Obj controlActivityJson(const TEF_Control_Activity_Data &e)
{
    // The EF class inherits from TControlActivityRecord as well as from the EF base, so it can be
    // passed directly as a record. The control fields therefore stand beside size in one flat
    // object, with no nested record.
    Obj o = controlRecordJson(e);
    o.insert("size", e.size);
    return o;
}

// The first generation EF has no newest-record pointer and its field stays at 0. withPointer
// leaves the key out in that case, so that a 0 is not taken for a pointer read from the card.
Obj specificConditionsJson(const TEF_Specific_Conditions &e, bool withPointer)
{
    Obj o{{"size", e.size},
          {"cardType", e.cardType},
          {"noOfSpecificConditionRecords", e.noOfSpecificConditionRecords},
          {"specificConditionRecords", arrayJson(e.specificConditionRecords, [](const TSpecificConditionRecord &r) {
               return Obj{{"entryTime", timeJson(r.entryTime)}, {"SpecificConditionType", r.SpecificConditionType}};
           })}};
    if (withPointer)
        o.insert("conditionPointerNewestRecord", e.conditionPointerNewestRecord);
    return o;
}

// Records without a calibration purpose were dropped in decoding, so calibrationRecords can have
// fewer entries than noOfCalibrationRecords. Both generations use this function because their
// classes have the same fields.
Obj calibrationJson(const TEF_Calibration &e)
{
    return Obj{{"size", e.size},
               {"calibrationTotalNumber", e.calibrationTotalNumber},
               {"calibrationPointerNewestRecord", e.calibrationPointerNewestRecord},
               {"noOfCalibrationRecords", e.noOfCalibrationRecords},
               {"calibrationRecords", arrayJson(e.calibrationRecords, [](const TWorkshopCardCalibrationRecord &c) {
                    return Obj{{"calibrationPurpose", c.calibrationPurpose},
                               {"vehicleIdentificationNumber", textJson(c.vehicleIdentificationNumber)},
                               {"vehicleRegistration", registrationJson(c.vehicleRegistration)},
                               {"wVehicleCharacteristicConstant", c.wVehicleCharacteristicConstant},
                               {"kConstantOfRecordingEquipment", c.kConstantOfRecordingEquipment},
                               {"lTyreCircumference", c.lTyreCircumference},
                               {"tyreSize", textJson(c.tyreSize)},
                               {"authorisedSpeed", c.authorisedSpeed},
                               {"oldOdometerValue", qint64(c.oldOdometerValue)},
                               {"newOdometerValue", qint64(c.newOdometerValue)},
                               {"oldTimeValue", timeJson(c.oldTimeValue)},
                               {"newTimeValue", timeJson(c.newTimeValue)},
                               {"nextCalibrationDate", timeJson(c.nextCalibrationDate)},
                               {"vuPartNumber", textJson(c.vuPartNumber)},
                               {"vuSerialNumber", serialNumberJson(c.vuSerialNumber)},
                               {"sensorSerialNumber", serialNumberJson(c.sensorSerialNumber)}};
                })}};
}

// The two halves are kept as two hex strings in their order on the card; their content is not
// interpreted.
Obj sensorJson(const TEF_Sensor_Installation_Data &e)
{
    return Obj{{"size", e.size},
               {"SensorInstallationSecData",
                JsonArray{hexJson(e.SensorInstallationSecData[0]), hexJson(e.SensorInstallationSecData[1])}}};
}

// Hands controlRecordJson itself to arrayJson as the function applied to each record, which keeps
// the keys equal to those of a driver card's control.
Obj controllerJson(const TEF_Controller_Activity_Data &e)
{
    return Obj{{"size", e.size},
               {"controlPointerNewestRecord", e.controlPointerNewestRecord},
               {"noOfControlActivityRecords", e.noOfControlActivityRecords},
               {"controlActivityRecords", arrayJson(e.controlActivityRecords, controlRecordJson)}};
}

// A company record has the same kinds of fields as a control record but its own type and key
// names, so controlRecordJson cannot be used for it.
Obj companyJson(const TEF_Company_Activity_Data &e)
{
    return Obj{{"size", e.size},
               {"companyPointerNewestRecord", e.companyPointerNewestRecord},
               {"noOfCompanyActivityRecords", e.noOfCompanyActivityRecords},
               {"companyActivityRecords", arrayJson(e.companyActivityRecords, [](const TCompanyActivityRecord &c) {
                    return Obj{{"companyActivityType", c.companyActivityType},
                               {"companyActivityTime", timeJson(c.companyActivityTime)},
                               {"cardNumberInformation", fullCardNumberJson(c.cardNumberInformation)},
                               {"vehicleRegistrationInformation", registrationJson(c.vehicleRegistrationInformation)},
                               {"downloadPeriodBegin", timeJson(c.downloadPeriodBegin)},
                               {"downloadPeriodEnd", timeJson(c.downloadPeriodEnd)}};
                })}};
}

// The counters are plain members and are written whether or not the matching EF was decoded. Apart
// from the two certificates there is no separate second generation counter in this list.
Obj countersJson(const TDriverCardFile &n)
{
    return Obj{{"ef_Icc", n.ef_Icc},
               {"ef_Ic", n.ef_Ic},
               {"ef_Application_Identification", n.ef_Application_Identification},
               {"ef_Card_Certificate", n.ef_Card_Certificate},
               {"ef_CA_Certificate", n.ef_CA_Certificate},
               {"ef_CA_Certificate2", n.ef_CA_Certificate2},
               {"ef_Card_Certificate2", n.ef_Card_Certificate2},
               {"ef_Identification", n.ef_Identification},
               {"ef_Card_Download", n.ef_Card_Download},
               {"ef_Driving_Licence_Info", n.ef_Driving_Licence_Info},
               {"ef_Events_Data", n.ef_Events_Data},
               {"ef_Faults_Data", n.ef_Faults_Data},
               {"ef_Driver_Activity_Data", n.ef_Driver_Activity_Data},
               {"ef_Vehicles_Used", n.ef_Vehicles_Used},
               {"ef_Places", n.ef_Places},
               {"ef_Current_Usage", n.ef_Current_Usage},
               {"ef_Control_Activity_Data", n.ef_Control_Activity_Data},
               {"ef_Specific_Conditions", n.ef_Specific_Conditions},
               {"ef_Calibration", n.ef_Calibration},
               {"ef_Sensor_Installation_Data", n.ef_Sensor_Installation_Data},
               {"ef_Controller_Activity_Data", n.ef_Controller_Activity_Data},
               {"ef_Company_Activity_Data", n.ef_Company_Activity_Data}};
}

// Adds o[name] = toJson(*ef) when the EF was decoded.
template <class EF, class Fn>
void putEF(Obj &o, const char *name, const std::unique_ptr<EF> &ef, Fn toJson)
{
    // An EF that was not decoded leaves its key out altogether instead of giving null. A second
    // generation EF may be handed to a function that takes the first generation base by reference;
    // that writes the base fields alone, so a class with extra fields needs its own function.
    if (ef)
        o.insert(name, toJson(*ef));
}

// Writes up to two members per slot, one for each generation, and tests them independently. The
// slot table holds pointers to members of TTachoFile, so a new signature is covered by extending
// the table, without touching this loop.
void putSignatures(Obj &o, const TTachoFile &f)
{
    for (const TCardSignatureSlot &slot : CardSignatureSlots) {
        const TDriversSignature &s1 = f.*slot.gen1;
        // The two generations mark an empty signature differently: fileId is -1 in the first and 0
        // in the second. The tests must not be made alike, or empty signatures would be written or
        // stored ones dropped.
        if (s1.fileId != -1)
            o.insert(slot.name, Obj{{"fileId", s1.fileId}, {"buf", hexJson(s1.buf)}});
        const TDriversSignature2 &s2 = f.*slot.gen2;
        if (s2.fileId != 0) {
            // ssize is the stored signature length and may be larger than the buffer, while first
            // must not go past the end of it. The smaller of the two is taken, so a length of 64
            // gives 64 bytes and an oversized one gives the whole buffer. The ssize member below
            // still shows the stored number.
            const Bytes kept = Bytes(s2.buf).first(std::min<size_t>(s2.ssize, sizeof s2.buf));
            // The name is made a std::string first so that + '2' appends a character. The suffix
            // keeps both generations of a slot apart in one object.
            o.insert(std::string(slot.name) + '2',
                     Obj{{"ssize", qint64(s2.ssize)}, {"fileId", s2.fileId}, {"buf", hexJson(kept)}});
        }
    }
}

} // namespace

// Builds one flat object: the counters, then the decoded EFs, then the signatures. The card type
// is not looked at; which pointers are set decides which members appear. Keep f alive and
// unchanged until the result has been written, because the day callbacks from activityJson refer
// to records inside it.
JsonObject cardToJson(const TTachoFile &f)
{
    Obj o;
    // Inserted without a test, so this member is present even when no EF was decoded.
    o.insert("driverCardFileRec", countersJson(f.driverCardFileRec));
    putEF(o, "EF_ICC", f.EF_ICC, iccJson);
    putEF(o, "EF_IC", f.EF_IC, icJson);
    // A lambda is used because certificateJson takes the key name and a byte view instead of the
    // EF. The view covers the fixed array here, and just the stored bytes of the vector in the
    // second generation.
    putEF(o, "EF_Card_Certificate", f.EF_Card_Certificate, [](const TEF_Card_Certificate &e) {
        return certificateJson("cardCertificate", e.size, Bytes(e.cardCertificate));
    });
    putEF(o, "EF_CA_Certificate", f.EF_CA_Certificate, [](const TEF_CA_Certificate &e) {
        return certificateJson("MemberStateCertificate", e.size, Bytes(e.MemberStateCertificate));
    });
    // The inner key is the same as in the first generation; only the outer name carries the 2.
    putEF(o, "EF_Card_Certificate2", f.EF_Card_Certificate2, [](const TEF_Card_Certificate2 &e) {
        return certificateJson("cardCertificate", e.size, Bytes(e.cardCertificate));
    });
    putEF(o, "EF_CA_Certificate2", f.EF_CA_Certificate2, [](const TEF_CA_Certificate2 &e) {
        return certificateJson("MemberStateCertificate", e.size, Bytes(e.MemberStateCertificate));
    });
    putEF(o, "EF_Application_Identification", f.EF_Application_Identification, applicationJson);
    putEF(o, "EF_Application_Identification2", f.EF_Application_Identification2, applicationJson);
    putEF(o, "EF_Identification", f.EF_Identification, identificationJson);
    putEF(o, "EF_Identification2", f.EF_Identification2, identificationJson);
    putEF(o, "EF_Card_Download", f.EF_Card_Download, cardDownloadJson);
    putEF(o, "EF_Card_Download2", f.EF_Card_Download2, cardDownloadJson);
    putEF(o, "EF_Driving_Licence_Info", f.EF_Driving_Licence_Info, licenceJson);
    putEF(o, "EF_Driving_Licence_Info2", f.EF_Driving_Licence_Info2, licenceJson);
    putEF(o, "EF_Events_Data", f.EF_Events_Data, eventsJson);
    putEF(o, "EF_Events_Data2", f.EF_Events_Data2, eventsJson);
    putEF(o, "EF_Faults_Data", f.EF_Faults_Data, faultsJson);
    putEF(o, "EF_Faults_Data2", f.EF_Faults_Data2, faultsJson);
    putEF(o, "EF_Driver_Activity_Data", f.EF_Driver_Activity_Data, activityJson);
    putEF(o, "EF_Driver_Activity_Data2", f.EF_Driver_Activity_Data2, activityJson);
    putEF(o, "EF_Vehicles_Used", f.EF_Vehicles_Used,
          [](const TEF_Vehicles_Used &e) { return vehiclesJson(e, vehicleRecordJson); });
    // Adds the VIN to the common vehicle members. Passing vehicleRecordJson directly would compile
    // as well, through the base record, but would silently lose the VIN.
    putEF(o, "EF_Vehicles_Used2", f.EF_Vehicles_Used2, [](const TEF_Vehicles_Used2 &e) {
        return vehiclesJson(e, [](const TCardVehicleRecord2 &v) {
            Obj r = vehicleRecordJson(v);
            r.insert("vehicleIdentificationNumber", textJson(v.vehicleIdentificationNumber));
            return r;
        });
    });
    putEF(o, "EF_Places", f.EF_Places, [](const TEF_Places &e) { return placesJson(e, false); });
    // The flag has to match the generation by hand: the function sees just the base class and
    // cannot tell from it whether a GNSS place was read.
    putEF(o, "EF_Places2", f.EF_Places2, [](const TEF_Places2 &e) { return placesJson(e, true); });
    putEF(o, "EF_Current_Usage", f.EF_Current_Usage, currentUsageJson);
    putEF(o, "EF_Current_Usage2", f.EF_Current_Usage2, currentUsageJson);
    putEF(o, "EF_Control_Activity_Data", f.EF_Control_Activity_Data, controlActivityJson);
    putEF(o, "EF_Control_Activity_Data2", f.EF_Control_Activity_Data2, controlActivityJson);
    putEF(o, "EF_Specific_Conditions", f.EF_Specific_Conditions,
          [](const TEF_Specific_Conditions &e) { return specificConditionsJson(e, false); });
    putEF(o, "EF_Specific_Conditions2", f.EF_Specific_Conditions2,
          [](const TEF_Specific_Conditions2 &e) { return specificConditionsJson(e, true); });
    putEF(o, "EF_Calibration", f.EF_Calibration, calibrationJson);
    putEF(o, "EF_Calibration2", f.EF_Calibration2, calibrationJson);
    putEF(o, "EF_Sensor_Installation_Data", f.EF_Sensor_Installation_Data, sensorJson);
    putEF(o, "EF_Sensor_Installation_Data2", f.EF_Sensor_Installation_Data2, sensorJson);
    putEF(o, "EF_Controller_Activity_Data", f.EF_Controller_Activity_Data, controllerJson);
    putEF(o, "EF_Controller_Activity_Data2", f.EF_Controller_Activity_Data2, controllerJson);
    putEF(o, "EF_Company_Activity_Data", f.EF_Company_Activity_Data, companyJson);
    putEF(o, "EF_Company_Activity_Data2", f.EF_Company_Activity_Data2, companyJson);
    // Signatures are written from their own slots without checking the EFs above, so a signature
    // can appear although its EF has no member here.
    putSignatures(o, f);
    return o;
}
