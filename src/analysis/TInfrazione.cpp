/*
 * Classifies an infringement by looking up its kind in a fixed table and then the band that holds
 * its duration. calcolaInfrazione does the lookup and setAmounts turns the band's euro figures
 * into cents, with the night increase and the reduced and extended amounts. Rounding goes through
 * roundHalfEven in whole numbers, so no floating-point error enters the amounts.
 */
#include "analysis/TInfrazione.h"

#include <climits>
#include <iterator>

namespace {
struct Band {
    int from, to; // minutes, inclusive
    const char *norma;
    int min, max; // euro
    int punti, livello;
    int sanzione; // euro, by day
};

// The bands of a kind do not overlap and run from the mildest to the gravest, so for rests the
// durations go down.
struct Kind {
    int tipo;
    const char *defaultNorma;
    Band bands[3];
};

// Open ends for the gravest band: no upper limit for driving, no lower limit for rests.
constexpr int Over = INT_MAX, Below = INT_MIN;

// Bands: the norm exceeded (or, for rests, shortened) by up to 10 % and by up to 20 %.
const Kind kinds[] = {
    {0, "CDS art.174 c.4",
     {{541, 594, "CDS art.174 c.4", 41, 161, 0, 0, 41},
      {595, 648, "CDS art.174 c.5", 326, 1276, 2, 1, 326},
      {649, Over, "CDS art.174 c.6", 434, 1701, 10, 2, 434}}},
    {1, "CDS art.174 c.4",
     {{601, 660, "CDS art.174 c.4", 41, 161, 0, 0, 41},
      {661, 720, "CDS art.174 c.5", 326, 1276, 2, 1, 326},
      {721, Over, "CDS art.174 c.6", 434, 1701, 10, 2, 434}}},
    {2, "CDS art.174 c.4",
     {{3361, 3696, "CDS art.174 c.4", 41, 161, 0, 0, 41},
      {3697, 4032, "CDS art.174 c.7/1° p", 272, 1063, 1, 1, 272},
      {4033, Over, "CDS art.174 c.7/2° p", 434, 1701, 2, 2, 434}}},
    {3, "CDS art.174 c.4",
     {{5401, 5940, "CDS art.174 c.4", 41, 161, 0, 0, 41},
      {5941, 6480, "CDS art.174 c.7/1° p", 272, 1063, 1, 1, 272},
      {6481, Over, "CDS art.174 c.7/2° p", 434, 1701, 2, 2, 434}}},
    {4, "CDS art.174 c.4",
     {{594, 659, "CDS art.174 c.4", 218, 851, 0, 0, 218},
      {528, 593, "CDS art.174 c.5", 380, 1489, 5, 1, 380},
      {Below, 527, "CDS art.174 c.5", 434, 1701, 10, 2, 434}}},
    {5, "CDS art.174 c.4",
     {{648, 719, "CDS art.174 c.4", 218, 851, 0, 0, 218},
      {576, 647, "CDS art.174 c.5", 380, 1489, 5, 1, 380},
      {Below, 575, "CDS art.174 c.5", 434, 1701, 10, 2, 434}}},
    {6, "CDS art.174 c.4",
     {{486, 539, "CDS art.174 c.4", 218, 851, 0, 0, 218},
      {432, 485, "CDS art.174 c.5", 380, 1489, 5, 1, 380},
      {Below, 431, "CDS art.174 c.5", 434, 1701, 10, 2, 434}}},
    {7, "CDS art.174 c.7",
     {{2430, 2699, "CDS art.174 c.7 1° Periodo", 0, 0, 0, 0, 0},
      {2160, 2429, "CDS art.174 c.7 2° Periodo", 380, 1489, 3, 1, 380},
      {Below, 2159, "CDS art.174 c.7 3° Periodo", 434, 1701, 5, 2, 434}}},
    {8, "CDS art.174 c.7",
     {{1296, 1439, "CDS art.174 c.7 1° Periodo", 0, 0, 0, 0, 0},
      {1152, 1295, "CDS art.174 c.7 2° Periodo", 380, 1489, 3, 1, 380},
      {Below, 1151, "CDS art.174 c.7 3° Periodo", 434, 1701, 5, 2, 434}}},
    {10, "CDS art.174 c.8",
     {{271, 299, "CDS art.174 c.8", 168, 673, 2, 0, 168},
      {300, 359, "CDS art.174 c.8", 168, 673, 2, 1, 168},
      {360, Over, "CDS art.174 c.8", 168, 673, 2, 2, 168}}},
};

// The night amount is the day amount increased by one third, to the cent.
int64_t nightCents(int euro) { return roundHalfEven(int64_t(euro) * 100 * 4, 3); }

void setAmounts(TInfrazione &info, const Band &b, bool notturno)
{
    info.normaViolata = QString::fromUtf8(b.norma);
    info.limitiEdittaliDa = int64_t(b.min) * 100;
    info.limitiEdittaliA = int64_t(b.max) * 100;
    info.punti = b.punti;
    // The other two amounts derive from this rounded figure. At night 41 euro become 5467 cents,
    // and 70 % of that is 3827.
    info.sanzione = notturno ? nightCents(b.sanzione) : int64_t(b.sanzione) * 100;
    info.sanzioneRidotta = roundHalfEven(info.sanzione * 70, 100);
    info.sanzioneEstesa = roundHalfEven(info.sanzione * 20125, 10000);
}
} // namespace

int64_t roundHalfEven(int64_t n, int64_t d)
{
    const int64_t q = n / d, r = n % d;
    // Doubling the remainder finds the half without fractions: 5 / 2 stays at 2, 7 / 2 goes up to
    // 4.
    if (2 * r > d || (2 * r == d && (q % 2) != 0))
        return q + 1;
    return q;
}

bool calcolaInfrazione(int tipoInfrazione, int durata, bool notturno, TInfrazione &info)
{
    const Kind *kind = nullptr;
    for (const Kind &k : kinds)
        if (k.tipo == tipoInfrazione)
            kind = &k;
    // An unknown kind leaves info untouched.
    if (!kind)
        return false;
    // Amounts and points are not reset here. When no band matches they keep what the caller passed
    // in, except for continuous driving, so valida has to be checked before they are used.
    info.sanzioniAccessorie.clear();
    info.livello = 0;
    info.valida = true;
    info.normaViolata = QString::fromUtf8(kind->defaultNorma);
    // Continuous driving sets its amounts whatever the duration.
    if (tipoInfrazione == InfGuidaContinuata)
        setAmounts(info, kind->bands[0], notturno);
    // A match may carry no fine: 2500 minutes of weekly rest under kind 7 are valid at level 0
    // with zero amounts. 600 minutes under kind 0 give 326 euro, 2 points and level 1.
    for (const Band &b : kind->bands) {
        if (durata >= b.from && durata <= b.to) {
            setAmounts(info, b, notturno);
            info.livello = b.livello;
            return true;
        }
    }
    info.valida = false;
    return true;
}
