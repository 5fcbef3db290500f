/*
 * Names plain compile-time integers, so including it adds neither state nor run-time code. A
 * number means something only within its own group: 1 is a driver card, a vehicle unit source, the
 * available activity, the ICC block and an overview transfer, depending on the group it is
 * compared with. Several groups keep -1 for "not known", because 0 is a real value in some of
 * them. The signature identifiers are computed from the data identifiers, so renumbering a data
 * block moves its signature block along with it.
 */
#pragma once
// Program-wide constants: card and equipment types, activity codes, EF and transfer
// identifiers, import result codes and the fixed numbers the analysis relies on.

#include <cstdint>

// Equipment and card types
constexpr int RESERVED_CARD = 0;
// 1 to 5 are cards, 6 and 7 are devices. The numbers match the EquipmentType codes of the EU
// tachograph data format, so they cannot be renumbered freely.
constexpr int DRIVER_CARD = 1;
constexpr int WORKSHOP_CARD = 2;
constexpr int CONTROL_CARD = 3;
constexpr int COMPANY_CARD = 4;
constexpr int MANUFACTURING_CARD = 5;
constexpr int VEHICLE_UNIT = 6;
constexpr int MOTION_SENSOR = 7;

// Source type of a download file
constexpr int SRC_TYPE_UNDEFINED = -1;
constexpr int SRC_TYPE_CARD = 0;
constexpr int SRC_TYPE_VU = 1;

// Activity codes
constexpr int ACT_BREAK_REST = 0;
// The codes 0 to 3 equal the two bits that ACTIVITY_MASK selects, so (value & 0x1800) >> 11 gives
// the activity without a table.
constexpr int ACT_AVAILABLE = 1;
constexpr int ACT_WORKING = 2;
constexpr int ACT_DRIVING = 3;
// Lies outside the range two bits can hold, so it cannot be confused with a decoded activity.
constexpr int ACT_UNDEF = -1;

// ActivityChangeInfo bit masks
constexpr uint16_t SLOT_MASK = 0x8000;
// The five masks do not overlap and together cover all 16 bits. Example: 0x1A1C & ACTIVITY_MASK is
// 0x1800, shifted right by 11 gives 3 (driving); 0x1A1C & TIME_MASK is 0x021C = 540 minutes after
// midnight, 09:00.
constexpr uint16_t DRIVINGSTATUS_MASK = 0x4000;
constexpr uint16_t CARDSTATUS_MASK = 0x2000;
constexpr uint16_t ACTIVITY_MASK = 0x1800;
// Eleven bits reach 2047 while a day has 1440 minutes, so masking alone does not prove that the
// time is valid.
constexpr uint16_t TIME_MASK = 0x07FF;
constexpr int DRIVER_ACTIVITY_DAILY_SIZE = 12;

// Card EF identifiers (data blocks)
constexpr int EF_UNDEFINED_FID = -1;
// Running numbers, not the two-byte file identifiers used on the card itself: application
// identification is 0501 hex there and 5 here.
constexpr int EF_ICC_FID = 1;
constexpr int EF_IC_FID = 2;
constexpr int EF_CARD_CERTIFICATE_FID = 3;
constexpr int EF_CA_CERTIFICATE_FID = 4;
constexpr int EF_APPLICATION_IDENTIFICATION_FID = 5;
constexpr int EF_IDENTIFICATION_FID = 6;
constexpr int EF_CARD_DOWNLOAD_DC_FID = 7;
constexpr int EF_DRIVING_LECENCE_INFO_FID = 8;
constexpr int EF_EVENTS_DATA_FID = 9;
constexpr int EF_FAULTS_DATA_FID = 10;
constexpr int EF_DRIVER_ACTIVITY_DATA_FID = 11;
constexpr int EF_VEHICLES_USED_FID = 12;
constexpr int EF_PLACES_FID = 13;
constexpr int EF_CURRENT_USAGE_FID = 14;
constexpr int EF_CONTROL_ACTIVITY_DATA_FID = 15;
constexpr int EF_SPECIFIC_CONDITIONS_FID = 16;
constexpr int EF_CARD_DOWNLOAD_WC_FID = 17;
constexpr int EF_CALIBRATION_FID = 18;
constexpr int EF_SENSOR_INSTALLATION_DATA_FID = 19;
constexpr int EF_CONTROLLER_ACTIVITY_DATA_FID = 20;
constexpr int EF_COMPANY_ACTIVITY_DATA_FID = 21;
constexpr int EF_CARD_CERTIFICATE_FID2 = 22;
constexpr int EF_CA_CERTIFICATE_FID2 = 23;

// Signature blocks: the data identifier plus this tag
constexpr int EF_SIGNATUTE_TAG = 100;
constexpr int EF_ICC_SIGN_FID = EF_SIGNATUTE_TAG + EF_ICC_FID;
constexpr int EF_IC_SIGN_FID = EF_SIGNATUTE_TAG + EF_IC_FID;
constexpr int EF_CARD_CERTIFICATE_SIGN_FID = EF_SIGNATUTE_TAG + EF_CARD_CERTIFICATE_FID;
constexpr int EF_CA_CERTIFICATE_SIGN_FID = EF_SIGNATUTE_TAG + EF_CA_CERTIFICATE_FID;
constexpr int EF_APPLICATION_IDENTIFICATION_SIGN_FID = EF_SIGNATUTE_TAG + EF_APPLICATION_IDENTIFICATION_FID;
constexpr int EF_IDENTIFICATION_SIGN_FID = EF_SIGNATUTE_TAG + EF_IDENTIFICATION_FID;
constexpr int EF_CARD_DOWNLOAD_DC_SIGN_FID = EF_SIGNATUTE_TAG + EF_CARD_DOWNLOAD_DC_FID;
constexpr int EF_DRIVING_LECENCE_INFO_SIGN_FID = EF_SIGNATUTE_TAG + EF_DRIVING_LECENCE_INFO_FID;
constexpr int EF_EVENTS_DATA_SIGN_FID = EF_SIGNATUTE_TAG + EF_EVENTS_DATA_FID;
constexpr int EF_FAULTS_DATA_SIGN_FID = EF_SIGNATUTE_TAG + EF_FAULTS_DATA_FID;
constexpr int EF_DRIVER_ACTIVITY_DATA_SIGN_FID = EF_SIGNATUTE_TAG + EF_DRIVER_ACTIVITY_DATA_FID;
constexpr int EF_VEHICLES_USED_SIGN_FID = EF_SIGNATUTE_TAG + EF_VEHICLES_USED_FID;
constexpr int EF_PLACES_SIGN_FID = EF_SIGNATUTE_TAG + EF_PLACES_FID;
constexpr int EF_CURRENT_USAGE_SIGN_FID = EF_SIGNATUTE_TAG + EF_CURRENT_USAGE_FID;
constexpr int EF_CONTROL_ACTIVITY_DATA_SIGN_FID = EF_SIGNATUTE_TAG + EF_CONTROL_ACTIVITY_DATA_FID;
constexpr int EF_SPECIFIC_CONDITIONS_SIGN_FID = EF_SIGNATUTE_TAG + EF_SPECIFIC_CONDITIONS_FID;
constexpr int EF_CARD_DOWNLOAD_WC_SIGN_FID = EF_SIGNATUTE_TAG + EF_CARD_DOWNLOAD_WC_FID;
constexpr int EF_CALIBRATION_SIGN_FID = EF_SIGNATUTE_TAG + EF_CALIBRATION_FID;
constexpr int EF_SENSOR_INSTALLATION_DATA_SIGN_FID = EF_SIGNATUTE_TAG + EF_SENSOR_INSTALLATION_DATA_FID;
constexpr int EF_CONTROLLER_ACTIVITY_DATA_SIGN_FID = EF_SIGNATUTE_TAG + EF_CONTROLLER_ACTIVITY_DATA_FID;
constexpr int EF_COMPANY_ACTIVITY_DATA_SIGN_FID = EF_SIGNATUTE_TAG + EF_COMPANY_ACTIVITY_DATA_FID;

// VU transfer response identifiers
constexpr int TREP_UNDEFINED = -1;
constexpr int TREP_OVERVIEW = 1;
constexpr int TREP_ACTIVITIES = 2;
constexpr int TREP_EVENTS_FAULTS = 3;
constexpr int TREP_DETAILED_SPEED = 4;
constexpr int TREP_TECHNICAL_DATA = 5;
// 6 to 10 repeat the order of 1 to 5, five higher. 11 to 14 follow another order and have no
// detailed speed entry, so no fixed offset leads to them.
constexpr int TREP_OVERVIEW_2 = 6;
constexpr int TREP_ACTIVITIES_2 = 7;
constexpr int TREP_EVENTS_FAULTS_2 = 8;
constexpr int TREP_DETAILED_SPEED_2 = 9;
constexpr int TREP_TECHNICAL_DATA_2 = 10;
constexpr int TREP_TECHNICAL_DATA_2_2 = 11;
constexpr int TREP_ACTIVITIES_2_2 = 12;
constexpr int TREP_EVENTS_FAULTS_2_2 = 13;
constexpr int TREP_OVERVIEW_2_2 = 14;

// Import result codes
constexpr int TACHO_SUCCESSFULL = 0;
constexpr int TACHO_UNDEFINED = -1;
constexpr int TACHO_HAS_IMPORTED = 100;
constexpr int TACHO_FILE_INVALID = 200;
constexpr int TACHO_SIGNATURE_FAILURE = 201;
constexpr int TACHO_SIGNATURE_FAILURE1 = 202;
constexpr int TACHO_DB_UPDATE_ERROR = 300;
constexpr int TACHO_FILE_SKIPPED = 400;

// Sizes
constexpr int FULL_FILE_NAME_SIZE = 512;
constexpr int FILE_HASH_SIZE = 40;
// Far above any download (a card holds a few hundred KB, a VU download a few MB): a larger
// file is refused before it is read into memory, and no archive entry is unpacked beyond it.
constexpr long long MAX_DOWNLOAD_FILE_SIZE = 64LL * 1024 * 1024;

// Days between downloads
constexpr int DRIVERS_DOWNLOAD_MAX_DD = 28;
constexpr int VEHICLES_DOWNLOAD_MAX_DD = 90;

// Infringement analysis
constexpr int MULTIPRESENZA_CONVERTI_DISP_RIPOSO_MIN = 45;
// Not interchangeable with the equipment types: a driver is 0 here but DRIVER_CARD is 1, and a
// vehicle is 1 here but VEHICLE_UNIT is 6.
constexpr int TIPO_DRIVER_ID = 0;
constexpr int TIPO_VEHICLE_ID = 1;
constexpr int LIVELLO_IM = 0;
constexpr int LIVELLO_IG = 1;
constexpr int LIVELLO_IMG = 2;
constexpr int LIVELLO_IPG = 3;
// 0 is a real infringement type and no value of this group stands for "none", so a zeroed variable
// reads as this one.
constexpr int INFRAZIONE_GUIDA_GIORNALIERA = 0;
constexpr int INFRAZIONE_GUIDA_GIORNALIERA_ESTESO = 1;
constexpr int INFRAZIONE_GUIDA_SETTIMANALE = 2;
constexpr int INFRAZIONE_GUIDA_BISETTIMANALE = 3;
constexpr int INFRAZIONE_RIPOSO_GIORNALIERO_REGOLARE = 4;
constexpr int INFRAZIONE_RIPOSO_GIORNALIERO_FRAZIONATO = 5;
constexpr int INFRAZIONE_RIPOSO_GIORNALIERO_RIDOTTO = 6;
constexpr int INFRAZIONE_RIPOSO_SETTIMANALE_REGOLARE = 7;
constexpr int INFRAZIONE_RIPOSO_SETTIMANALE_RIDOTTO = 8;
constexpr int INFRAZIONE_RECUPERO_RIPOSO_SETTIMANALE_RIDOTTO = 9;
constexpr int INFRAZIONE_INTERRUZIONE = 10;
constexpr int RS_QUA = 45;
constexpr int RS_RID = 24;
constexpr int RS_INT = 144;
constexpr int RS_ITEMS = 7;
// The number in the name is not the value: TIPO_9 is 2. The order is 11, 12, 9, 7, so comparing
// values with < says nothing about length.
constexpr int RIPOSO_GIORNALIERO_TIPO_11 = 0;
constexpr int RIPOSO_GIORNALIERO_TIPO_12 = 1;
constexpr int RIPOSO_GIORNALIERO_TIPO_9 = 2;
constexpr int RIPOSO_GIORNALIERO_TIPO_7 = 3;
