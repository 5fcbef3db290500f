// VU storage of one download overview's details: technical data, events, faults,
// over-speeding, time adjustments, detailed speed, controls and company locks. Each group is
// written through one update-or-insert on its natural key, so a repeated or overlapping
// download updates rows instead of adding them; rows held unchanged are not sent again.

#include "storage/VuStorage.h"

#include "tacho/TTachoFile.h"
#include "archive/Tdm.h"
#include "tacho/vu/VuObjects.h"
#include "storage/StoredRows.h"

#include <algorithm>
#include <string>

using namespace VuStore;

namespace {
// Turns the decoded VU objects held by TTachoFile into rows of nine archive tables, one method per
// table. Each method runs its body inside step(), passing a label and failureReason, and returns
// what step() returns. Events, faults, over-speeding, time adjustments, speed and controls are
// gathered in a RowWriter and written as a batch, while identification, calibration and company
// locks execute a cached statement directly. The caller supplies overviewId and vrn, which go into
// every row, so the overview needs its id before these methods run.
const QString kOverview = QStringLiteral("VEHICLE_OVERVIEW_ID");
const QString kVrn = QStringLiteral("VRN");

// The driver and co-driver cards at begin and end, shared by events and faults.
template <class Target, class Rec>
void bindSlotCards(Target &q, const Rec &r)
{
    // A card fills three columns: number, type and IMS. The CND_ prefix belongs to the driver slot
    // and CNC_ to the co-driver slot, so the three names of a call must stay together or one
    // card's type lands beside another card's number.
    bindCard(q, QStringLiteral("CARD_NUMBER_DRIVER_BEGIN"), QStringLiteral("CND_TYPE_BEGIN"),
             QStringLiteral("CND_IMS_BEGIN"), r.cardNumberDriverSlotBegin);
    bindCard(q, QStringLiteral("CARD_NUMBER_CODRIVER_BEGIN"), QStringLiteral("CNC_TYPE_BEGIN"),
             QStringLiteral("CNC_IMS_BEGIN"), r.cardNumberCodriverSlotBegin);
    bindCard(q, QStringLiteral("CARD_NUMBER_DRIVER_END"), QStringLiteral("CND_TYPE_END"),
             QStringLiteral("CND_IMS_END"), r.cardNumberDriverSlotEnd);
    bindCard(q, QStringLiteral("CARD_NUMBER_CODRIVER_END"), QStringLiteral("CNC_TYPE_END"),
             QStringLiteral("CNC_IMS_END"), r.cardNumberCodriverSlotEnd);
}

// Picks the calibration with the greatest oldTimeValue, wherever it stands in the list. The result
// points into the list, so it is valid only while the list is unchanged, and it is null when the
// list is empty.
const TVuCalibrationRecord *latestCalibration(const std::vector<TVuCalibrationRecord> &list)
{
    const TVuCalibrationRecord *best = nullptr;
    // The >= lets a later entry win a tie: with old times 100, 300 and 300 the third record is
    // returned, not the second. The test on best comes first because there is nothing to compare
    // with on the first pass.
    for (const TVuCalibrationRecord &c : list)
        if (!best || c.oldTimeValue >= best->oldTimeValue)
            best = &c;
    return best;
}
} // namespace

// Stores the identity of the recording unit, one row for each pair of VRN and serial number. A
// different unit in the same vehicle therefore gets its own row, while the same unit read again
// has its row updated and moved to the new overviewId.
bool TTachoFile::UpdateVehicleIdentification(int overviewId, const QString &vrn)
{
    return step("Eventi", failureReason, [&] {
        // Both conditions are needed to go on: a decoded object and a positive vu_Technical in the
        // file record. The return leaves only the lambda, so nothing is written and rows from
        // earlier downloads stay as they are.
        if (!VuTechnicalData || vehicleCardFileRec.vu_Technical <= 0)
            return;
        const TVuTechnicalData &t = *VuTechnicalData;
        // SERIALNUMBER is part of the match, so its conversion below must stay the same for stored
        // rows to be found again. A serial of 4000000000, for instance, is bound as -294967296,
        // and a reader has to take it back as unsigned.
        auto q = dm->cachedQuery(QStringLiteral(
            "UPDATE OR INSERT INTO VEHICLE_IDENTIFICATION (VEHICLE_OVERVIEW_ID, VRN, MANUFACTURE_NAME, "
            "MANUFACTURE_ADDRESS, PARTNUMBER, SERIALNUMBER, DATA_ANNO_MESE, EQUIPMENTTYPE, MANUFACTURERCODE, "
            "SOFTWARE_VERSION, SOFTINSTALLATIONDATE, MANUFACTURINGDATE, APPRUVALNUMBER, GENERATION, ABILITY) "
            "VALUES (:VEHICLE_OVERVIEW_ID, :VRN, :MANUFACTURE_NAME, :MANUFACTURE_ADDRESS, :PARTNUMBER, :SERIALNUMBER, "
            ":DATA_ANNO_MESE, :EQUIPMENTTYPE, :MANUFACTURERCODE, :SOFTWARE_VERSION, :SOFTINSTALLATIONDATE, "
            ":MANUFACTURINGDATE, :APPRUVALNUMBER, :GENERATION, :ABILITY) MATCHING (VRN, SERIALNUMBER)"));
        q->setInt(kOverview, overviewId).setText(kVrn, vrn);
        q->setText(QStringLiteral("MANUFACTURE_NAME"), nameText(t.vuManufacturerName));
        q->setText(QStringLiteral("MANUFACTURE_ADDRESS"), addressText(t.vuManufacturerAddress));
        q->setText(QStringLiteral("PARTNUMBER"), plainText(t.vuPartNumber));
        // A 32-bit serial number in a 32-bit integer column: kept bit for bit.
        q->setInt(QStringLiteral("SERIALNUMBER"), int32_t(t.vuSerialNumber.serialNumber));
        q->setText(QStringLiteral("DATA_ANNO_MESE"),
                   monthYearText(t.vuSerialNumber.date_Month, t.vuSerialNumber.date_Year));
        // The numeric codes of this table other than the serial number are bound as decimal text,
        // not as integers. QString::number gives the digits even for a byte-sized field, where a
        // plain character conversion would give a single symbol.
        q->setText(QStringLiteral("EQUIPMENTTYPE"), QString::number(t.vuSerialNumber.equipmentType));
        q->setText(QStringLiteral("MANUFACTURERCODE"), QString::number(t.vuSerialNumber.manufacturerCode));
        q->setText(QStringLiteral("SOFTWARE_VERSION"), plainText(t.vuSoftwareVersion));
        bindTime(*q, QStringLiteral("SOFTINSTALLATIONDATE"), t.vuSoftInstallationDate);
        bindTime(*q, QStringLiteral("MANUFACTURINGDATE"), t.vuManufacturingDate);
        q->setText(QStringLiteral("APPRUVALNUMBER"), plainText(t.vuApprovalNumber));
        q->setText(QStringLiteral("GENERATION"), QString::number(t.vuGeneration));
        q->setText(QStringLiteral("ABILITY"), QString::number(t.vuAbility));
        q->execute();
    });
}

// Stores a single calibration for the overview, the one latestCalibration() chooses; the other
// records of the download are not written here. The match is on VEHICLE_OVERVIEW_ID alone, so
// looping over all calibrations with this statement would leave just the last one executed.
bool TTachoFile::UpdateVehicleCalibration(int overviewId, const QString &vrn)
{
    return step("Tarature", failureReason, [&] {
        if (!VuTechnicalData)
            return;
        // The pointer refers to an element owned by VuTechnicalData, which is not changed before
        // execute(), so no copy is needed.
        const TVuCalibrationRecord *c = latestCalibration(VuTechnicalData->vuCalibrations);
        // Technical data may be present with no calibration in it. Any row already held for this
        // overview is then left alone, not cleared.
        if (!c)
            return;
        auto q = dm->cachedQuery(QStringLiteral(
            "UPDATE OR INSERT INTO VEHICLE_CALIBRATION (VEHICLE_OVERVIEW_ID, VRN, VIN, MANUFACTURE_NAME, "
            "MANUFACTURE_ADDRESS, FULL_CARD_NUMBER, CARD_EXPIRE_DATE, W, K, L, TYRESIZE, AUTHORISED_SPEED, "
            "OLD_ODOMETER_VALUE, NEW_ODOMETER_VALUE, OLD_TIME_VALUE, NEW_TIME_VALUE, NEXT_CALIBRATION_DATE, "
            "CALIBRATION_PURPOSE) VALUES (:VEHICLE_OVERVIEW_ID, :VRN, :VIN, :MANUFACTURE_NAME, :MANUFACTURE_ADDRESS, "
            ":FULL_CARD_NUMBER, :CARD_EXPIRE_DATE, :W, :K, :L, :TYRESIZE, :AUTHORISED_SPEED, :OLD_ODOMETER_VALUE, "
            ":NEW_ODOMETER_VALUE, :OLD_TIME_VALUE, :NEW_TIME_VALUE, :NEXT_CALIBRATION_DATE, :CALIBRATION_PURPOSE) "
            "MATCHING (VEHICLE_OVERVIEW_ID)"));
        q->setInt(kOverview, overviewId).setText(kVrn, vrn);
        q->setText(QStringLiteral("VIN"), vinText(c->vehicleIdentificationNumber));
        q->setText(QStringLiteral("MANUFACTURE_NAME"), nameText(c->workshopName));
        q->setText(QStringLiteral("MANUFACTURE_ADDRESS"), addressText(c->workshopAddress));
        q->setText(QStringLiteral("FULL_CARD_NUMBER"), cardText(c->workshopCardNumber));
        bindTime(*q, QStringLiteral("CARD_EXPIRE_DATE"), c->workshopCardExpiryDate);
        // W, K and L are bound as the raw integers of the record, with no scaling, so whoever
        // reads the columns has to apply the units.
        q->setInt(QStringLiteral("W"), c->wVehicleCharacteristicConstant);
        q->setInt(QStringLiteral("K"), c->kConstantOfRecordingEquipment);
        q->setInt(QStringLiteral("L"), c->lTyreCircumference);
        q->setText(QStringLiteral("TYRESIZE"), plainText(c->tyreSize));
        // Bound as text, like CALIBRATION_PURPOSE below, although the constants and odometer
        // values around it go in as integers.
        q->setText(QStringLiteral("AUTHORISED_SPEED"), QString::number(c->authorisedSpeed));
        q->setInt(QStringLiteral("OLD_ODOMETER_VALUE"), c->oldOdometerValue);
        q->setInt(QStringLiteral("NEW_ODOMETER_VALUE"), c->newOdometerValue);
        // The old time is also the value by which this record was chosen, so the row shows why it
        // counted as the latest.
        bindTime(*q, QStringLiteral("OLD_TIME_VALUE"), c->oldTimeValue);
        bindTime(*q, QStringLiteral("NEW_TIME_VALUE"), c->newTimeValue);
        bindTime(*q, QStringLiteral("NEXT_CALIBRATION_DATE"), c->nextCalibrationDate);
        q->setText(QStringLiteral("CALIBRATION_PURPOSE"), QString::number(c->calibrationPurpose));
        q->execute();
    });
}

// Stores the events of the download as one batch. A row is identified by VRN, type, begin and end;
// the purpose, cards and similar-events count are outside the key and can be updated later. An
// event held with times 1000 to 2000 and read again as 1000 to 2500 becomes a second row, because
// the end time is in the key.
bool TTachoFile::UpdateVehicleEvents(int overviewId, const QString &vrn)
{
    return step("Eventi", failureReason, [&] {
        if (!VuEventFault || VuEventFault->vuEvents.empty())
            return;
        // The key columns are given twice, in MATCHING and in the list that follows the statement.
        // Both must name the same columns, otherwise the writer and the database would disagree on
        // which rows are the same.
        auto q = std::make_unique<RowWriter>(QStringLiteral("VEHICLE_EVENTS"), QStringLiteral(
            "UPDATE OR INSERT INTO VEHICLE_EVENTS (VEHICLE_OVERVIEW_ID, VRN, EVENT_TYPE, EVENT_RECORD_PURPOSE, "
            "BEGIN_TIME, END_TIME, CARD_NUMBER_DRIVER_BEGIN, CARD_NUMBER_CODRIVER_BEGIN, CARD_NUMBER_DRIVER_END, "
            "CARD_NUMBER_CODRIVER_END, SIMILAR_EVENTS_NUMBER, CND_TYPE_BEGIN, CND_TYPE_END, CND_IMS_BEGIN, "
            "CND_IMS_END, CNC_TYPE_BEGIN, CNC_TYPE_END, CNC_IMS_BEGIN, CNC_IMS_END) VALUES (:VEHICLE_OVERVIEW_ID, "
            ":VRN, :EVENT_TYPE, :EVENT_RECORD_PURPOSE, :BEGIN_TIME, :END_TIME, :CARD_NUMBER_DRIVER_BEGIN, "
            ":CARD_NUMBER_CODRIVER_BEGIN, :CARD_NUMBER_DRIVER_END, :CARD_NUMBER_CODRIVER_END, "
            ":SIMILAR_EVENTS_NUMBER, :CND_TYPE_BEGIN, :CND_TYPE_END, :CND_IMS_BEGIN, :CND_IMS_END, :CNC_TYPE_BEGIN, "
            ":CNC_TYPE_END, :CNC_IMS_BEGIN, :CNC_IMS_END) MATCHING (VRN, EVENT_TYPE, BEGIN_TIME, END_TIME)"),
                                             QStringList{QStringLiteral("VRN"), QStringLiteral("EVENT_TYPE"), QStringLiteral("BEGIN_TIME"), QStringLiteral("END_TIME")});
        // Bound once, before the loop. The loop does not set these two again, so each add() relies
        // on the values still being in place.
        q->setInt(kOverview, overviewId).setText(kVrn, vrn);
        for (const TVuEventRecord &e : VuEventFault->vuEvents) {
            q->setInt(QStringLiteral("EVENT_TYPE"), e.eventType);
            q->setInt(QStringLiteral("EVENT_RECORD_PURPOSE"), e.eventRecordPurpose);
            bindTime(*q, QStringLiteral("BEGIN_TIME"), e.eventBeginTime);
            bindTime(*q, QStringLiteral("END_TIME"), e.eventEndTime);
            // Sets the twelve card columns of the row. It needs the four slot members under the
            // same names in the record type, which is why one template serves both events and
            // faults.
            bindSlotCards(*q, e);
            q->setInt(QStringLiteral("SIMILAR_EVENTS_NUMBER"), e.similarEventsNumber);
            // Closes the current row, so every column that varies has to be bound before this
            // call. A binding moved below it would reach the next row instead.
            q->add();
        }
        // Called once, after the last add(), so that it sees the complete batch. The two columns
        // named here, VRN and begin time, both belong to the key.
        q->write(kVrn, QStringLiteral("BEGIN_TIME"));
    });
}

// Works as UpdateVehicleEvents() does, with FAULT_TYPE in the key in place of the event type. The
// table takes no similar-events count, so none is bound.
bool TTachoFile::UpdateVehicleFaults(int overviewId, const QString &vrn)
{
    return step("Anomalie", failureReason, [&] {
        // An empty fault list ends the step before a writer is made. Faults stored by earlier
        // downloads are not deleted, since a download adds or updates rows but never removes any
        // here.
        if (!VuEventFault || VuEventFault->vuFaults.empty())
            return;
        auto q = std::make_unique<RowWriter>(QStringLiteral("VEHICLE_FAULTS"), QStringLiteral(
            "UPDATE OR INSERT INTO VEHICLE_FAULTS (VEHICLE_OVERVIEW_ID, VRN, FAULT_TYPE, FAULT_RECORD_PURPOSE, "
            "BEGIN_TIME, END_TIME, CARD_NUMBER_DRIVER_BEGIN, CARD_NUMBER_CODRIVER_BEGIN, CARD_NUMBER_DRIVER_END, "
            "CARD_NUMBER_CODRIVER_END, CND_TYPE_BEGIN, CND_TYPE_END, CND_IMS_BEGIN, CND_IMS_END, CNC_TYPE_BEGIN, "
            "CNC_TYPE_END, CNC_IMS_BEGIN, CNC_IMS_END) VALUES (:VEHICLE_OVERVIEW_ID, :VRN, :FAULT_TYPE, "
            ":FAULT_RECORD_PURPOSE, :BEGIN_TIME, :END_TIME, :CARD_NUMBER_DRIVER_BEGIN, :CARD_NUMBER_CODRIVER_BEGIN, "
            ":CARD_NUMBER_DRIVER_END, :CARD_NUMBER_CODRIVER_END, :CND_TYPE_BEGIN, :CND_TYPE_END, :CND_IMS_BEGIN, "
            ":CND_IMS_END, :CNC_TYPE_BEGIN, :CNC_TYPE_END, :CNC_IMS_BEGIN, :CNC_IMS_END) "
            "MATCHING (VRN, FAULT_TYPE, BEGIN_TIME, END_TIME)"),
                                             QStringList{QStringLiteral("VRN"), QStringLiteral("FAULT_TYPE"), QStringLiteral("BEGIN_TIME"), QStringLiteral("END_TIME")});
        q->setInt(kOverview, overviewId).setText(kVrn, vrn);
        for (const TVuFaultRecord &f : VuEventFault->vuFaults) {
            q->setInt(QStringLiteral("FAULT_TYPE"), f.faultType);
            q->setInt(QStringLiteral("FAULT_RECORD_PURPOSE"), f.faultRecordPurpose);
            bindTime(*q, QStringLiteral("BEGIN_TIME"), f.faultBeginTime);
            bindTime(*q, QStringLiteral("END_TIME"), f.faultEndTime);
            // The same helper as for events, so a change to its column names affects both tables
            // and both SQL statements.
            bindSlotCards(*q, f);
            q->add();
        }
        // Without this call the rows gathered in the loop would be dropped with the writer when
        // the lambda ends.
        q->write(kVrn, QStringLiteral("BEGIN_TIME"));
    });
}

// Stores over-speeding events in a table of their own, apart from the list UpdateVehicleEvents()
// handles. The key has the same form as for events, and the speeds are outside it, so a repeated
// record can correct them without adding a row.
bool TTachoFile::UpdateVehicleOverSpeed(int overviewId, const QString &vrn)
{
    return step("Eccessi di velocità", failureReason, [&] {
        if (!VuEventFault || VuEventFault->vuOverSpeedingEvents.empty())
            return;
        auto q = std::make_unique<RowWriter>(QStringLiteral("VEHICLE_OVER_SPEED"), QStringLiteral(
            "UPDATE OR INSERT INTO VEHICLE_OVER_SPEED (VEHICLE_OVERVIEW_ID, VRN, EVENT_TYPE, EVENT_RECORD_PURPOSE, "
            "BEGIN_TIME, END_TIME, MAX_SPEED, AVERAGE_SPEED, CARD_NUMBER_DRIVER_BEGIN, SIMILAR_EVENTS_NUMBER, "
            "CND_TYPE_BEGIN, CND_IMS_BEGIN) VALUES (:VEHICLE_OVERVIEW_ID, :VRN, :EVENT_TYPE, :EVENT_RECORD_PURPOSE, "
            ":BEGIN_TIME, :END_TIME, :MAX_SPEED, :AVERAGE_SPEED, :CARD_NUMBER_DRIVER_BEGIN, :SIMILAR_EVENTS_NUMBER, "
            ":CND_TYPE_BEGIN, :CND_IMS_BEGIN) MATCHING (VRN, EVENT_TYPE, BEGIN_TIME, END_TIME)"),
                                             QStringList{QStringLiteral("VRN"), QStringLiteral("EVENT_TYPE"), QStringLiteral("BEGIN_TIME"), QStringLiteral("END_TIME")});
        q->setInt(kOverview, overviewId).setText(kVrn, vrn);
        for (const TVuOverSpeedingEventRecord &e : VuEventFault->vuOverSpeedingEvents) {
            q->setInt(QStringLiteral("EVENT_TYPE"), e.eventType);
            q->setInt(QStringLiteral("EVENT_RECORD_PURPOSE"), e.eventRecordPurpose);
            bindTime(*q, QStringLiteral("BEGIN_TIME"), e.eventBeginTime);
            bindTime(*q, QStringLiteral("END_TIME"), e.eventEndTime);
            q->setInt(QStringLiteral("MAX_SPEED"), e.maxSpeedValue);
            q->setInt(QStringLiteral("AVERAGE_SPEED"), e.averageSpeedValue);
            // Only the driver card at the beginning has columns in this table, so bindCard() is
            // called directly; bindSlotCards() would also bind nine columns the statement does not
            // have.
            bindCard(*q, QStringLiteral("CARD_NUMBER_DRIVER_BEGIN"), QStringLiteral("CND_TYPE_BEGIN"),
                     QStringLiteral("CND_IMS_BEGIN"), e.cardNumberDriverSlotBegin);
            q->setInt(QStringLiteral("SIMILAR_EVENTS_NUMBER"), e.similarEventsNumber);
            q->add();
        }
        q->write(kVrn, QStringLiteral("BEGIN_TIME"));
    });
}

// Stores clock changes, identified by VRN together with the old and the new time. Two changes that
// start from the same old time but set different new times are two rows; the workshop's name,
// address and card are outside the key.
bool TTachoFile::UpdateVehicleTimeAdjustment(int overviewId, const QString &vrn)
{
    return step("Regolazioni dell'orario", failureReason, [&] {
        if (!VuEventFault || VuEventFault->vuTimeAdjustments.empty())
            return;
        auto q = std::make_unique<RowWriter>(QStringLiteral("VEHICLE_TIME_ADJUST"), QStringLiteral(
            "UPDATE OR INSERT INTO VEHICLE_TIME_ADJUST (VEHICLE_OVERVIEW_ID, VRN, OLD_TIME, NEW_TIME, WORKSHOP_NAME, "
            "WORKSHOP_ADDRESS, WORKSHOP_CARD_NUMBER, WCN_TYPE, WCN_IMS) VALUES (:VEHICLE_OVERVIEW_ID, :VRN, "
            ":OLD_TIME, :NEW_TIME, :WORKSHOP_NAME, :WORKSHOP_ADDRESS, :WORKSHOP_CARD_NUMBER, :WCN_TYPE, :WCN_IMS) "
            "MATCHING (VRN, OLD_TIME, NEW_TIME)"),
                                             QStringList{QStringLiteral("VRN"), QStringLiteral("OLD_TIME"), QStringLiteral("NEW_TIME")});
        q->setInt(kOverview, overviewId).setText(kVrn, vrn);
        for (const TVuTimeAdjustmentRecord &t : VuEventFault->vuTimeAdjustments) {
            bindTime(*q, QStringLiteral("OLD_TIME"), t.oldTimeValue);
            bindTime(*q, QStringLiteral("NEW_TIME"), t.newTimeValue);
            q->setText(QStringLiteral("WORKSHOP_NAME"), nameText(t.workshopName));
            q->setText(QStringLiteral("WORKSHOP_ADDRESS"), addressText(t.workshopAddress));
            // The workshop card is split into number, type and IMS like the slot cards, but under
            // the WCN_ prefix.
            bindCard(*q, QStringLiteral("WORKSHOP_CARD_NUMBER"), QStringLiteral("WCN_TYPE"), QStringLiteral("WCN_IMS"),
                     t.workshopCardNumber);
            q->add();
        }
        // This table has no BEGIN_TIME, so OLD_TIME is the time column given to the writer. It has
        // to be a column bound for each row, as it is in the loop.
        q->write(kVrn, QStringLiteral("OLD_TIME"));
    });
}

// Stores one row for each block of detailed speed, identified by VRN and the block's start.
// Overlapping downloads meet on the blocks they share, and the figures and the speed text are then
// updated in the existing row.
bool TTachoFile::UpdateVehicleSpeed(int overviewId, const QString &vrn)
{
    return step("Velocità dettagliata", failureReason, [&] {
        if (!VuDetailedSpeedData || VuDetailedSpeedData->vuDetailedSpeedBlocks.empty())
            return;
        auto q = std::make_unique<RowWriter>(QStringLiteral("VEHICLE_SPEED"), QStringLiteral(
            "UPDATE OR INSERT INTO VEHICLE_SPEED (VEHICLE_OVERVIEW_ID, VRN, BEGIN_TIME, AVERAGE_SPEED, MAX_SPEED, "
            "MIN_SPEED, DETAIL_SPEED) VALUES (:VEHICLE_OVERVIEW_ID, :VRN, :BEGIN_TIME, :AVERAGE_SPEED, :MAX_SPEED, "
            ":MIN_SPEED, :DETAIL_SPEED) MATCHING (VRN, BEGIN_TIME)"),
                                             QStringList{QStringLiteral("VRN"), QStringLiteral("BEGIN_TIME")});
        q->setInt(kOverview, overviewId).setText(kVrn, vrn);
        // These and the string below are declared outside the loop and passed to getSpeedInfo()
        // for every block. It has to set all four each time, or values of the preceding block
        // would end up in the next row.
        int average = 0, minSpeed = 0, maxSpeed = 0;
        std::string speeds;
        for (const TVuDetailedSpeedBlock &b : VuDetailedSpeedData->vuDetailedSpeedBlocks) {
            // Mind the argument order: average, text, minimum, maximum. The last two are both int,
            // so swapping them would compile and store the minimum as the maximum.
            TVuDetailedSpeedData::getSpeedInfo(b, average, speeds, minSpeed, maxSpeed);
            bindTime(*q, QStringLiteral("BEGIN_TIME"), b.SpeedBlockBeginDate);
            q->setInt(QStringLiteral("AVERAGE_SPEED"), average);
            q->setInt(QStringLiteral("MAX_SPEED"), maxSpeed);
            q->setInt(QStringLiteral("MIN_SPEED"), minSpeed);
            // Latin-1 maps each byte to exactly one character, so the text keeps the length and
            // positions it has in speeds. DETAIL_SPEED thus holds the whole block in one column.
            q->setText(QStringLiteral("DETAIL_SPEED"), QString::fromLatin1(speeds));
            q->add();
        }
        q->write(kVrn, QStringLiteral("BEGIN_TIME"));
    });
}

// Stores the controls listed in the overview, which makes VuOverview the source here and not
// VuEventFault. A control is identified by VRN, type and time; the downloaded period and the
// control card are outside the key and follow the latest version written.
bool TTachoFile::UpdateVehicleControlActivity(int overviewId, const QString &vrn)
{
    return step("Controlli", failureReason, [&] {
        if (!VuOverview || VuOverview->controlActivity.empty())
            return;
        auto q = std::make_unique<RowWriter>(QStringLiteral("VEHICLE_CONTROL_ACTIVITY"), QStringLiteral(
            "UPDATE OR INSERT INTO VEHICLE_CONTROL_ACTIVITY (VEHICLE_OVERVIEW_ID, VRN, CONTROL_TYPE, CONTROL_TIME, "
            "DP_BEGIN_TIME, DP_END_TIME, CONTROL_CARD_NUMBER, CCN_TYPE, CCN_IMS) VALUES (:VEHICLE_OVERVIEW_ID, :VRN, "
            ":CONTROL_TYPE, :CONTROL_TIME, :DP_BEGIN_TIME, :DP_END_TIME, :CONTROL_CARD_NUMBER, :CCN_TYPE, :CCN_IMS) "
            "MATCHING (VRN, CONTROL_TYPE, CONTROL_TIME)"),
                                             QStringList{QStringLiteral("VRN"), QStringLiteral("CONTROL_TYPE"), QStringLiteral("CONTROL_TIME")});
        q->setInt(kOverview, overviewId).setText(kVrn, vrn);
        for (const TVuControlActivityRecord &c : VuOverview->controlActivity) {
            q->setInt(QStringLiteral("CONTROL_TYPE"), c.controlType);
            bindTime(*q, QStringLiteral("CONTROL_TIME"), c.controlTime);
            // The start and end of the period the control covered. They are bound for every
            // record, so a row cannot inherit the period of the control before it.
            bindTime(*q, QStringLiteral("DP_BEGIN_TIME"), c.controlPeriodBeginTime);
            bindTime(*q, QStringLiteral("DP_END_TIME"), c.controlPeriodEndTime);
            bindCard(*q, QStringLiteral("CONTROL_CARD_NUMBER"), QStringLiteral("CCN_TYPE"), QStringLiteral("CCN_IMS"),
                     c.controlCardNumber);
            q->add();
        }
        // CONTROL_TIME plays the part BEGIN_TIME has for events: it is bound for each row and
        // belongs to the key.
        q->write(kVrn, QStringLiteral("CONTROL_TIME"));
    });
}

// Keeps a single row per VIN, holding the most recent company lock or an empty one. Unlike the
// other methods it does not return early when the overview is absent, because the vehicle must
// have its row in either case. For the same reason a download without locks replaces a lock stored
// earlier for that VIN.
bool TTachoFile::UpdateVehicleCompanyLocks(int overviewId, const QString &vrn, const QString &vin)
{
    return step("Blocchi aziendali", failureReason, [&] {
        auto q = dm->cachedQuery(QStringLiteral(
            "UPDATE OR INSERT INTO VEHICLE_COMPANY_LOCKS (VEHICLE_OVERVIEW_ID, VRN, VIN, LOCK_IN_TIME, LOCK_OUT_TIME, "
            "COMPANY_NAME, COMPANY_ADDRESS, COMPANY_CARD_NUMBER, CCN_TYPE, CCN_IMS) VALUES (:VEHICLE_OVERVIEW_ID, "
            ":VRN, :VIN, :LOCK_IN_TIME, :LOCK_OUT_TIME, :COMPANY_NAME, :COMPANY_ADDRESS, :COMPANY_CARD_NUMBER, "
            ":CCN_TYPE, :CCN_IMS) MATCHING (VIN)"));
        // The VIN is the whole key, and it passes through registerVin() first. Code that looks the
        // row up by VIN needs the same form of it.
        q->setInt(kOverview, overviewId).setText(kVrn, vrn).setText(QStringLiteral("VIN"), registerVin(vin));
        // A copy, because the sort below would otherwise reorder the decoded overview that other
        // code reads. It also lets an absent overview and an empty list take the same path.
        std::vector<TVuCompanyLocksRecord> locks;
        if (VuOverview)
            locks = VuOverview->companyLocks;
        if (locks.empty()) {
            // The vehicle is shown without a lock: one row with nothing in it.
            q->setNull(QStringLiteral("LOCK_IN_TIME")).setNull(QStringLiteral("LOCK_OUT_TIME"));
            q->setText(QStringLiteral("COMPANY_NAME"), QString()).setText(QStringLiteral("COMPANY_ADDRESS"), QString());
            q->setText(QStringLiteral("COMPANY_CARD_NUMBER"), QString());
            // With these two, all ten parameters of the statement are set on this path, so nothing
            // bound for another vehicle can remain in the row.
            q->setInt(QStringLiteral("CCN_TYPE"), 0).setInt(QStringLiteral("CCN_IMS"), 0);
            q->execute();
            return;
        }
        // Oldest first, so that the row keyed by the VIN ends up holding the latest lock.
        std::stable_sort(locks.begin(), locks.end(),
                         [](const TVuCompanyLocksRecord &a, const TVuCompanyLocksRecord &b) {
                             // With lock-in times 300, 100 and 200 the rows are executed as 100,
                             // 200, 300, and the VIN's row ends with 300. The sort is stable, so
                             // of two locks with equal times the one later in the file is kept.
                             return a.lockInTime < b.lockInTime;
                         });
        for (const TVuCompanyLocksRecord &l : locks) {
            bindTime(*q, QStringLiteral("LOCK_IN_TIME"), l.lockInTime);
            // Both branches set LOCK_OUT_TIME because the query is reused for each lock. Leaving
            // it unset for an open lock would carry over the end time of the older lock executed
            // just before.
            if (l.lockOutTime == 0xFFFFFFFFu) // still locked
                q->setNull(QStringLiteral("LOCK_OUT_TIME"));
            else
                bindTime(*q, QStringLiteral("LOCK_OUT_TIME"), l.lockOutTime);
            q->setText(QStringLiteral("COMPANY_NAME"), nameText(l.companyName));
            q->setText(QStringLiteral("COMPANY_ADDRESS"), addressText(l.companyAddress));
            bindCard(*q, QStringLiteral("COMPANY_CARD_NUMBER"), QStringLiteral("CCN_TYPE"), QStringLiteral("CCN_IMS"),
                     l.companyCardNumber);
            // Runs inside the loop, and each pass overwrites the row of the pass before. The
            // result therefore depends on the order set by the sort.
            q->execute();
        }
    });
}
