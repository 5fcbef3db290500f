#pragma once
// The records of the analysis: timeline rows, the working-day, week and run state, and the
// result records the checks produce. Times are local date-times; durations whole minutes.
// Durations and limits are reckoned on real elapsed time (UTC instants): local readings only
// show instants and cut calendar days, as the local clock skips or repeats an hour on the
// nights summer time starts and ends.

#include "core/TDateTime.h"

#include <QString>
#include <vector>

// Activity codes of the timeline.
enum : int { ActUnknown = -1, ActRest = 0, ActAvailability = 1, ActWork = 2, ActDriving = 3 };

// One row of the activity timeline (work table TEST_ACT): one stretch of one activity inside
// one UTC calendar day.
struct TestActRow {
    int TEST_ACT_ID = 0;
    TDateTime utcStart;   // start of the stretch in UTC
    TDateTime ENTRY_TIME; // start in local time
    int ELAPSED_TIME = 0;
    int ACT_TYPE = 0;
    int ACT_TYPE_CALC = 0;
    int S = 0, C = 0, P = 0;
    int GIORNO = 0; // 1 Sunday ... 7 Saturday
    QString VIN;
    int EQUIPAGGIO = 0;
    int OUT_TIME = 0;
    int NUOVO_GIORNO = 0;
    int TRA_TIME = 0;

    TDateTime utcEnd() const { return utcStart.addSecs(int64_t(ELAPSED_TIME) * 60); }
    // The local start plus the minutes: the local reading of the end only when no change of the
    // clock falls inside the stretch (AnalysisEngine::localEnd is the reading in every case).
    TDateTime end() const { return ENTRY_TIME.addSecs(int64_t(ELAPSED_TIME) * 60); }
    // The activity the checks see: unknown counts as rest.
    int checkAct() const { return ACT_TYPE_CALC == ActUnknown ? ActRest : ACT_TYPE_CALC; }
    // Driving minutes that count: the time out of scope does not.
    int netDriving() const { return OUT_TIME < ELAPSED_TIME ? ELAPSED_TIME - OUT_TIME : 0; }
};

// Minutes between two instants: whole seconds, divided by 60, as an absolute value.
inline int minutesBetween(TDateTime a, TDateTime b)
{
    const int64_t d = b.seconds() - a.seconds();
    return int((d < 0 ? -d : d) / 60);
}

// The multi-manning update of a driving row: a working day (or period) counts as multi-manned
// when, past its first hour of driving (guida, minutes), all its driving was recorded with the
// crew status; a driving row without it makes the single-manned verdict final.
inline void aggiornaMultiPresenza(int &multiPresenza, int &fissata, int guida, int C)
{
    if (multiPresenza == 1 && C == 0) {
        multiPresenza = 0;
        fissata = 1;
    }
    if (guida > 60) {
        if (C != 1) {
            multiPresenza = 0;
            fissata = 1;
        } else if (fissata == 0) {
            multiPresenza = 1;
        }
    }
}

// Continuous driving over 4 h 30 without a qualifying break.
struct TAnomaliaGuidaContinuata {
    TDateTime inizio, fine;
    int durata = 0;
    int norma = 270;
    QString equipaggio; // "S" when the working day is multi-manned
};

// One working day of a week, with its net driving.
struct TDettaglioGiornoGuida {
    TDateTime inizio, fine;
    int durata = 0;
    QString equipaggio;
};

// Daily driving over 9 h (or over 10 h on an extended day).
struct TSuperamentoGuidaGiornaliera {
    TDateTime inizio, fine;
    int durata = 0;
    int norma = 540;
    QString equipaggio;
    bool bonus10H_esaurito = false;
    int indice = 0;
};

// More than two days of 9 to 10 hours of driving in one week.
struct TSuperamentoPeriodoLavoroSettimanale {
    TDateTime inizio, fine;
    int giorni = 0;
    int norma = 2;
};

// Weekly (56 h) or two-week (90 h) driving over the limit.
struct TAnomaliaGuidaSettimanale {
    int settimana1 = 0, settimana2 = 0, anno = 0;
    TDateTime inizio, fine;
    int durata = 0;
    int norma = 0;
};

// A daily rest started late, or a rest too short for the period.
struct TAnomaliaRiposoGiornaliero {
    TDateTime inizioAttivita, fineAttivita, inizio, norma;
    int differenza = 0;
    QString equipaggio;
    int riposoValido = 0;
    int tipo = 0;
    // The latest permitted start and fineAttivita in UTC, for the report's reckoning.
    TDateTime normaUtc, fineAttivitaUtc;
};

// No sufficient daily rest inside the period.
struct TAnomaliaMancanzaRiposoGiornaliero {
    TDateTime inizioAttivita, inizio, fine;
    int durata = 0;
    int norma = 0;
    int differenza = 0;
    QString equipaggio;
};

// A reduced daily rest of a working week.
struct TDettaglioRiposoGiornaliero {
    TDateTime inizioAttivita, fineAttivita, inizioRiposo, fineRiposo;
    int durata = 0;
    QString equipaggio = QStringLiteral("N");
};

// More than three reduced daily rests between two weekly rests.
struct TSuperamentoRiposiRidotti {
    TDateTime inizio, fine;
    int count = 0;
    int norma = 3;
};

// A rest piece found inside the current 24-hour period.
struct TRiposiGiornoRecord {
    TDateTime dataInizio; // UTC
    int durata = 0;
    int savePlace = 0; // timeline index of the row that ended the rest
};

// A weekly rest fault: Tag 1 two reduced weekly rests in a row, 2 weekly rest missing,
// 3 reduced weekly rest not compensated.
struct TRiposoSettimanale {
    int durata = 0;
    int durata2 = 45; // the norm, in hours
    int recupero = 0;
    int intervallo = 0;
    TDateTime inizio, riferimento, fine;
    int Tag = 0;
};

// A working day without the country entered at its start or its end: the entry types found,
// -1 for none.
struct TAnomaliaMancanzaInserimentoPaese {
    TDateTime inizioAttivita, fineAttivita;
    int inizio = -1;
    int fine = -1;
};

// A rest of at least 3 hours (work table TEST_RIPOSO), with the state the weekly analysis
// gives it: 0 not evaluated, 1 weekly rest, 2 reduced after a reduced one, 3 compensated,
// 99 used as compensation.
struct TestRiposoRow {
    int ID = 0;
    TDateTime INIZIO_RIPOSO, FINE_RIPOSO;
    int DURATA = 0;
    int SETTIMANA = 0, ANNO = 0, HH = 0, MM = 0, SETTIMANA_FINE = 0, ANNO_FINE = 0;
    int DW_INIZIO = 0, DW_FINE = 0;
    TDateTime LIMITE, INIZIO_ATTIVITA;
    int STATO = 0;
    // INIZIO_RIPOSO and FINE_RIPOSO in UTC, for the reckoning of the weekly rests.
    TDateTime utcInizio, utcFine;
};

// One row of the working-hours table (TEST_ORE): a working day, or a calendar day.
struct TestOreRow {
    TDateTime INIZIO, FINE;
    int DW_INIZIO = 0, DW_FINE = 0;
    int DURATA = 0, DURATA_GIORNO = 0, DURATA_NOTTE = 0;
    int RIPOSO = 0;
    int DISPONIBILITA = 0, DISPONIBILITA_GIORNO = 0, DISPONIBILITA_NOTTE = 0;
    int LAVORO = 0, LAVORO_GIORNO = 0, LAVORO_NOTTE = 0;
    int GUIDA = 0, GUIDA_GIORNO = 0, GUIDA_NOTTE = 0;
    int TOTALE = 0, TOTALE_GIORNO = 0, TOTALE_NOTTE = 0;
    QString VEICOLO, COUNTRYS, COUNTRYF;
};

// The working day being assembled.
struct TAnalisiGiornaliera {
    TDateTime inizioAttivita, fineAttivita;
    int multiPresenza = 0;
    int multiPresenzaFissata = 0;
    int riposoContinuatoPC = 0, riposoContinuatoSC = 0;
    int riposoDisponibilitaSpeciale = 0;
    int guidaGiornaliera = 0;
    int guidaContinuata = 0;
    TDateTime inizioGuidaContinuata, fineGuidaContinuata;
    int pausa15MGuida = 0;
    TDateTime inizioRiposo, fineRiposo;
    bool riposoPrimaFrazione = false;
    std::vector<TAnomaliaGuidaContinuata> guidaContinuataAnomalie;
    std::vector<TAnomaliaMancanzaRiposoGiornaliero> mancanzaRiposoGiornaliero;

    // Clears the working-day state; the result lists stay.
    void clearState()
    {
        auto gc = std::move(guidaContinuataAnomalie);
        auto mr = std::move(mancanzaRiposoGiornaliero);
        *this = TAnalisiGiornaliera();
        guidaContinuataAnomalie = std::move(gc);
        mancanzaRiposoGiornaliero = std::move(mr);
    }
};

// The calendar week being assembled from working days.
struct TPeriodoGuida {
    int settimana = 0, anno = 0;
    TDateTime inizio, fine;
    std::vector<TDettaglioGiornoGuida> dettaglioGiornoGuida;
};

// The daily rests of the current working week.
struct TRiposiSettimanaLavorativa {
    TDateTime inizioSettimana, fineSettimana;
    std::vector<TDettaglioRiposoGiornaliero> dettaglioRiposoGiornaliero;
};

// The run's accumulators and result lists.
struct TRapportoLavoro {
    int driversId = 0;
    int guidaGiornaliera = 0;
    TDateTime inizioGuidaGiornaliera, fineGuidaGiornaliera;
    int guidaGiornalieraOut = 0;
    int guidaSettimanale = 0, settimana = 0, anno = 0;
    TDateTime inizioSettimana;
    int guidaSettimanaleOut = 0;
    int riposoContinuato = 0;
    TDateTime inizioRiposo, fineRiposo;
    bool riposoPrimaFrazione = false;
    int tipoRiposo = -1;

    std::vector<TSuperamentoGuidaGiornaliera> superamentoGuidaGiornaliera;
    std::vector<TSuperamentoPeriodoLavoroSettimanale> superamentoPeriodoLavoroSettimanale;
    std::vector<TAnomaliaGuidaSettimanale> guidaSettimanaleAnomalie;
    std::vector<TAnomaliaGuidaSettimanale> guidaQuindicinaleAnomalie;
    std::vector<TAnomaliaRiposoGiornaliero> riposoGiornalieroAnomalie;
    std::vector<TAnomaliaRiposoGiornaliero> riposoGiornalieroAnomalie7;
    std::vector<TSuperamentoRiposiRidotti> superamentoRiposiRidotti;
    std::vector<TDettaglioRiposoGiornaliero> riposiRidotti;
    std::vector<TDettaglioRiposoGiornaliero> riposiRidottiExtra;
    std::vector<TRiposoSettimanale> riposoSettimanaleAnomalie;
    // Delayed weekly rests: no check fills it; its report section stays empty.
    std::vector<TRiposoSettimanale> ritardoRiposoSettimanaleAnomalie;
    std::vector<TAnomaliaMancanzaInserimentoPaese> mancatoinserimentopaeseAnomalie;
};
