#pragma once
// The activity chart: one 24-hour bar picture per day (rest, availability, work and driving
// rows, the out-of-scope and ferry/train band below), and the report that prints, for a driver
// and a period, one row per day with its date, its picture and its four totals.
//
//   GraficoAttivita g;
//   GraficoAttivitaInput in{id, card, dal, al, lastDownload, cardExpire, true};
//   bool stop = false;
//   if (g.graficoAttivita(engine, in, stop))
//       mySaveReport(file);
//
// The drawing of one day stands on its own (disegnaGiornata), for any view that shows a day.
// The report prints a day as the 24-hour grid (one picture, the same for every day) with the
// day's bars and marks over it as vectors (disegnoGiornata); a run of days without anything to
// draw is one row, printed as one line "Nessun dato dal ... al ...".

#include "analysis/AnalysisEngine.h"
#include "core/MemTable.h"
#include "reports/ReportEngine.h"

#include <QByteArray>
#include <QImage>
#include <vector>

// One period of a day: its start (local time; only hours and minutes place it), its length in
// minutes and its activity code (0 rest, 1 availability, 2 work, 3 driving; negative: neither
// drawn nor counted).
struct PeriodoGrafico {
    TDateTime inizio;
    int minuti = 0;
    int attivita = -1;
};

// A specific condition in local time: 1 out of scope begins, 2 out of scope ends, 3 ferry or
// train crossing.
struct CondizioneGrafico {
    TDateTime ora;
    int tipo = 0;
};

// The part of a day's last bar that ran past midnight, in pixels, and its activity: drawn at the
// start of the next day's picture.
struct RiportoGrafico {
    int deltaTime = 0;
    int actpre = -1;
};

// Minutes of each activity drawn in a day (a carried-over bar adds nothing).
struct TotaliGrafico {
    int riposo = 0, disp = 0, lavoro = 0, guida = 0;
};

namespace GraficoGiorno {
inline constexpr int Larghezza = 690, Altezza = 135;
// Left edge of 00:00 (the hour line is one pixel to its left); 25 pixels an hour.
inline constexpr int Origine = 90, PixelOra = 25;
// Top of the bar of an activity code 0..3, and its height.
inline constexpr int AltezzaBarra = 18;
int barraTop(int attivita);
QColor colore(int attivita);
// Pixels from 00:00 of a time of day given in minutes (truncated).
int posizione(int minuti);
// The grid, the hours and the captions of the rows and of the band below: what every day shares.
void disegnaGriglia(QPainter &p);
// The grid alone as PNG bytes, made once and shared by every row of the report.
const QByteArray &grigliaPng();
} // namespace GraficoGiorno

// Draws one day: the grid, the carried-over bar of the day before (riporto, when given; reset
// afterwards and set again from the day's last drawn period), the periods in order and the
// specific conditions. Totals, when given, receive the day's minutes.
QImage disegnaGiornata(const std::vector<PeriodoGrafico> &periodi, const std::vector<CondizioneGrafico> &condizioni,
                       RiportoGrafico *riporto = nullptr, TotaliGrafico *totali = nullptr);
// The same day without the grid: its bars and condition marks as a vector drawing (QPicture
// bytes) of the picture's size, cut at its right edge, meant to lie over the grid.
QByteArray disegnoGiornata(const std::vector<PeriodoGrafico> &periodi, const std::vector<CondizioneGrafico> &condizioni,
                           RiportoGrafico *riporto = nullptr, TotaliGrafico *totali = nullptr);
// A day of the report as a picture: the grid with the drawing over it (none: the grid alone).
QImage immagineGiornata(const QByteArray &disegno);

struct GraficoAttivitaInput {
    int drvId = 0;
    // The card identification printed in the header.
    QString cardId;
    // The days asked (zero: not given), the latest download (UTC; zero: none) and the card's expiry.
    TDateTime dal, al, lastDown, cardExpire;
    // true: the pages replace the ones prepared before; false: they follow them (batches).
    bool reset = true;
};

class GraficoAttivita {
public:
    GraficoAttivita();
    GraficoAttivita(const GraficoAttivita &) = delete;
    GraficoAttivita &operator=(const GraficoAttivita &) = delete;

    // Runs the analysis for the driver and period, draws one chart per day of the timeline
    // (a run of days with nothing to draw becomes one row), fills mtAttivitaD, sets the report
    // variables and prepares the template "GraficoAttivita".
    // False when nothing was prepared: the analysis failed or was stopped, or the timeline could
    // not be read (evtTermina set; failure says why), or the template could not be loaded (the
    // user was told). The table must outlive the engine's use of it.
    bool graficoAttivita(AnalysisEngine &engine, const GraficoAttivitaInput &in, bool &evtTermina,
                         ReportEngine &rep = frxRep1(), QString *failure = nullptr);

    // Draws day data from ds, starting at pos (the first period of that day), and leaves pos on
    // the first period of a later day or at the end. The drawing goes to jpegStream (empty for a
    // day with nothing to draw: conDati false), the totals to tot_rip, tot_disp, tot_lav and
    // tot_gui; the carry-over state is used and renewed.
    bool creaGrafico(const std::vector<PeriodoGrafico> &ds, size_t &pos, int driver_id, TDateTime data);

    // The specific conditions of a driver whose local time falls on day data, in time order.
    static std::vector<CondizioneGrafico> condizioniGiorno(int driver_id, TDateTime data);
    // The periods of the timeline of the engine's last run (the rows of TEST_ACT, read from the
    // engine: no work table is written for the chart) from sTime (included) to eTime (excluded),
    // zero bounds leaving that side open, by start time (rows of one start in timeline order).
    static std::vector<PeriodoGrafico> periodiTestAct(const AnalysisEngine &engine, TDateTime sTime, TDateTime eTime);
    // The end (excluded) of the days charted: the day after al, or the latest download (local
    // time) when it comes earlier; zero when neither bounds the period.
    static TDateTime limiteFine(TDateTime al, TDateTime lastDownLocal);

    // The days charted last, one row per day with something to draw: Data, Grafico (the
    // drawing of disegnoGiornata), Riposo, Disp, Lavoro, Guida (minutes), Giorni 1 and Griglia
    // (grigliaPng); and one row per run of days without: Data and Al its first and last day,
    // Giorni their number, no pictures, totals 0.
    MemTable mtAttivitaD;
    // The days the rows stand for.
    int giorni() const { return m_giorni; }

    // The day drawn last.
    QByteArray jpegStream; // a vector drawing, whatever the name says
    bool conDati = false;  // a bar (its own or carried over) or a specific condition to show
    int tot_rip = 0, tot_disp = 0, tot_lav = 0, tot_gui = 0;
    // The bar carried into the next day drawn.
    int deltaTime = 0, actpre = -1;

private:
    // Appends the day drawn last: a row of its own, or one more day of a run without data.
    void aggiungiGiorno(TDateTime giorno);

    int m_giorni = 0;
};
