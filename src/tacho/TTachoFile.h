#pragma once
// One download file: detection, decoded card EFs and VU transfers, and the state of its
// import. Card decoding lives in TTachoFile.cpp and card/, VU decoding in vu/.

#include "core/ByteReader.h"
#include "core/Constants.h"
#include "core/TDateTime.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TEF_ICC;
class TEF_IC;
class TEF_Application_Identification;
class TEF_Application_Identification2;
class TEF_Card_Certificate;
class TEF_CA_Certificate;
class TEF_Card_Certificate2;
class TEF_CA_Certificate2;
class TEF_Identification;
class TEF_Identification2;
class TEF_Card_Download;
class TEF_Card_Download2;
class TEF_Driving_Licence_Info;
class TEF_Driving_Licence_Info2;
class TEF_Events_Data;
class TEF_Events_Data2;
class TEF_Faults_Data;
class TEF_Faults_Data2;
class TEF_Driver_Activity_Data;
class TEF_Driver_Activity_Data2;
class TEF_Vehicles_Used;
class TEF_Vehicles_Used2;
class TEF_Places;
class TEF_Places2;
class TEF_Current_Usage;
class TEF_Current_Usage2;
class TEF_Control_Activity_Data;
class TEF_Control_Activity_Data2;
class TEF_Specific_Conditions;
class TEF_Specific_Conditions2;
class TEF_Calibration;
class TEF_Calibration2;
class TEF_Sensor_Installation_Data;
class TEF_Sensor_Installation_Data2;
class TEF_Controller_Activity_Data;
class TEF_Controller_Activity_Data2;
class TEF_Company_Activity_Data;
class TEF_Company_Activity_Data2;

class TVuOverview;
class TVehicle_Activities;
class TVuEventFault;
class TVuDetailedSpeedData;
class TVuTechnicalData;
class ArchiveCopies;
class QFile;

// First-generation signature of a signed card EF.
struct TDriversSignature {
    int fileId = -1;
    uint8_t buf[128] = {};
};

// Second-generation signature of a signed card EF. buf holds the longest plain ECDSA
// signature of the card curves whole: 132 bytes on NIST P-521.
struct TDriversSignature2 {
    uint32_t ssize = 0;
    int fileId = 0;
    uint8_t buf[132] = {};
};

struct TDriverCardFile {
    bool active = false;
    QString fullFileName; // as recorded and shown (an archive entry: "archive.zip/entry")
    QString readPath;     // where the bytes are read from, when not fullFileName
    QString fileName;
    QString fileHash;
    int ef_Icc = 0, ef_Ic = 0, ef_Application_Identification = 0, ef_Card_Certificate = 0, ef_CA_Certificate = 0,
        ef_CA_Certificate2 = 0, ef_Card_Certificate2 = 0, ef_Identification = 0, ef_Card_Download = 0,
        ef_Driving_Licence_Info = 0, ef_Events_Data = 0, ef_Faults_Data = 0, ef_Driver_Activity_Data = 0,
        ef_Vehicles_Used = 0, ef_Places = 0, ef_Current_Usage = 0, ef_Control_Activity_Data = 0,
        ef_Specific_Conditions = 0, ef_Calibration = 0, ef_Sensor_Installation_Data = 0,
        ef_Controller_Activity_Data = 0, ef_Company_Activity_Data = 0;
    uint32_t drivers_id = 0;
    int drivers_card_id = 0;
    QString cardNumber, firstName, surName, licenceNumber;
    TDateTime cardIssueDate, cardValidityBegin, cardExpiryDate;
    uint32_t firstActivityRecordDate = 0;
    uint32_t lastActivityRecordDate = 0;
};

struct TVehicleCardFile {
    bool active = false;
    QString fullFileName; // as recorded and shown
    QString readPath;     // where the bytes are read from, when not fullFileName
    QString fileName;
    QString fileHash;
    int vu_Overview = 0, vu_Activities = 0, vu_Events_Faults = 0, vu_Detailed_Speed = 0, vu_Technical = 0;
    int vehicleOverview_id = 0;
    int vehicles_id = 0;
    QString vin, vrn;
    uint32_t firstActivityRecordDate = 0;
    uint32_t lastActivityRecordDate = 0;
};

// One record array of a second-generation VU transfer.
struct TRecordArray {
    int position = 0;
    int size = 0;
    uint32_t recordType = 0;
    int recordSize = 0;
    int noOfRecords = 0;
    std::vector<uint8_t> records;
};

class TTachoFile {
public:
    TTachoFile();
    ~TTachoFile();
    TTachoFile(const TTachoFile &) = delete;
    TTachoFile &operator=(const TTachoFile &) = delete;

    // Detection by the first bytes: sets srcType (card, VU or undefined).
    void detect(Bytes data);
    // Decodes a whole card download; true when every byte was consumed by well-formed blocks.
    bool DriversParse(Bytes data);
    // Decodes a whole VU download; true when it is well formed.
    bool VehiclesParse(Bytes data);
    static int GetFileId(Bytes tagData);
    static int GetTrep(Bytes tagData);

    // Authenticity of the decoded data (sign/): 0 passed or switched off (VU_NOFIRMA), 1 failed.
    int DriversSignatureCheck(bool vuNoFirma);
    int VehiclesSignatureCheck(int genType, bool vuNoFirma);
    // Form of a second-generation certificate.
    static bool checkCertificate(Bytes srcData);
    // SHA-1 of the whole file as 40 upper-case hexadecimal digits; throws when it cannot be read
    // (or is no regular file). The second form reads an open file from where it stands.
    static QString SHA1Calculate(const QString &fileName);
    static QString SHA1Calculate(QFile &file);

    // The per-file import pipeline (src/import): returns an import result code (TACHO_...);
    // termina comes back true when the user asked to stop during this file.
    int ParseFile(const QString &fName, int cntFiles, int totaleFiles, bool &termina);
    // The archive copy made (or found) for this file, empty when none; set by the storage steps.
    QString archivedCopy;
    // archivedCopy was written by this import (not found there before): removed again on rollback.
    bool archivedCopyCreated = false;
    // Why the file failed, when known (a read error, a database error), for the command line.
    QString failureReason;
    // The archive copy could not be made: the file failed for that, not for the database.
    bool copyFailed = false;
    // A file refused before decoding (too large) keeps no copy in the archive folder.
    bool noArchiveCopy = false;
    // A stop signal arrived before the commit: the unit of work was rolled back.
    bool interrupted = false;
    // Set by the import pipeline: the unit of work first marks the file as stored
    // (DOWNLOAD_STORED), so that of several seats importing it only one stores it.
    bool claimDownload = false;
    // The mark was there already: another seat stored the file meanwhile (nothing was written).
    bool importedMeanwhile = false;
    // The key the download record of the unit of work in progress takes (its mark names it);
    // 0: the generator's next value.
    int downloadInfoId = 0;

    // Storage in the archive (src/storage). All run on the data module's transaction.
    // dbError (optional) comes back true when the archive could not be asked.
    bool FileHasImported(const QString &fileHash, const QString &fileName, bool *dbError = nullptr);
    void UpdateActivityDataInfo(int fType, uint32_t value);
    // Driver cards
    bool UpdateDriverCardDB(TDateTime dwnDateTime, int info);
    // The pipeline's storage of a decoded file (card or VU): the unit of work, run again a few
    // times when another seat held a row it needed. False with importedMeanwhile set when
    // another seat stored the same file first.
    bool StoreDownload(int info);
    // The mark of this file in the unit of work, when claimDownload is set (state: the stored
    // state the download record will have).
    bool ClaimStoredDownload(int state);
    int UpdateDrivers();
    bool UpdateDriverEvents(int driversId, int driversCardId, const QString &cardNumber);
    bool UpdateDriverFaults(int driversId, int driversCardId, const QString &cardNumber);
    bool UpdateDriverPlaces(int driversId, int driversCardId, const QString &cardNumber);
    bool UpdateDriverVehiclesUsed(int driversId, int driversCardId, const QString &cardNumber);
    bool UpdateDriverActivities(int driversId, int driversCardId, const QString &cardNumber);
    bool UpdateDriverSpecificConditions(int driversId, int driversCardId, const QString &cardNumber);
    bool UpdateDriversDownloadInfo(TDateTime &downloadDateTime, int codiceErrore);
    bool UpdateDriversUltimoDownloadInfo(int driversId, int driversCardId, TDateTime downloadDateTime);
    // Vehicle units
    bool UpdateVehicleDB(TDateTime dwnDateTime, int info);
    bool UpdateVehiclesDownloadInfo(TDateTime &downloadDateTime, int codiceErrore);
    int UpdateVehicles();
    int UpdateVehicleOverview(int vehiclesId);
    bool UpdateVehicleIdentification(int overviewId, const QString &vrn);
    bool UpdateVehicleCalibration(int overviewId, const QString &vrn);
    bool UpdateVehicleEvents(int overviewId, const QString &vrn);
    bool UpdateVehicleFaults(int overviewId, const QString &vrn);
    bool UpdateVehicleOverSpeed(int overviewId, const QString &vrn);
    bool UpdateVehicleTimeAdjustment(int overviewId, const QString &vrn);
    bool UpdateVehicleSpeed(int overviewId, const QString &vrn);
    bool UpdateVehicleControlActivity(int overviewId, const QString &vrn);
    bool UpdateVehicleCompanyLocks(int overviewId, const QString &vrn, const QString &vin);
    bool UpdateVehicleActivities(int overviewId, const QString &vrn);
    bool UpdateVehicleCardActivities(const TVehicle_Activities &day, int overviewId, int &VehicleCardActivitiesId,
                                     const QString &vrn);
    bool UpdateVehicleActivityDaily(const TVehicle_Activities &day, int overviewId, const QString &vrn, int vcaId);
    bool UpdateVehicleIWData(const TVehicle_Activities &day, int overviewId, const QString &vrn, int vcaId);
    bool UpdateVehiclePlaceDaily(const TVehicle_Activities &day, int overviewId, const QString &vrn, int vcaId);
    bool UpdateVehicleGNSSRecord(const TVehicle_Activities &day, int overviewId, const QString &vrn, int vcaId);
    bool UpdateVehicleSpecificConditions(const TVehicle_Activities &day, int overviewId, const QString &vrn, int vcaId);
    bool UpdateVehiclesUltimoDownloadInfo(int vehiclesId, TDateTime downloadDateTime);
    bool UpdateVehiclesLocksRef(int vehiclesId, const QString &vrn);
    // The archive copies of the VU unit of work in progress (owned by UpdateVehicleDB), so that a
    // rollback removes them; null outside it.
    ArchiveCopies *vuUnitCopies = nullptr;

    int srcType = SRC_TYPE_UNDEFINED;
    int parseError = 0;
    bool fShowResult = true;
    int genType = 0;

    std::unique_ptr<TEF_Driver_Activity_Data> EF_Driver_Activity_Data;
    std::unique_ptr<TEF_Driver_Activity_Data2> EF_Driver_Activity_Data2;
    std::unique_ptr<TEF_ICC> EF_ICC;
    std::unique_ptr<TEF_IC> EF_IC;
    std::unique_ptr<TEF_Application_Identification> EF_Application_Identification;
    std::unique_ptr<TEF_Application_Identification2> EF_Application_Identification2;
    std::unique_ptr<TEF_Card_Certificate> EF_Card_Certificate;
    std::unique_ptr<TEF_CA_Certificate> EF_CA_Certificate;
    std::unique_ptr<TEF_Card_Certificate2> EF_Card_Certificate2;
    std::unique_ptr<TEF_CA_Certificate2> EF_CA_Certificate2;
    std::unique_ptr<TEF_Identification> EF_Identification;
    std::unique_ptr<TEF_Identification2> EF_Identification2;
    std::unique_ptr<TEF_Card_Download> EF_Card_Download;
    std::unique_ptr<TEF_Card_Download2> EF_Card_Download2;
    std::unique_ptr<TEF_Driving_Licence_Info> EF_Driving_Licence_Info;
    std::unique_ptr<TEF_Driving_Licence_Info2> EF_Driving_Licence_Info2;
    std::unique_ptr<TEF_Events_Data> EF_Events_Data;
    std::unique_ptr<TEF_Faults_Data> EF_Faults_Data;
    std::unique_ptr<TEF_Events_Data2> EF_Events_Data2;
    std::unique_ptr<TEF_Faults_Data2> EF_Faults_Data2;
    std::unique_ptr<TEF_Vehicles_Used> EF_Vehicles_Used;
    std::unique_ptr<TEF_Vehicles_Used2> EF_Vehicles_Used2;
    std::unique_ptr<TEF_Places> EF_Places;
    std::unique_ptr<TEF_Places2> EF_Places2;
    std::unique_ptr<TEF_Current_Usage> EF_Current_Usage;
    std::unique_ptr<TEF_Control_Activity_Data> EF_Control_Activity_Data;
    std::unique_ptr<TEF_Specific_Conditions> EF_Specific_Conditions;
    std::unique_ptr<TEF_Calibration> EF_Calibration;
    std::unique_ptr<TEF_Current_Usage2> EF_Current_Usage2;
    std::unique_ptr<TEF_Control_Activity_Data2> EF_Control_Activity_Data2;
    std::unique_ptr<TEF_Specific_Conditions2> EF_Specific_Conditions2;
    std::unique_ptr<TEF_Calibration2> EF_Calibration2;
    std::unique_ptr<TEF_Sensor_Installation_Data> EF_Sensor_Installation_Data;
    std::unique_ptr<TEF_Sensor_Installation_Data2> EF_Sensor_Installation_Data2;
    std::unique_ptr<TEF_Controller_Activity_Data> EF_Controller_Activity_Data;
    std::unique_ptr<TEF_Company_Activity_Data> EF_Company_Activity_Data;
    std::unique_ptr<TEF_Controller_Activity_Data2> EF_Controller_Activity_Data2;
    std::unique_ptr<TEF_Company_Activity_Data2> EF_Company_Activity_Data2;

    TDriversSignature EF_Application_Identification_Signature, EF_Identification_Signature,
        EF_Events_Data_Signature, EF_Faults_Data_Signature, EF_Driver_Activity_Data_Signature,
        EF_Vehicles_Used_Signature, EF_Places_Signature, EF_Control_Activity_Data_Signature,
        EF_Specific_Conditions_Signature, EF_Card_Download_Signature, EF_Driving_Licence_Info_Signature,
        EF_Current_Usage_Signature;
    TDriversSignature2 EF_Application_Identification_Signature2, EF_Identification_Signature2,
        EF_Events_Data_Signature2, EF_Faults_Data_Signature2, EF_Driver_Activity_Data_Signature2,
        EF_Vehicles_Used_Signature2, EF_Places_Signature2, EF_Control_Activity_Data_Signature2,
        EF_Specific_Conditions_Signature2, EF_Card_Download_Signature2, EF_Driving_Licence_Info_Signature2,
        EF_Current_Usage_Signature2;

    std::unique_ptr<TVuOverview> VuOverview;
    std::unique_ptr<TVuDetailedSpeedData> VuDetailedSpeedData;
    std::vector<std::unique_ptr<TVehicle_Activities>> VuActivities;
    std::unique_ptr<TVuTechnicalData> VuTechnicalData;
    std::unique_ptr<TVuEventFault> VuEventFault;

    TDriverCardFile driverCardFileRec;
    TVehicleCardFile vehicleCardFileRec;

    TRecordArray MemberStateCertificateRA, VuCertificateRA, VehicleIdentificationNumberRA,
        VehicleRegistrationNumberRA, CurrentDateTimeRA, VuDownloadablePeriodRA, CardSlotsStatusRA,
        VuDownloadActivityDataRA, VuCompanyLocksRA, VuControlActivityRA, SignatureRA, TempRA;
};
