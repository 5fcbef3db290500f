// JSON of a decoded VU download: generation, transfer counters and one member per VU object,
// with the objects' own field names. Times are ISO-8601 UTC (null for none), card numbers
// and names are text, raw bytes upper-case hex.

#include "core/Codec.h"
#include "tacho/TTachoFile.h"
#include "tacho/json/JsonFields.h"
#include "tacho/json/TachoJson.h"
#include "tacho/vu/VuObjects.h"



namespace {

using namespace jsonfields;
using Obj = JsonObject;

// Keeps the date as three separate values instead of passing it through timeJson, so a date of all
// zeros comes out as zeros, not as null.
Obj datefJson(const TDatef &d) { return Obj{{"year", d.year}, {"month", d.month}, {"day", d.day}}; }

// Shared by the place records and the GNSS records of activitiesJson. Only the time is converted;
// accuracy, latitude and longitude go out as the record holds them, with no scaling or range check
// here. A record whose timeStamp is 0 therefore still shows its coordinates, beside a null time.
Obj gnssJson(const TGnssRecord &g)
{
    return Obj{{"timeStamp", timeJson(g.timeStamp)},
               {"gnssAccuracy", g.gnssAccuracy},
               {"latitude", g.latitude},
               {"longitude", g.longitude}};
}

// What each transfer keeps for the signature check; the signed bytes themselves are left out.
void putSigned(Obj &o, const TVuSignedData &d)
{
    // The five object builders end with this call and pass themselves as the TVuSignedData, so
    // these three keys look the same in every VU object. Only the signature is turned into hex;
    // the two sizes stay plain values.
    o.insert("signature", hexJson(d.signature));
    o.insert("ssize", d.ssize);
    o.insert("rawSize", d.rawSize);
}

// Builds the overview object in one initialiser list and then adds the signature members. Counts
// such as noOfLocks are copied from the record, while the length of the array beside them follows
// the vector. Nothing here compares the two, so a reader of the JSON should take the array length
// as the number of entries present.
Obj overviewJson(const TVuOverview &v)
{
    Obj o{{"memberStateCertificate", hexJson(v.memberStateCertificate)},
          {"vuCertificate", hexJson(v.vuCertificate)},
          {"vehicleIdentificationNumber", textJson(v.vehicleIdentificationNumber)},
          {"vehicleRegistrationIdentification", registrationJson(v.vehicleRegistrationIdentification)},
          {"currentDateTime", timeJson(v.currentDateTime)},
          {"minDownloadableTime", timeJson(v.minDownloadableTime)},
          {"maxDownloadableTime", timeJson(v.maxDownloadableTime)},
          {"cardSlotsStatus", v.cardSlotsStatus},
          {"downloadingTime", timeJson(v.downloadingTime)},
          {"fullCardNumber", fullCardNumberJson(v.fullCardNumber)},
          {"companyOrWorkshopName", decodeName(v.companyOrWorkshopName)},
          {"noOfLocks", v.noOfLocks},
          {"companyLocks", arrayJson(v.companyLocks, [](const TVuCompanyLocksRecord &r) {
               // Both lock times go through timeJson, so a lockOutTime of 0 is written as null and
               // the key stays in place. An empty companyLocks vector gives an empty array, not a
               // missing member.
               return Obj{{"lockInTime", timeJson(r.lockInTime)},
                          {"lockOutTime", timeJson(r.lockOutTime)},
                          {"companyName", decodeName(r.companyName)},
                          {"companyAddress", decodeAddress(r.companyAddress)},
                          {"companyCardNumber", fullCardNumberJson(r.companyCardNumber)}};
           })},
          {"noOfControls", v.noOfControls},
          {"controlActivity", arrayJson(v.controlActivity, [](const TVuControlActivityRecord &r) {
               // The control time and the two period limits are converted independently; one can
               // be null while the others hold a date.
               return Obj{{"controlType", r.controlType},
                          {"controlTime", timeJson(r.controlTime)},
                          {"controlCardNumber", fullCardNumberJson(r.controlCardNumber)},
                          {"controlPeriodBeginTime", timeJson(r.controlPeriodBeginTime)},
                          {"controlPeriodEndTime", timeJson(r.controlPeriodEndTime)}};
           })}};
    putSigned(o, v);
    return o;
}

// A named function rather than a lambda, handed to arrayJson by activitiesJson, which calls it
// once per record and keeps the vector's order.
Obj cardIWJson(const TVuCardIWRecord &r)
{
    const TPreviousVehicleInfo &p = r.previousVehicleInfo;
    // The JSON key holderFirstName is singular although the field is holderFirstNames, an
    // exception to using the field names unchanged; renaming it would break readers of the output.
    // The odometer values are cast to qint64, which is wide enough for any 32-bit reading, signed
    // or unsigned. cardExpiryDate uses datefJson because it is a TDatef, unlike the withdrawal and
    // insertion times, which are seconds since 1970.
    return Obj{{"cardHolderName", Obj{{"holderSurname", decodeName(r.cardHolderName.holderSurname)},
                                      {"holderFirstName", decodeName(r.cardHolderName.holderFirstNames)}}},
               {"fullCardNumber", fullCardNumberJson(r.fullCardNumber)},
               {"cardExpiryDate", datefJson(r.cardExpiryDate)},
               {"cardInsertionTime", timeJson(r.cardInsertionTime)},
               {"vehicleOdometerValueAtInsertion", qint64(r.vehicleOdometerValueAtInsertion)},
               {"cardSlotNumber", r.cardSlotNumber},
               {"cardWithdrawalTime", timeJson(r.cardWithdrawalTime)},
               {"vehicleOdometerValueAtWithdrawal", qint64(r.vehicleOdometerValueAtWithdrawal)},
               {"previousVehicleInfo", Obj{{"vehicleRegistrationIdentification",
                                            registrationJson(p.vehicleRegistrationIdentification)},
                                           {"cardWithdrawalTime", timeJson(p.cardWithdrawalTime)},
                                           {"vuGeneration", p.vuGeneration}}},
               {"manualInputFlag", r.manualInputFlag}};
}

// Turns one downloaded day into one object; vuToJson calls it for each entry of VuActivities. The
// five lists inside are independent, each with its own stored count in front, and an empty one
// still appears as an empty array. As an example of the times, a downloadedDayDate of 1700000000
// stands for 14 November 2023, 22:13:20 UTC, and 0 gives null.
Obj activitiesJson(const TVehicle_Activities &a)
{
    Obj o{{"downloadedDayDate", timeJson(a.downloadedDayDate)},
          {"odoMeterValueMidnight", qint64(a.odoMeterValueMidnight)},
          {"noOfVuCardIWRecords", a.noOfVuCardIWRecords},
          {"vuCardIWData", arrayJson(a.vuCardIWData, cardIWJson)},
          {"noOfActivityChanges", a.noOfActivityChanges},
          {"vuActivityDailyData", arrayJson(a.vuActivityDailyData, [](const TCardActivityChangeInfo &c) {
               // time_ does not go through timeJson, so it appears as the stored value and not as
               // ISO text. A reader has to combine it with the day given by downloadedDayDate in
               // the enclosing object.
               return Obj{{"slot", c.slot},
                          {"drivingStatus", c.drivingStatus},
                          {"cardStatus", c.cardStatus},
                          {"activity", c.activity},
                          {"time_", c.time_}};
           })},
          {"noOfPlaceRecords", a.noOfPlaceRecords},
          {"vuPlaceDailyWorkPeriodData", arrayJson(a.vuPlaceDailyWorkPeriodData, [](const TVuPlaceDailyWorkPeriodRecord &p) {
               // The position is nested under entryGNSSPlaceRecord with its own timeStamp,
               // separate from entryTime. The nested object is written for every place record,
               // even when its fields are zero.
               return Obj{{"fullCardNumber", fullCardNumberJson(p.fullCardNumber)},
                          {"entryTime", timeJson(p.entryTime)},
                          {"entryTypeDailyWorkPeriod", p.entryTypeDailyWorkPeriod},
                          {"dailyWorkPeriodCountry", p.dailyWorkPeriodCountry},
                          {"dailyWorkPeriodRegion", p.dailyWorkPeriodRegion},
                          {"vehicleOdometerValue", qint64(p.vehicleOdometerValue)},
                          {"entryGNSSPlaceRecord", gnssJson(p.entryGNSSPlaceRecord)}};
           })},
          {"noOfGNSSADRecords", a.noOfGNSSADRecords},
          {"vuGNSSPlaceDailyWorkPeriodData", arrayJson(a.vuGNSSPlaceDailyWorkPeriodData, [](const TVuGNSSCDRecord &g) {
               // Both slots are always written through fullCardNumberJson, with no test for an
               // empty slot here. The outer timeStamp belongs to the record and the one inside
               // gnssPlaceRecord to the position, so they can differ.
               return Obj{{"timeStamp", timeJson(g.timeStamp)},
                          {"cardNumberAndGenDriverSlot", fullCardNumberJson(g.cardNumberAndGenDriverSlot)},
                          {"cardNumberAndGenCodriverSlot", fullCardNumberJson(g.cardNumberAndGenCodriverSlot)},
                          {"gnssPlaceRecord", gnssJson(g.gnssPlaceRecord)},
                          {"vehicleOdometerValue", qint64(g.vehicleOdometerValue)}};
           })},
          {"noOfSpecificConditionRecords", a.noOfSpecificConditionRecords},
          {"vuSpecificConditionData", arrayJson(a.vuSpecificConditionData, [](const TSpecificConditionRecord &s) {
               return Obj{{"entryTime", timeJson(s.entryTime)}, {"SpecificConditionType", s.SpecificConditionType}};
           })}};
    putSigned(o, a);
    return o;
}

// The four card numbers of an event or fault record.
template <class R>
void putSlotCards(Obj &o, const R &r)
{
    // A template, so it accepts any record type that has these four members; here it serves
    // TVuFaultRecord and TVuEventRecord. It adds to the object it is given and returns nothing, so
    // the caller needs a named object to pass in.
    o.insert("cardNumberDriverSlotBegin", fullCardNumberJson(r.cardNumberDriverSlotBegin));
    o.insert("cardNumberCodriverSlotBegin", fullCardNumberJson(r.cardNumberCodriverSlotBegin));
    o.insert("cardNumberDriverSlotEnd", fullCardNumberJson(r.cardNumberDriverSlotEnd));
    o.insert("cardNumberCodriverSlotEnd", fullCardNumberJson(r.cardNumberCodriverSlotEnd));
}

// Gathers faults, events, overspeeding and time adjustments in one object. The overspeeding
// control data is a single record and becomes a nested object; the other four are vectors and
// become arrays, each preceded by its stored count.
Obj eventFaultJson(const TVuEventFault &e)
{
    const TVuOverSpeedingControl &c = e.vuOverSpeedingControl;
    Obj o{{"noOfVuFaults", e.noOfVuFaults},
          {"vuFaults", arrayJson(e.vuFaults, [](const TVuFaultRecord &r) {
               // Held in a local instead of being returned at once, because putSlotCards takes a
               // non-const reference and cannot bind to a temporary.
               Obj f{{"faultType", r.faultType},
                     {"faultRecordPurpose", r.faultRecordPurpose},
                     {"faultBeginTime", timeJson(r.faultBeginTime)},
                     {"faultEndTime", timeJson(r.faultEndTime)}};
               putSlotCards(f, r);
               return f;
           })},
          {"noOfVuEvents", e.noOfVuEvents},
          {"vuEvents", arrayJson(e.vuEvents, [](const TVuEventRecord &r) {
               Obj v{{"eventType", r.eventType},
                     {"eventRecordPurpose", r.eventRecordPurpose},
                     {"eventBeginTime", timeJson(r.eventBeginTime)},
                     {"eventEndTime", timeJson(r.eventEndTime)},
                     {"similarEventsNumber", r.similarEventsNumber}};
               putSlotCards(v, r);
               return v;
           })},
          {"vuOverSpeedingControl", Obj{{"lastOverspeedControlTime", timeJson(c.lastOverspeedControlTime)},
                                        {"firstOverspeedSince", timeJson(c.firstOverspeedSince)},
                                        {"numberOfOverspeedSince", c.numberOfOverspeedSince}}},
          {"noOfVuOverSpeedingEvents", e.noOfVuOverSpeedingEvents},
          {"vuOverSpeedingEvents", arrayJson(e.vuOverSpeedingEvents, [](const TVuOverSpeedingEventRecord &r) {
               // Writes its one card number directly and does not use putSlotCards, so
               // overspeeding events carry only the driver slot card at the beginning, where
               // ordinary events carry four.
               return Obj{{"eventType", r.eventType},
                          {"eventRecordPurpose", r.eventRecordPurpose},
                          {"eventBeginTime", timeJson(r.eventBeginTime)},
                          {"eventEndTime", timeJson(r.eventEndTime)},
                          {"maxSpeedValue", r.maxSpeedValue},
                          {"averageSpeedValue", r.averageSpeedValue},
                          {"cardNumberDriverSlotBegin", fullCardNumberJson(r.cardNumberDriverSlotBegin)},
                          {"similarEventsNumber", r.similarEventsNumber}};
           })},
          {"noOfVuTimeAdjRecords", e.noOfVuTimeAdjRecords},
          {"vuTimeAdjustments", arrayJson(e.vuTimeAdjustments, [](const TVuTimeAdjustmentRecord &r) {
               // Old and new time are given as two separate dates; the difference between them is
               // not calculated.
               return Obj{{"oldTimeValue", timeJson(r.oldTimeValue)},
                          {"newTimeValue", timeJson(r.newTimeValue)},
                          {"workshopName", decodeName(r.workshopName)},
                          {"workshopAddress", decodeAddress(r.workshopAddress)},
                          {"workshopCardNumber", fullCardNumberJson(r.workshopCardNumber)}};
           })}};
    putSigned(o, e);
    return o;
}

// Reduces each speed block to its start time, three figures and one text. The individual speeds
// are not written as a JSON array; they appear only in strSpeed, as getSpeedInfo formats them.
Obj speedJson(const TVuDetailedSpeedData &s)
{
    Obj o{{"noOfSpeedBlocks", s.noOfSpeedBlocks},
          {"vuDetailedSpeedBlocks", arrayJson(s.vuDetailedSpeedBlocks, [](const TVuDetailedSpeedBlock &b) {
               // These are output arguments, filled by reference in the call below. They start at
               // zero so that the object never reads an unset value.
               int average = 0, minSpeed = 0, maxSpeed = 0;
               std::string speeds;
               // Has to run before the object is built, since the initialiser list copies the
               // results. The order of the arguments matters: average comes first, then the text,
               // then minimum before maximum, and swapping the two limits would still compile.
               TVuDetailedSpeedData::getSpeedInfo(b, average, speeds, minSpeed, maxSpeed);
               // fromLatin1 maps each byte of the text to one character, so the conversion cannot
               // fail on a malformed sequence as a UTF-8 decoder could.
               return Obj{{"SpeedBlockBeginDate", timeJson(b.SpeedBlockBeginDate)},
                          {"averageSpeed", average},
                          {"minSpeed", minSpeed},
                          {"maxSpeed", maxSpeed},
                          {"strSpeed", QString::fromLatin1(speeds)}};
           })}};
    putSigned(o, s);
    return o;
}

// Describes the recording unit itself and then its calibrations. Names and addresses go through
// decodeName and decodeAddress, while part number, software version and approval number use
// textJson, which also trims control characters.
Obj technicalJson(const TVuTechnicalData &t)
{
    const TExtendedSerialNumber &s = t.vuSerialNumber;
    // The serial number is split into its parts in a nested object; month and year stay separate
    // values and are not joined into a date.
    Obj o{{"vuManufacturerName", decodeName(t.vuManufacturerName)},
          {"vuManufacturerAddress", decodeAddress(t.vuManufacturerAddress)},
          {"vuPartNumber", textJson(t.vuPartNumber)},
          {"vuSerialNumber", Obj{{"serialNumber", qint64(s.serialNumber)},
                                 {"date_Month", s.date_Month},
                                 {"date_Year", s.date_Year},
                                 {"equipmentType", s.equipmentType},
                                 {"manufacturerCode", s.manufacturerCode}}},
          {"vuSoftwareVersion", textJson(t.vuSoftwareVersion)},
          {"vuSoftInstallationDate", timeJson(t.vuSoftInstallationDate)},
          {"vuManufacturingDate", timeJson(t.vuManufacturingDate)},
          {"vuApprovalNumber", textJson(t.vuApprovalNumber)},
          {"vuGeneration", t.vuGeneration},
          {"vuAbility", t.vuAbility},
          {"noOfVuCalibrationRecords", t.noOfVuCalibrationRecords},
          {"vuCalibrations", arrayJson(t.vuCalibrations, [](const TVuCalibrationRecord &c) {
               // The constants, the tyre circumference and the authorised speed are written as
               // stored, without units or scaling. workshopCardExpiryDate passes through timeJson
               // here and so can be null, unlike the cardExpiryDate of cardIWJson.
               return Obj{{"calibrationPurpose", c.calibrationPurpose},
                          {"workshopName", decodeName(c.workshopName)},
                          {"workshopAddress", decodeAddress(c.workshopAddress)},
                          {"workshopCardNumber", fullCardNumberJson(c.workshopCardNumber)},
                          {"workshopCardExpiryDate", timeJson(c.workshopCardExpiryDate)},
                          {"vehicleIdentificationNumber", textJson(c.vehicleIdentificationNumber)},
                          {"vehicleRegistrationIdentification", registrationJson(c.vehicleRegistrationIdentification)},
                          {"wVehicleCharacteristicConstant", c.wVehicleCharacteristicConstant},
                          {"kConstantOfRecordingEquipment", c.kConstantOfRecordingEquipment},
                          {"lTyreCircumference", c.lTyreCircumference},
                          {"tyreSize", textJson(c.tyreSize)},
                          {"authorisedSpeed", c.authorisedSpeed},
                          {"oldOdometerValue", qint64(c.oldOdometerValue)},
                          {"newOdometerValue", qint64(c.newOdometerValue)},
                          {"oldTimeValue", timeJson(c.oldTimeValue)},
                          {"newTimeValue", timeJson(c.newTimeValue)},
                          {"nextCalibrationDate", timeJson(c.nextCalibrationDate)}};
           })}};
    putSigned(o, t);
    return o;
}

// Copies the counters as they stand. They are not derived from the objects written beside them, so
// a difference between a counter and the decoded objects remains visible in the output.
Obj countersJson(const TVehicleCardFile &v)
{
    return Obj{{"active", v.active},
               {"vu_Overview", v.vu_Overview},
               {"vu_Activities", v.vu_Activities},
               {"vu_Events_Faults", v.vu_Events_Faults},
               {"vu_Detailed_Speed", v.vu_Detailed_Speed},
               {"vu_Technical", v.vu_Technical}};
}

} // namespace

// Assembles the VU document that tachoFileToJson then extends with srcType and parseError. The
// overview, events, speed and technical objects are optional: a null pointer leaves the key out
// altogether instead of writing null. Readers must therefore test for the key first.
JsonObject vuToJson(const TTachoFile &f)
{
    Obj o{{"genType", f.genType}, {"vehicleCardFileRec", countersJson(f.vehicleCardFileRec)}};
    if (f.VuOverview)
        o.insert("VuOverview", overviewJson(*f.VuOverview));
    // Unlike the optional objects, VuActivities is always present. Three decoded days give three
    // elements in the order of the vector, and no days give an empty array. Entries are
    // dereferenced without a test, so the vector must not hold null pointers.
    JsonArray days;
    for (const auto &a : f.VuActivities)
        days.append(activitiesJson(*a));
    o.insert("VuActivities", days);
    if (f.VuEventFault)
        o.insert("VuEventFault", eventFaultJson(*f.VuEventFault));
    if (f.VuDetailedSpeedData)
        o.insert("VuDetailedSpeedData", speedJson(*f.VuDetailedSpeedData));
    if (f.VuTechnicalData)
        o.insert("VuTechnicalData", technicalJson(*f.VuTechnicalData));
    return o;
}
