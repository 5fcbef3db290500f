#pragma once
// The classification of an infringement under the Italian highway code (art. 174): legal
// reference, severity level, fine and licence points for a kind of infringement and its
// duration. Amounts are kept in euro cents and computed exactly.

#include <QString>
#include <cstdint>

struct TInfrazione {
    int punti = 0;
    int64_t sanzione = 0;        // cents
    int64_t sanzioneRidotta = 0; // 70 %, to the cent, ties to even
    int64_t sanzioneEstesa = 0;  // 201.25 %, to the cent, ties to even
    int64_t limitiEdittaliDa = 0, limitiEdittaliA = 0; // cents
    QString sanzioniAccessorie;
    bool valida = false;
    int livello = 0;
    QString normaViolata;

    static double euro(int64_t cents) { return double(cents) / 100.0; }
};

// Kinds of infringement.
enum : int {
    InfGuidaGiornaliera9h = 0,
    InfGuidaGiornaliera10h = 1,
    InfGuidaSettimanale = 2,
    InfGuidaBisettimanale = 3,
    InfRiposoGiornaliero11h = 4,
    InfRiposoGiornaliero12h = 5,
    InfRiposoGiornaliero9h = 6,
    InfRiposoSettimanale45h = 7,
    InfRiposoSettimanale24h = 8,
    InfGuidaContinuata = 10,
};

// True for every known kind; whether the duration is an infringement is in valida.
bool calcolaInfrazione(int tipoInfrazione, int durata, bool notturno, TInfrazione &infrazioneInfo);

// n / d rounded to the nearest integer, ties to even (n >= 0, d > 0).
int64_t roundHalfEven(int64_t n, int64_t d);
