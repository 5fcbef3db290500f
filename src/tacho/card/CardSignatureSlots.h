/*
 * Ties each signature block identifier to the two TTachoFile members that can hold that signature,
 * one per generation. Code that walks the table can handle the signed EFs in one loop instead of
 * naming each member. The identifier alone does not tell the generation, as both records of a row
 * share it, so the caller has to choose between gen1 and gen2.
 */
#pragma once
// The signed card EFs: the identifier of each EF's signature block and its first- and
// second-generation signature records on TTachoFile.

#include "tacho/TTachoFile.h"

struct TCardSignatureSlot {
    int id;
    const char *name; // the first-generation record's field name; the second adds "2"
    // Pointers to members, not to objects: file.*slot.gen1 reaches the record inside the given
    // TTachoFile, so the constant table serves any number of files. The record types differ: the
    // first generation has a fixed 128-byte buffer, the second 132 bytes with the length in ssize.
    TDriversSignature TTachoFile::*gen1;
    TDriversSignature2 TTachoFile::*gen2;
};

// One row for each signature pair declared in TTachoFile; a new pair needs its own row to be
// reached through the table.
inline constexpr TCardSignatureSlot CardSignatureSlots[] = {
    {EF_APPLICATION_IDENTIFICATION_SIGN_FID, "EF_Application_Identification_Signature",
     &TTachoFile::EF_Application_Identification_Signature, &TTachoFile::EF_Application_Identification_Signature2},
    {EF_IDENTIFICATION_SIGN_FID, "EF_Identification_Signature", &TTachoFile::EF_Identification_Signature,
     &TTachoFile::EF_Identification_Signature2},
    {EF_CARD_DOWNLOAD_DC_SIGN_FID, "EF_Card_Download_Signature", &TTachoFile::EF_Card_Download_Signature,
     &TTachoFile::EF_Card_Download_Signature2},
    {EF_DRIVING_LECENCE_INFO_SIGN_FID, "EF_Driving_Licence_Info_Signature",
     &TTachoFile::EF_Driving_Licence_Info_Signature, &TTachoFile::EF_Driving_Licence_Info_Signature2},
    {EF_EVENTS_DATA_SIGN_FID, "EF_Events_Data_Signature", &TTachoFile::EF_Events_Data_Signature,
     &TTachoFile::EF_Events_Data_Signature2},
    {EF_FAULTS_DATA_SIGN_FID, "EF_Faults_Data_Signature", &TTachoFile::EF_Faults_Data_Signature,
     &TTachoFile::EF_Faults_Data_Signature2},
    {EF_DRIVER_ACTIVITY_DATA_SIGN_FID, "EF_Driver_Activity_Data_Signature",
     &TTachoFile::EF_Driver_Activity_Data_Signature, &TTachoFile::EF_Driver_Activity_Data_Signature2},
    {EF_VEHICLES_USED_SIGN_FID, "EF_Vehicles_Used_Signature", &TTachoFile::EF_Vehicles_Used_Signature,
     &TTachoFile::EF_Vehicles_Used_Signature2},
    {EF_PLACES_SIGN_FID, "EF_Places_Signature", &TTachoFile::EF_Places_Signature, &TTachoFile::EF_Places_Signature2},
    {EF_CURRENT_USAGE_SIGN_FID, "EF_Current_Usage_Signature", &TTachoFile::EF_Current_Usage_Signature,
     &TTachoFile::EF_Current_Usage_Signature2},
    {EF_CONTROL_ACTIVITY_DATA_SIGN_FID, "EF_Control_Activity_Data_Signature",
     &TTachoFile::EF_Control_Activity_Data_Signature, &TTachoFile::EF_Control_Activity_Data_Signature2},
    {EF_SPECIFIC_CONDITIONS_SIGN_FID, "EF_Specific_Conditions_Signature",
     &TTachoFile::EF_Specific_Conditions_Signature, &TTachoFile::EF_Specific_Conditions_Signature2},
};
