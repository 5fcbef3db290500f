/*
 * Decodes the card type and then the record counts that this type carries, in card order. Counts
 * that do not apply to the type or generation keep their zero defaults, as do all counts of an
 * unknown type.
 */
#include "tacho/card/TEF_Application_Identification.h"

#include "tacho/card/CardFields.h"
#include "core/Constants.h"

using namespace cardfields;

TEF_Application_Identification::TEF_Application_Identification(Bytes data, int generation) : TSignedCardEF(data)
{
    FixedLayout layout(data, 17); // the longest layout: second-generation driver card
    ByteReader r = layout.reader();
    typeOfTachographCardId = r.u8();
    cardType = typeOfTachographCardId;
    cardStructureVersion = uint16_t(r.u16());
    switch (cardType) {
    case DRIVER_CARD:
    case WORKSHOP_CARD:
        noOfEventsPerType = r.u8();
        noOfFaultsPerType = r.u8();
        activityStructureLength = uint16_t(r.u16());
        noOfCardVehicleRecords = uint16_t(r.u16());
        // The place count grows from one byte to two in the second generation, which shifts what
        // follows: a workshop card's calibration count starts at offset 10 in the first and 11 in
        // the second.
        noOfCardPlaceRecords = uint16_t(generation == 1 ? r.u8() : r.u16());
        if (cardType == WORKSHOP_CARD) {
            noOfCalibrationRecords = uint16_t(generation == 1 ? r.u8() : r.u16());
        } else if (generation == 2) {
            noOfGNSSADRecords = uint16_t(r.u16());
            noOfSpecificConditionRecords = uint16_t(r.u16());
            noOfCardVehicleUnitRecords = uint16_t(r.u16());
        }
        break;
    case CONTROL_CARD: noOfControlActivityRecords = uint16_t(r.u16()); break;
    case COMPANY_CARD: noOfCompanyActivityRecords = uint16_t(r.u16()); break;
    default: break;
    }
}
