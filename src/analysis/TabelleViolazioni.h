#pragma once
// The infringement report's sections: one in-memory table per section, filled from the result
// lists of an analysis run with each infringement's fine, level and points; the unrecorded
// periods; the counts the report prints.

#include "analysis/AnalysisEngine.h"
#include "core/MemTable.h"

#include <QString>
#include <stdexcept>
#include <vector>

// A section could not be filled: the report must not be printed without it.
class SectionError : public std::runtime_error {
public:
    SectionError(const QString &section, const QString &why)
        : std::runtime_error((QStringLiteral("Sezione %1: %2").arg(section, why)).toStdString()), section(section)
    {
    }
    QString section;
};

// What the report, the dialog and the command line say of a period without recorded activity.
QString nessunaAttivitaNelPeriodo();

// One section of the report: its code, the table with its rows, the count variable, title and
// heading texts.
struct SezioneViolazioni {
    QString sigla;    // "6_1", ..., "MI", "19_1"
    QString countVar; // "N261", ... (empty for 6_1_1_1 and 8_4_Extra)
    QString titleVar, title;
    QString headingVar, heading;
    MemTable *table;
};

class TabelleViolazioni {
public:
    TabelleViolazioni();
    TabelleViolazioni(const TabelleViolazioni &) = delete;
    TabelleViolazioni &operator=(const TabelleViolazioni &) = delete;

    // Empties every table.
    void initMT();
    // Fills every section from a completed run: the period asked (dal, al; 0 for none) and the
    // latest download (UTC) bound the copies. Throws SectionError.
    void riempi(const AnalysisEngine &engine, int drv, TDateTime dal, TDateTime al, TDateTime ldown);

    void copiaViolazioni6_1(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine);
    void copiaViolazioni6_1_1_1(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine);
    void copiaViolazioni6_1_1(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine);
    void copiaViolazioni6_2(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine);
    void copiaViolazioni6_3(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine);
    void copiaViolazioni7(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine);
    void copiaViolazioni8_1(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine);
    void copiaViolazioni8_1_2(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine);
    void copiaViolazioni8_2(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine);
    void copiaViolazioni8_4(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine);
    void copiaViolazioni8_6(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine);
    void copiaViolazioni19_1(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine);
    // Runs of unknown time inside the period asked (section MI).
    void periodiNonRegistrati(const AnalysisEngine &e, TDateTime dal, TDateTime al);

    // Where the copies end: the end asked, or the latest download (UTC) when that comes first;
    // in local time, zero when neither bounds the period.
    static TDateTime fineCopia(TDateTime al, TDateTime ldown);
    // Whether the run's timeline holds a recorded activity (rest, availability, work or
    // driving) from dal to the end of the day of fine (local times; zero: no bound).
    static bool attivitaNelPeriodo(const AnalysisEngine &e, TDateTime dal, TDateTime fine);
    // Whether the period of the last filling held any recorded activity: a period without
    // data is no clean record, however empty its sections.
    bool attivitaRegistrata() const { return m_attivita; }

    // The review's corrections: removes the deselected rows (Abil other than 1). A week of
    // extended days (6_1_1) takes its days (6_1_1_1) with it, a removed day lowers its week's
    // count or removes the week at the last one over; the same for 8_4 and 8_4_Extra.
    void applicaCorrezioni();

    // The sections in report order: 6_1, 6_1_1, 6_1_1_1, 6_2, 6_3, 7, 8_1, 8_1_2, 8_2, 8_4,
    // 8_4_Extra, 8_6_2, MI, 19_1.
    const std::vector<SezioneViolazioni> &sezioni() const { return m_sezioni; }
    const SezioneViolazioni *sezione(const QString &sigla) const;
    // Rows with Abil = 1 of a section (all rows right after filling).
    static int selected(const MemTable &t);
    // Rows of the sections that are counted, and their total (NTOT).
    int count(const QString &sigla, bool onlySelected = false) const;
    int totale(bool onlySelected = false) const;
    // The sum of the fines of the selected rows, in cents.
    int64_t totaleSanzioni() const;
    int totalePunti() const;

    MemTable mtArt6_1, mtArt6_1_1, mtArt6_1_1_1, mtArt6_2, mtArt6_3, mtArt7, mtArt8_1, mtArt8_1_2, mtArt8_2, mtArt8_4,
        mtArt8_4_E, mtArt8_6_2, mtArt19_1;
    // Unrecorded periods (dataset GraficoAttivita).
    MemTable mtAttivitaD;

private:
    std::vector<SezioneViolazioni> m_sezioni;
    bool m_attivita = false;
    // The picture of an unrecorded period, named from the program folder when the tables are
    // made: filling them reads nothing of the program's (they may be filled on a worker thread).
    QString m_picture;
};
