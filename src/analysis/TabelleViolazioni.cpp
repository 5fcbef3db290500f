/*
 * Turns the findings of an AnalysisEngine into the rows of a violations report, with one in-memory
 * table for each section, and counts and sums them. The constructor fixes the fields and ties each
 * section to its table. riempi empties the tables and runs the copy routines, which filter the
 * findings by period and add fines, levels and points where the table has them. Abil set to 1
 * marks a row as selected; applicaCorrezioni later removes the other rows and adjusts the
 * summaries linked to them.
 */
#include "analysis/TabelleViolazioni.h"

#include "analysis/TInfrazione.h"
#include "archive/Tdm.h"
#include "core/AppPaths.h"

#include <algorithm>
#include <cstdlib>

namespace {
using T = MemTable::Type;

// Equipaggio as the report shows it.
QString equipaggio(const QString &s)
{
    // Any value other than S or N gives a single space, the same text the summary rows of 6_1_1
    // and 8_4 put in this column.
    if (s == u"S")
        return QStringLiteral("Si");
    if (s == u"N")
        return QStringLiteral("No");
    return QStringLiteral(" ");
}


// Limits the period to 23:59:59 of its last day, so an end given as midnight still takes in the
// whole day. A zero time stays zero, which attivitaNelPeriodo reads as no upper limit.
TDateTime endOfDay(TDateTime t) { return t.isZero() ? t : t.date().addSecs(TDateTime::SecsPerDay - 1); }

// Fine, level and points of a row: zero when the duration is no infringement of its kind.
struct Fine {
    // In euros, while TInfrazione keeps cents.
    double sanzione = 0;
    int livello = 0, punti = 0;
};

Fine classify(int tipo, int durata)
{
    TInfrazione info;
    // Both tests are needed: the return value only tells that the kind is known, while valida
    // tells whether the duration is an infringement. Night work is always passed as false here.
    if (!calcolaInfrazione(tipo, durata, false, info) || !info.valida)
        return {};
    return {TInfrazione::euro(info.sanzione), info.livello, info.punti};
}

// Runs one copy routine; any failure names its section.
template <class F>
void guarded(const QString &section, F &&copy)
{
    try {
        copy();
    } catch (const SectionError &) {
        // An error that already names a section goes on as it is and is not wrapped a second time.
        throw;
    } catch (const std::exception &e) {
        // The text of what() is plain bytes, read here in the local encoding.
        throw SectionError(section, QString::fromLocal8Bit(e.what()));
    }
}

// The reduced daily rests of the last working week: at most three allow the reduced norms.
bool reducedAllowed(const AnalysisEngine &e)
{
    // An empty list also allows them. The copies of 8_1_2 and 8_2 ask once before their loops, so
    // one answer holds for all their rows.
    return e.glbRiposiSettimanaLavorativa.dettaglioRiposoGiornaliero.size() <= 3;
}
} // namespace

TabelleViolazioni::TabelleViolazioni()
    : mtArt6_1(QStringLiteral("Art6_1")), mtArt6_1_1(QStringLiteral("Art6_1_1")), mtArt6_1_1_1(QStringLiteral("Art6_1_1_1")),
      mtArt6_2(QStringLiteral("Art6_2")), mtArt6_3(QStringLiteral("Art6_3")), mtArt7(QStringLiteral("Art7")),
      mtArt8_1(QStringLiteral("Art8_1")), mtArt8_1_2(QStringLiteral("Art8_1_2")), mtArt8_2(QStringLiteral("Art8_2")),
      mtArt8_4(QStringLiteral("Art8_4")), mtArt8_4_E(QStringLiteral("Art8_4_Extra")),
      mtArt8_6_2(QStringLiteral("Art8_6_2")), mtArt19_1(QStringLiteral("Art19_1")),
      mtAttivitaD(QStringLiteral("GraficoAttivita")), m_picture(workdir() + QStringLiteral("immagini/boh.png"))
{
    // The field order matters, because addDrivingRow appends its thirteen values by position. A
    // field added or moved here needs the same change there.
    for (MemTable *t : {&mtArt6_1, &mtArt6_1_1_1, &mtArt7})
        for (const auto &[name, type] : std::initializer_list<std::pair<const char *, T>>{
                 {"Inizio", T::DateTime}, {"Fine", T::DateTime}, {"Durata", T::Int}, {"Norma", T::Int},
                 {"Equipaggio", T::Text}, {"DriversId", T::Int}, {"Abil", T::Int}, {"DurataHM", T::Text},
                 {"NormaHM", T::Text}, {"DifferenzaHM", T::Text}, {"Sanzione", T::Double}, {"Livello", T::Int},
                 {"Punti", T::Int}})
            t->addField(QString::fromLatin1(name), type);
    // The two summary tables share one layout, so that applyLinked can lower Occorrenze and
    // Differenza by name in either of them.
    for (MemTable *t : {&mtArt6_1_1, &mtArt8_4})
        for (const auto &[name, type] : std::initializer_list<std::pair<const char *, T>>{
                 {"Inizio", T::DateTime}, {"Fine", T::DateTime}, {"Occorrenze", T::Int}, {"Norma", T::Int},
                 {"Differenza", T::Int}, {"Equipaggio", T::Text}, {"DriversId", T::Int}, {"Abil", T::Int},
                 {"Sanzione", T::Double}})
            t->addField(QString::fromLatin1(name), type);
    // The dates are called DataInizio and DataFine here, so a lookup by the name Inizio or Fine
    // finds nothing in these two tables.
    for (MemTable *t : {&mtArt6_2, &mtArt6_3})
        for (const auto &[name, type] : std::initializer_list<std::pair<const char *, T>>{
                 {"DataInizio", T::DateTime}, {"DataFine", T::DateTime}, {"Durata", T::Int}, {"Norma", T::Int},
                 {"DriversId", T::Int}, {"Abil", T::Int}, {"DurataHM", T::Text}, {"NormaHM", T::Text},
                 {"DifferenzaHM", T::Text}, {"Sanzione", T::Double}, {"Livello", T::Int}, {"Punti", T::Int}})
            t->addField(QString::fromLatin1(name), type);
    // From here on the tables are replaced whole by ones that already have their fields. The
    // values in each copy routine's append must follow the order given here.
    mtArt8_1 = MemTable(QStringLiteral("Art8_1"),
                        {{"Inizio", T::DateTime}, {"Fine", T::DateTime}, {"Durata", T::Int}, {"DriversId", T::Int},
                         {"Abil", T::Int}, {"DurataHM", T::Text}, {"Sanzione", T::Double}, {"Livello", T::Int},
                         {"Punti", T::Int}, {"Recupero", T::Int}, {"Intervallo", T::Int}, {"Riferimento", T::DateTime},
                         {"Tag", T::Int}, {"RecuperoHM", T::Text}});
    mtArt8_1_2 = MemTable(QStringLiteral("Art8_1_2"),
                          {{"InizioAttivita", T::DateTime}, {"Inizio", T::DateTime}, {"Fine", T::DateTime},
                           {"Durata", T::Int}, {"Norma", T::Int}, {"Differenza", T::Int}, {"Equipaggio", T::Text},
                           {"DriversId", T::Int}, {"Abil", T::Int}, {"DurataHM", T::Text}, {"NormaHM", T::Text},
                           {"DifferenzaHM", T::Text}, {"Sanzione", T::Double}, {"Punti", T::Int}});
    mtArt8_2 = MemTable(QStringLiteral("Art8_2"),
                        {{"Inizio", T::DateTime}, {"Fine", T::DateTime}, {"Differenza", T::Int}, {"Norma", T::DateTime},
                         {"Equipaggio", T::Text}, {"DriversId", T::Int}, {"Abil", T::Int}, {"Sanzione", T::Double},
                         {"Punti", T::Int}});
    // InizioAttivita has to stay the first field: copiaViolazioni8_4 looks for rests already
    // copied by reading column 0.
    mtArt8_4_E = MemTable(QStringLiteral("Art8_4_Extra"),
                          {{"InizioAttivita", T::DateTime}, {"FineAttivita", T::DateTime}, {"InizioRiposo", T::DateTime},
                           {"FineRiposo", T::DateTime}, {"Durata", T::Int}, {"Equipaggio", T::Text},
                           {"DriversId", T::Int}, {"Abil", T::Int}, {"DurataHM", T::Text}, {"Sanzione", T::Double},
                           {"Punti", T::Int}});
    mtArt8_6_2 = MemTable(QStringLiteral("Art8_6_2"),
                          {{"Da", T::DateTime}, {"A", T::DateTime}, {"Inizio", T::DateTime}, {"Norma", T::DateTime},
                           {"Differenza", T::Int}, {"Equipaggio", T::Text}, {"DriversId", T::Int}, {"Abil", T::Int},
                           {"DifferenzaHM", T::Text}, {"Sanzione", T::Double}});
    mtArt19_1 = MemTable(QStringLiteral("Art19_1"),
                         {{"InizioAttivita", T::DateTime}, {"FineAttivita", T::DateTime}, {"Inizio", T::Text},
                          {"Fine", T::Text}, {"DriversId", T::Int}, {"Sanzione", T::Double}, {"Livello", T::Int},
                          {"Abil", T::Int}, {"Punti", T::Int}});
    // The amount is called Importo in this table, a name totaleSanzioni looks for when there is no
    // Sanzione. There is no Punti field, so totalePunti passes the table over.
    mtAttivitaD = MemTable(QStringLiteral("GraficoAttivita"),
                           {{"FullTime", T::DateTime}, {"DataFine", T::DateTime}, {"Att", T::Int}, {"Durata", T::Int},
                            {"DurataHM", T::Text}, {"Grafico", T::Text}, {"Importo", T::Double}, {"Abil", T::Int}});

    // The texts are read as UTF-8 because some of them hold characters outside ASCII, such as the
    // degree sign.
    const auto s = [](const char *sigla, const char *countVar, const char *titleVar, const char *title,
                      const char *headingVar, const char *heading, MemTable *t) {
        return SezioneViolazioni{QString::fromUtf8(sigla),    QString::fromUtf8(countVar), QString::fromUtf8(titleVar),
                                 QString::fromUtf8(title),    QString::fromUtf8(headingVar), QString::fromUtf8(heading), t};
    };
    // Each entry points to a table member of this same object, so the pointers hold only while the
    // object stays in place. Assigning a new MemTable to a member keeps them good. An empty count
    // name marks a detail table, which totale leaves out.
    m_sezioni = {
        s("6_1", "N261", "S261", "2.6.1 - Superamento del tempo di guida giornaliero", "H261",
          "Superamento dei tempi di guida giornaliero (EU-561/2006 Cap. 2 Art. 6 P. 1)", &mtArt6_1),
        s("6_1_1", "N2612", "S2612",
          "2.6.1 - Superamento del periodo di guida giornaliero esteso (fino a 10 ore per un massimo di 2 volte in una settimana)",
          "H2612",
          "Superamento del periodo di guida giornaliero esteso (fino a 10 ore per un massimo di 2 volte in una settimana) "
          "(EU-561/2006 Cap. 2 Art. 6 P. 1)",
          &mtArt6_1_1),
        s("6_1_1_1", "", "", "2.6.1 - Guida estesa a 10 ore non valida", "H26121",
          "Guida estesa a 10 ore non valida (EU-561/2006 Cap. 2 Art. 6 P. 1)", &mtArt6_1_1_1),
        s("6_2", "N262", "S262", "2.6.2 - Superamento dei tempi di guida settimanali", "H262",
          "Superamento dei tempi di guida settimanali (EU-561/2006 Cap. 2 Art. 6 P. 2)", &mtArt6_2),
        s("6_3", "N263", "S263", "2.6.3 - Superamento del tempo di guida nelle 2 settimane", "H263",
          "Superamento dei tempi di guida nelle 2 settimane (EU-561/2006 Cap. 2 Art. 6 P. 3)", &mtArt6_3),
        s("7", "N27", "S27", "2.7   - Superamento dei tempi di guida continuati", "H27",
          "Superamento dei tempi di guida continuati (EU-561/2006 Cap.2 Art. 7)", &mtArt7),
        s("8_1", "N281", "S281", "2.8.1 - Mancanza del riposo settimanale", "H281",
          "Mancanza del riposo settimanale (EU-561/2006 Cap.2 Art. 8 P. 1)", &mtArt8_1),
        s("8_1_2", "N2812", "S2812", "2.8.1 - Mancanza del riposo giornaliero", "H2812",
          "Mancanza del riposo giornaliero (EU-561/2006 Cap.2 Art. 8 P. 1)", &mtArt8_1_2),
        s("8_2", "N282", "S282", "2.8.2 - Ritardato riposo giornaliero", "H282",
          "Ritardato riposo giornaliero (EU-561/2006 Cap.2 Art. 8 P. 2)", &mtArt8_2),
        s("8_4", "N284", "S284", "2.8.4 - Superamento dei riposi giornalieri ridotti", "H284",
          "Superamento dei riposi giornalieri ridotti (EU-561/2006 Cap. 2 Art. 8 P. 4)", &mtArt8_4),
        s("8_4_Extra", "", "", "Riposi giornalieri ridotti non validi  (EU-561/2006 Cap. 2 Art. 8 P. 4)", "H284E",
          "Riposi giornalieri ridotti non validi  (EU-561/2006 Cap. 2 Art. 8 P. 4)", &mtArt8_4_E),
        s("8_6_2", "N2862", "S2862", "2.8.6.2 - Ritardato riposo settimanale", "H2862",
          "Ritardato riposo settimanale (EU-561/2006 Cap.2 Art. 8 P. 6)", &mtArt8_6_2),
        s("MI", "MI", "SMI", "Mancati inserimenti manuali", "HMI", "Mancati inserimenti manuali (legge n° 727/1978 art 19)",
          &mtAttivitaD),
        s("19_1", "MIP", "SMIP", "Mancati inserimenti paese", "HMIP", "Mancati inserimenti paese (legge n° 727/1978 art 19)",
          &mtArt19_1),
    };
}

void TabelleViolazioni::initMT()
{
    // Only the rows go; the fields set up by the constructor stay, and the copy routines append to
    // them directly.
    for (const SezioneViolazioni &s : m_sezioni)
        s.table->clear();
    m_attivita = false;
}

// The pointer returned leads into m_sezioni and is not the caller's to free. An unknown sigla
// gives null, which count turns into 0.
const SezioneViolazioni *TabelleViolazioni::sezione(const QString &sigla) const
{
    for (const SezioneViolazioni &s : m_sezioni)
        if (s.sigla == sigla)
            return &s;
    return nullptr;
}

int TabelleViolazioni::selected(const MemTable &t)
{
    // A table without an Abil field has a negative index here, and then each of its rows counts as
    // selected.
    const int abil = t.fieldIndex(QStringLiteral("Abil"));
    int n = 0;
    for (int r = 0; r < t.rowCount(); ++r)
        if (abil < 0 || t.asInt(r, abil) == 1)
            ++n;
    return n;
}

int TabelleViolazioni::count(const QString &sigla, bool onlySelected) const
{
    const SezioneViolazioni *s = sezione(sigla);
    if (!s)
        return 0;
    return onlySelected ? selected(*s->table) : s->table->rowCount();
}

int TabelleViolazioni::totale(bool onlySelected) const
{
    int n = 0;
    // The detail sections 6_1_1_1 and 8_4_Extra have no count name and are left out, as their
    // summaries 6_1_1 and 8_4 are counted already.
    for (const SezioneViolazioni &s : m_sezioni)
        if (!s.countVar.isEmpty())
            n += onlySelected ? selected(*s.table) : s.table->rowCount();
    return n;
}

int64_t TabelleViolazioni::totaleSanzioni() const
{
    int64_t cents = 0;
    // The detail sections are included here, unlike in totale: the rows of 6_1_1 and 8_4 carry an
    // amount of 0, and the fines stand in their details.
    for (const SezioneViolazioni &s : m_sezioni) {
        const MemTable &t = *s.table;
        int f = t.fieldIndex(QStringLiteral("Sanzione"));
        if (f < 0)
            f = t.fieldIndex(QStringLiteral("Importo"));
        const int abil = t.fieldIndex(QStringLiteral("Abil"));
        // Each amount is rounded to whole cents before it is added, so binary fractions do not
        // build up: 0.29 * 100 comes out just below 29 and still counts as 29 cents.
        for (int r = 0; f >= 0 && r < t.rowCount(); ++r)
            if (abil < 0 || t.asInt(r, abil) == 1)
                cents += std::llround(t.asDouble(r, f) * 100);
    }
    return cents;
}

int TabelleViolazioni::totalePunti() const
{
    int points = 0;
    for (const SezioneViolazioni &s : m_sezioni) {
        const MemTable &t = *s.table;
        // Tables without a Punti field, such as the two summaries, add nothing.
        const int f = t.fieldIndex(QStringLiteral("Punti")), abil = t.fieldIndex(QStringLiteral("Abil"));
        for (int r = 0; f >= 0 && r < t.rowCount(); ++r)
            if (abil < 0 || t.asInt(r, abil) == 1)
                points += t.asInt(r, f);
    }
    return points;
}

namespace {
// The rows of daily driving (6_1, 6_1_1_1) and continuous driving (7).
template <class Rec>
void addDrivingRow(MemTable &t, const Rec &r, int drv, int tipo)
{
    // Works for any record with inizio, fine, durata, norma and equipaggio. The difference is the
    // duration less the norm, so 620 minutes against 600 shows 20 minutes over.
    const Fine f = classify(tipo, r.durata);
    t.append({r.inizio, r.fine, r.durata, r.norma, equipaggio(r.equipaggio), drv, 1, Tdm::mkHM(r.durata),
              Tdm::mkHM(r.norma), Tdm::mkHM(r.durata - r.norma), f.sanzione, f.livello, f.punti});
}

void copyDailyDriving(MemTable &t, const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine, bool extended)
{
    // Daily driving looks back one week more, as its days belong to the weeks before.
    const TDateTime from = inizio.addSecs(-168 * 3600), to = endOfDay(fine);
    for (const TSuperamentoGuidaGiornaliera &r : e.glbRapportoLavoro.superamentoGuidaGiornaliera) {
        // The two sections share one list of findings, split at 600 minutes: 600 and above go to
        // 6_1, anything below to 6_1_1_1, so no finding appears in both.
        if ((r.durata >= 600) != extended)
            continue;
        // One end inside the window is enough for a finding to be taken.
        if (!IsInInterval(r.inizio, from, to) && !IsInInterval(r.fine, from, to))
            continue;
        // The norm picks the kind, not the duration: 620 minutes against a norm of 540 is
        // classified as an excess over 9 hours.
        addDrivingRow(t, r, drv, r.norma < 600 ? InfGuidaGiornaliera9h : InfGuidaGiornaliera10h);
    }
}
} // namespace

void TabelleViolazioni::copiaViolazioni6_1(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine)
{
    guarded(QStringLiteral("6_1"), [&] { copyDailyDriving(mtArt6_1, e, drv, inizio, fine, true); });
}

void TabelleViolazioni::copiaViolazioni6_1_1_1(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine)
{
    guarded(QStringLiteral("6_1_1_1"), [&] { copyDailyDriving(mtArt6_1_1_1, e, drv, inizio, fine, false); });
}

void TabelleViolazioni::copiaViolazioni6_1_1(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine)
{
    guarded(QStringLiteral("6_1_1"), [&] {
        const TDateTime to = endOfDay(fine);
        // Two extended days are allowed, so 4 days give a difference of 2. The amount stays 0
        // because the single days are fined in 6_1_1_1.
        for (const TSuperamentoPeriodoLavoroSettimanale &r : e.glbRapportoLavoro.superamentoPeriodoLavoroSettimanale)
            if (IsInInterval(r.inizio, inizio, to) || IsInInterval(r.fine, inizio, to))
                mtArt6_1_1.append({r.inizio, r.fine, r.giorni, 2, r.giorni - 2, QStringLiteral(" "), drv, 1, 0.0});
    });
}

namespace {
// Serves both the weekly and the two-weekly limit, whose records have the same type; the list and
// tipo passed in must belong together, as the fine depends on tipo alone.
void copyWeeklyDriving(MemTable &t, const std::vector<TAnomaliaGuidaSettimanale> &list, int drv, TDateTime inizio,
                       TDateTime fine, int tipo)
{
    const TDateTime to = endOfDay(fine);
    for (const TAnomaliaGuidaSettimanale &r : list) {
        if (!IsInInterval(r.inizio, inizio, to) && !IsInInterval(r.fine, inizio, to))
            continue;
        const Fine f = classify(tipo, r.durata);
        t.append({r.inizio, r.fine, r.durata, r.norma, drv, 1, Tdm::mkHM(r.durata), Tdm::mkHM(r.norma),
                  Tdm::mkHM(r.durata - r.norma), f.sanzione, f.livello, f.punti});
    }
}
} // namespace

void TabelleViolazioni::copiaViolazioni6_2(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine)
{
    guarded(QStringLiteral("6_2"), [&] {
        copyWeeklyDriving(mtArt6_2, e.glbRapportoLavoro.guidaSettimanaleAnomalie, drv, inizio, fine, InfGuidaSettimanale);
    });
}

void TabelleViolazioni::copiaViolazioni6_3(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine)
{
    guarded(QStringLiteral("6_3"), [&] {
        copyWeeklyDriving(mtArt6_3, e.glbRapportoLavoro.guidaQuindicinaleAnomalie, drv, inizio, fine, InfGuidaBisettimanale);
    });
}

void TabelleViolazioni::copiaViolazioni7(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine)
{
    guarded(QStringLiteral("7"), [&] {
        const TDateTime to = endOfDay(fine);
        // The window starts at inizio itself, without the extra week that daily driving looks
        // back.
        for (const TAnomaliaGuidaContinuata &r : e.glbRapportoGiornata.guidaContinuataAnomalie)
            if (IsInInterval(r.inizio, inizio, to) || IsInInterval(r.fine, inizio, to))
                addDrivingRow(mtArt7, r, drv, InfGuidaContinuata);
    });
}

void TabelleViolazioni::copiaViolazioni8_1(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine)
{
    guarded(QStringLiteral("8_1"), [&] {
        // The window opens a week early. A zero start is left alone, because moved back by a week
        // it would no longer be zero.
        const TDateTime from = inizio.isZero() ? inizio : inizio.addDays(-7), to = endOfDay(fine);
        for (const TRiposoSettimanale &r : e.glbRapportoLavoro.riposoSettimanaleAnomalie) {
            // Only the reference time decides whether the record belongs to the period; its two
            // ends are checked just for their order.
            if (r.inizio > r.fine || !IsInInterval(r.riferimento, from, to))
                continue;
            // A missing weekly rest is fined as a rest of no length; the others on what was taken.
            const int tipo = r.durata2 == 45 ? InfRiposoSettimanale45h : InfRiposoSettimanale24h;
            // Recovered time counts as rest taken: a duration of 1200 with a recovery of 300 is
            // classified as 1500. Tag 2 marks the missing rest.
            const Fine f = classify(tipo, r.Tag == 2 ? 0 : r.durata + r.recupero);
            mtArt8_1.append({r.inizio, r.fine, r.durata, drv, 1, Tdm::mkHM(r.durata), f.sanzione, f.livello, f.punti,
                             r.recupero, r.intervallo, r.riferimento, r.Tag,
                             r.recupero > 0 ? Tdm::mkHM(r.recupero) : QString()});
        }
    });
}

void TabelleViolazioni::copiaViolazioni8_1_2(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine)
{
    guarded(QStringLiteral("8_1_2"), [&] {
        const TDateTime to = endOfDay(fine);
        const bool reduced = reducedAllowed(e);
        for (const TAnomaliaMancanzaRiposoGiornaliero &r : e.glbRapportoGiornata.mancanzaRiposoGiornaliero) {
            if (r.inizio > r.fine || (!IsInInterval(r.inizio, inizio, to) && !IsInInterval(r.fine, inizio, to)))
                continue;
            // Copies, because the engine is const and its finding must stay as analysed; only the
            // row shows the changed norm.
            int norma = r.norma, differenza = r.differenza;
            // With at most three reduced rests in the week, a single-manned rest is held to 9 hours.
            if (reduced && r.equipaggio == u"N") {
                // A rest of 500 minutes found 160 short of a norm of 660 is shown as 40 short of
                // 540.
                norma = 540;
                differenza = 540 - r.durata;
            }
            // The kind follows the norm after the change above, so a rest held to 9 hours is also
            // fined as one.
            const Fine f = classify(norma == 540 ? InfRiposoGiornaliero9h : InfRiposoGiornaliero11h, r.durata);
            mtArt8_1_2.append({r.inizioAttivita, r.inizio, r.fine, r.durata, norma, differenza, equipaggio(r.equipaggio), drv,
                               1, Tdm::mkHM(r.durata), Tdm::mkHM(norma), Tdm::mkHM(differenza), f.sanzione, f.punti});
        }
    });
}

void TabelleViolazioni::copiaViolazioni8_2(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine)
{
    guarded(QStringLiteral("8_2"), [&] {
        const TDateTime to = endOfDay(fine);
        const bool reduced = reducedAllowed(e);
        for (const TAnomaliaRiposoGiornaliero &r : e.glbRapportoLavoro.riposoGiornalieroAnomalie) {
            if (!IsInInterval(r.inizioAttivita, inizio, to) && !IsInInterval(r.fineAttivita, inizio, to))
                continue;
            // norma is the local time shown in the row, while the delay is reckoned from the UTC
            // values of the same record.
            TDateTime norma = r.norma;
            int differenza = r.differenza;
            // With at most three reduced rests, a single-manned rest may start two hours later:
            // two real hours, reckoned in UTC.
            if (reduced && r.equipaggio == u"N") {
                // With a UTC norm of 18:00 and activity ending at 21:00 UTC, the limit moves to
                // 20:00 and 60 minutes are left between the two.
                const TDateTime later = r.normaUtc.addSecs(120 * 60);
                // Converting after the addition keeps the shown time right across a change of the
                // clock: if clocks go forward from 02:00 to 03:00, a norm of 01:00 moves to 04:00
                // local time.
                norma = AnalysisEngine::localTime(later);
                differenza = minutesBetween(later, r.fineAttivitaUtc);
            }
            // The record's tipo is a code of its own and has to be mapped: its 0 stands for a
            // 9-hour rest, while kind 0 of the infringements is daily driving.
            const int tipo = r.tipo == 1 ? InfRiposoGiornaliero12h
                             : r.tipo == 0 || r.tipo == 2 ? InfRiposoGiornaliero9h
                                                          : InfRiposoGiornaliero11h;
            const Fine f = classify(tipo, r.riposoValido);
            mtArt8_2.append({r.inizioAttivita, r.fineAttivita, differenza, norma, equipaggio(r.equipaggio), drv, 1,
                             f.sanzione, f.punti});
        }
    });
}

void TabelleViolazioni::copiaViolazioni8_4(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine)
{
    guarded(QStringLiteral("8_4"), [&] {
        const TDateTime to = endOfDay(fine);
        // Points to the last summary kept. Since a record is compared with that one alone,
        // repeated weeks are recognised only when they follow one another in the list.
        const TSuperamentoRiposiRidotti *previous = nullptr;
        for (const TSuperamentoRiposiRidotti &r : e.glbRapportoLavoro.superamentoRiposiRidotti) {
            if (!IsInInterval(r.inizio, inizio, to) && !IsInInterval(r.fine, inizio, to))
                continue;
            // The same week may have been summed up twice.
            if (previous && (previous->inizio == r.inizio || previous->fine == r.fine))
                continue;
            previous = &r;
            // Three reduced rests are allowed, so 5 in the week give a difference of 2. The amount
            // stays 0 here, as the fines are on the rests in mtArt8_4_E.
            mtArt8_4.append({r.inizio, r.fine, r.count, 3, r.count - 3, QStringLiteral(" "), drv, 1, 0.0});
            for (const TDettaglioRiposoGiornaliero &x : e.glbRapportoLavoro.riposiRidottiExtra) {
                if (!IsInInterval(x.inizioAttivita, r.inizio, r.fine) && !IsInInterval(x.fineAttivita, r.inizio, r.fine))
                    continue;
                // A rest whose ends fall in two of the weeks is met twice. The rows already copied
                // are searched by start of activity, so it is listed and fined once.
                bool present = false;
                for (int k = 0; k < mtArt8_4_E.rowCount() && !present; ++k)
                    present = mtArt8_4_E.asDateTime(k, 0) == x.inizioAttivita;
                if (present)
                    continue;
                // These rests do not count as validly reduced, so they are measured against the
                // full 11 hours.
                const Fine f = classify(InfRiposoGiornaliero11h, x.durata);
                mtArt8_4_E.append({x.inizioAttivita, x.fineAttivita, x.inizioRiposo, x.fineRiposo, x.durata,
                                   equipaggio(x.equipaggio), drv, 1, Tdm::mkHM(x.durata), f.sanzione, f.punti});
            }
        }
    });
}

void TabelleViolazioni::copiaViolazioni8_6(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine)
{
    // No check produces delayed weekly rests: the section stays empty.
    (void)e, (void)drv, (void)inizio, (void)fine;
}

void TabelleViolazioni::copiaViolazioni19_1(const AnalysisEngine &e, int drv, TDateTime inizio, TDateTime fine)
{
    guarded(QStringLiteral("19_1"), [&] {
        const TDateTime to = endOfDay(fine);
        for (const TAnomaliaMancanzaInserimentoPaese &r : e.glbRapportoLavoro.mancatoinserimentopaeseAnomalie) {
            // Both ends must lie in the period here, while most other sections are content with
            // one.
            if (!IsInInterval(r.inizioAttivita, inizio, to) || !IsInInterval(r.fineAttivita, inizio, to))
                continue;
            // A negative value stands for a country that was not entered; with both present there
            // is nothing to report.
            if (r.inizio >= 0 && r.fine >= 0)
                continue;
            // One row with one fixed amount covers the working period, whether one country is
            // missing or both. Level and points are 0.
            mtArt19_1.append({r.inizioAttivita, r.fineAttivita, r.inizio < 0 ? QStringLiteral("NO") : QStringLiteral("SI"),
                              r.fine < 0 ? QStringLiteral("NO") : QStringLiteral("SI"), drv, 52.0, 0, 1, 0});
        }
    });
}

void TabelleViolazioni::periodiNonRegistrati(const AnalysisEngine &e, TDateTime dal, TDateTime al)
{
    guarded(QStringLiteral("MI"), [&] {
        // A limit of one day or less means no limit, and lo or hi is then not consulted.
        const bool from = dal.seconds() > TDateTime::SecsPerDay, to = al.seconds() > TDateTime::SecsPerDay;
        const TDateTime lo = dal.date(), hi = endOfDay(al);
        // The run's start and end in UTC: stretches are joined, and measured, in real time, so
        // one that runs across a change of the clock stays one period.
        TDateTime start, end;
        // Writes the current run as one row and resets it. A zero start means that no run is open,
        // so a call with nothing gathered does no harm.
        const auto flush = [&] {
            if (start.isZero())
                return;
            // Measured in UTC, a run over the hour skipped in spring shows its real length: 01:30
            // to 03:30 local time is 60 minutes, not 120.
            const int minutes = int((end.seconds() - start.seconds()) / 60);
            mtAttivitaD.append({AnalysisEngine::localTime(start), AnalysisEngine::localTime(end), -1, minutes,
                                Tdm::mkHM(minutes), m_picture, 52.0, 1});
            start = end = TDateTime();
        };
        for (const TestActRow &r : e.timeline()) {
            // Rows that are skipped do not flush the run. A known activity still ends it, because
            // the next unknown stretch no longer starts where the run stopped.
            if (r.ACT_TYPE_CALC != ActUnknown || r.ELAPSED_TIME <= 0)
                continue;
            // A stretch is judged by its start alone: one that begins in the period is taken at
            // its full length.
            if ((from && r.ENTRY_TIME < lo) || (to && r.ENTRY_TIME > hi))
                continue;
            // Unknown stretches that follow one another make one period.
            if (!start.isZero() && r.utcStart == end) {
                end = r.utcEnd();
                continue;
            }
            flush();
            start = r.utcStart;
            end = r.utcEnd();
        }
        // The last run has no later stretch to close it, so without this call it would be lost.
        flush();
    });
}

QString nessunaAttivitaNelPeriodo() { return QStringLiteral("Nessuna attività registrata nel periodo"); }

TDateTime TabelleViolazioni::fineCopia(TDateTime al, TDateTime ldown)
{
    // The download time comes in UTC and is brought to local time to be compared with al. Zero is
    // not converted, because the shift could turn it into a real time.
    const TDateTime down = ldown.isZero() ? ldown : AnalysisEngine::localTime(ldown);
    // Takes the earlier of the two, with zero meaning not given: an end on the 31st and a download
    // on the 20th give the 20th. Without an end the download stands, and without a download the
    // end does.
    return al.isZero() || (!down.isZero() && down < al) ? down : al;
}

bool TabelleViolazioni::attivitaNelPeriodo(const AnalysisEngine &e, TDateTime dal, TDateTime fine)
{
    const TDateTime to = endOfDay(fine);
    for (const TestActRow &r : e.timeline()) {
        // Depends on the order of the activity codes: those below ActRest do not count as recorded
        // activity, while rest itself does.
        if (r.ACT_TYPE_CALC < ActRest || r.ELAPSED_TIME <= 0)
            continue;
        // An overlap with the period is enough, but activity that ended exactly at dal does not
        // count. A zero limit leaves its side open.
        if ((dal.isZero() || r.end() > dal) && (to.isZero() || r.ENTRY_TIME <= to))
            return true;
    }
    return false;
}

void TabelleViolazioni::riempi(const AnalysisEngine &e, int drv, TDateTime dal, TDateTime al, TDateTime ldown)
{
    // The copy routines only append, so without this a second call would list each violation
    // twice.
    initMT();
    const TDateTime fine = fineCopia(al, ldown);
    // A period that starts after the latest download ends before it starts: nothing in it.
    m_attivita = (fine.isZero() || dal.isZero() || fine >= dal.date()) && attivitaNelPeriodo(e, dal, fine);
    // The copies do not depend on one another, as each reads the engine and writes tables of its
    // own. If one throws, those after it do not run and their tables stay empty.
    copiaViolazioni6_1(e, drv, dal, fine);
    copiaViolazioni6_1_1_1(e, drv, dal, fine);
    copiaViolazioni6_1_1(e, drv, dal, fine);
    copiaViolazioni6_2(e, drv, dal, fine);
    copiaViolazioni6_3(e, drv, dal, fine);
    copiaViolazioni7(e, drv, dal, fine);
    copiaViolazioni8_1(e, drv, dal, fine);
    copiaViolazioni8_1_2(e, drv, dal, fine);
    copiaViolazioni8_2(e, drv, dal, fine);
    copiaViolazioni8_4(e, drv, dal, fine);
    copiaViolazioni8_6(e, drv, dal, fine);
    copiaViolazioni19_1(e, drv, dal, fine);
    // Gets al and not fine, so unknown stretches are not cut off at the latest download.
    periodiNonRegistrati(e, dal, al);
}

namespace {
// Keeps the rows for which keep(row) holds.
template <class Keep>
void keepRows(MemTable &t, Keep keep)
{
    // Copying and then clearing gives an empty table with the same name and fields. t itself stays
    // unchanged until the end, so keep is asked with the original row numbers.
    MemTable kept = t;
    kept.clear();
    for (int r = 0; r < t.rowCount(); ++r) {
        if (!keep(r))
            continue;
        const int k = kept.appendRow();
        for (int f = 0; f < t.fieldCount(); ++f)
            kept.setValue(k, f, t.value(r, f));
    }
    // The result is moved into the same object, so the pointers in m_sezioni still lead to it.
    t = std::move(kept);
}

bool deselected(const MemTable &t, int r) { return t.asInt(r, QStringLiteral("Abil")) != 1; }

// Removes the deselected summaries with their details, then the deselected details, each
// lowering its summary's count (or removing it at the last one over the limit). inside(s, d)
// tells whether detail d belongs to summary s.
template <class Inside>
void applyLinked(MemTable &summary, MemTable &detail, const QString &detailStart, Inside inside)
{
    // Flags go by row number, so detail keeps all its rows until the last step; removing some
    // earlier would shift the numbers.
    std::vector<bool> dropDetail(size_t(detail.rowCount()), false);
    for (int s = 0; s < summary.rowCount(); ++s)
        if (deselected(summary, s))
            for (int d = 0; d < detail.rowCount(); ++d)
                if (inside(summary, s, detail.asDateTime(d, detailStart)))
                    dropDetail[size_t(d)] = true;
    // Deselected summaries go before the counting, so that no detail is charged to one of them.
    // dropSummary is sized afterwards and matches the rows left.
    keepRows(summary, [&](int s) { return !deselected(summary, s); });
    std::vector<bool> dropSummary(size_t(summary.rowCount()), false);
    for (int d = 0; d < detail.rowCount(); ++d) {
        // Details dropped together with their summary are passed over here, so they do not lower
        // another one.
        if (!deselected(detail, d) || dropDetail[size_t(d)])
            continue;
        dropDetail[size_t(d)] = true;
        for (int s = 0; s < summary.rowCount(); ++s) {
            // A summary already marked for removal is skipped, so a further deselected detail can
            // still be charged to another one that contains it.
            if (dropSummary[size_t(s)] || !inside(summary, s, detail.asDateTime(d, detailStart)))
                continue;
            // With 4 occurrences and a difference of 2, the first deselected detail leaves 3 and
            // 1. The second finds a difference of 1 and removes the summary, as the limit is no
            // longer exceeded.
            const int diff = summary.asInt(s, QStringLiteral("Differenza"));
            if (diff <= 1) {
                dropSummary[size_t(s)] = true;
            } else {
                summary.setValue(s, QStringLiteral("Differenza"), diff - 1);
                summary.setValue(s, QStringLiteral("Occorrenze"), summary.asInt(s, QStringLiteral("Occorrenze")) - 1);
            }
            // A detail lowers only the first summary that contains it.
            break;
        }
    }
    keepRows(summary, [&](int s) { return !dropSummary[size_t(s)]; });
    keepRows(detail, [&](int d) { return !dropDetail[size_t(d)]; });
}
} // namespace

// Acts on the tables as riempi left them and the user's selection changed them. Afterwards only
// selected rows remain, so count gives the same number with and without onlySelected, and a second
// call changes nothing. Removed rows come back only by filling the tables again.
void TabelleViolazioni::applicaCorrezioni()
{
    // These tables have no linked counterpart, so a row can go without touching another. The two
    // pairs of summary and detail are left to applyLinked.
    for (MemTable *t : {&mtArt6_1, &mtArt6_2, &mtArt6_3, &mtArt7, &mtArt8_1, &mtArt8_1_2, &mtArt8_2, &mtArt8_6_2,
                        &mtAttivitaD, &mtArt19_1})
        keepRows(*t, [&](int r) { return !deselected(*t, r); });
    // A day belongs to the calendar week from its Monday to its Sunday.
    applyLinked(mtArt6_1_1, mtArt6_1_1_1, QStringLiteral("Inizio"), [](const MemTable &w, int s, TDateTime day) {
        // Only the dates are compared, so a day that starts at 22:00 on the last date of the week
        // is inside whatever time Fine carries.
        return day.date() >= w.asDateTime(s, QStringLiteral("Inizio")).date() &&
               day.date() <= w.asDateTime(s, QStringLiteral("Fine")).date();
    });
    applyLinked(mtArt8_4, mtArt8_4_E, QStringLiteral("InizioAttivita"), [](const MemTable &w, int s, TDateTime t) {
        // Here the exact times are compared, with both limits included.
        return t >= w.asDateTime(s, QStringLiteral("Inizio")) && t <= w.asDateTime(s, QStringLiteral("Fine"));
    });
}
