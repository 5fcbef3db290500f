#pragma once
// Authenticity checks of a decoded download along its certificate chains, with an
// itemised account of every certificate and signed block for the verify command.
// The import pipeline only needs the answer (TTachoFile::DriversSignatureCheck and
// TTachoFile::VehiclesSignatureCheck): 0 passed, 1 failed.

#include <QString>
#include <vector>

class TTachoFile;

struct TSignatureItem {
    enum Kind { RootKey, Certificate, Block };
    enum State { Verified, Failed, Unsigned, Skipped };
    Kind kind = Block;
    int generation = 1;
    QString name;   // "member-state", "card", "EF_Identification", "vu-overview", ...
    QString key;    // certificates: the reference of the key they carry, in hexadecimal
    State state = Failed;
    QString reason; // why it failed
};

struct TSignatureReport {
    std::vector<TSignatureItem> items;
    int answer = 1;
};

// Card download: the first-generation chain and signatures, and for a card that also
// holds the second-generation application, its chain and signatures too; 0 only when
// every application present holds.
TSignatureReport checkDriverCardSignatures(const TTachoFile &file);
// VU download of generation genType (2: second generation, anything else: first).
TSignatureReport checkVehicleUnitSignatures(const TTachoFile &file, int genType);

QString signatureItemLine(const TSignatureItem &item);
