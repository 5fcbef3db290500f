#pragma once
// The records of the analysis: timeline rows, the working-day, week and run state, and the
// result records the checks produce. Times are local date-times; durations whole minutes.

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

    TDateTime end() const { return ENTRY_TIME.addSecs(int64_t(ELAPSED_TIME) * 60); }
    // The activity the checks see: unknown counts as rest.
    int checkAct() const { return ACT_TYPE_CALC == ActUnknown ? ActRest : ACT_TYPE_CALC; }
    // Driving minutes that count: the time out of scope does not.
    int netDriving() const { return OUT_TIME < ELAPSED_TIME ? ELAPSED_TIME - OUT_TIME : 0; }
};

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
    TDateTime dataInizio;
    int durata = 0;
    int savePlace = 0; // timeline index of the row that ended the rest
};

// A weekly rest fault.
struct TAnomaliaRiposoSettimanale {
    TDateTime inizio, fine;
    int durata = 0;
    int norma = 0;
    int tipo = 0;
};

// A working day without the country entered at its start or end.
struct TMancatoInserimentoPaese {
    TDateTime inizio, fine;
    int tipo = 0;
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
    std::vector<TAnomaliaRiposoSettimanale> riposoSettimanaleAnomalie;
    std::vector<TAnomaliaRiposoSettimanale> ritardoRiposoSettimanaleAnomalie;
    std::vector<TMancatoInserimentoPaese> mancatoinserimentopaeseAnomalie;
};
