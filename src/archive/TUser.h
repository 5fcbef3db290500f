#pragma once
// The logged-in user and every setting of the program, in one record (ActiveUser).

#include "core/TDateTime.h"

#include <QString>

struct TUser {
    int uid = 0;
    QString username, cognome, nome;
    QString ufficio;
    bool isadmin = false;
    bool abilitato = false;
    bool VU_Attivita = false;
    bool VU_Eventi = false;
    bool VU_Speed = false;
    bool VU_Datitecnici = false;
    bool VU_DownCard = false;
    bool VU_Delfiles = false;
    bool VU_NoFirma = false;
    bool BackupDisabled = false;
    QString BackupDir;
    int Notturno_Iniz = 22;
    int Notturno_Fine = 6;
    int Paese1 = -1;
    int FusoOrario = 0;
    QString FFileScheda, FFileVeicolo;
    bool oraLegaleAbilitata = false;
    QString ReportFooter;
    QString RagSoc = QStringLiteral("Nome Azienda");
    QString Indirizzo = QStringLiteral("Indirizzo azienda");
    QString Citta = QStringLiteral("CAP - Città (PR)");
    TDateTime LastUpdate;       // the last update check the server answered
    TDateTime LastUpdateFailed; // the last day a check got no answer: no question again that day
    // The map page opened at a position: {LAT} and {LON} become decimal degrees.
    QString MapUrl = QStringLiteral("https://www.google.com/maps/place/{LAT},{LON}");
};

// A map address pattern the program accepts: a web address with both {LAT} and {LON}.
inline bool isMapUrlPattern(const QString &pattern)
{
    return (pattern.startsWith(QStringLiteral("https://")) || pattern.startsWith(QStringLiteral("http://"))) &&
           pattern.contains(QStringLiteral("{LAT}")) && pattern.contains(QStringLiteral("{LON}"));
}

extern TUser ActiveUser;
