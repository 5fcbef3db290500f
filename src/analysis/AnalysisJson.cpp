/*
 * Turns the results of an analysis run and the violation tables into JSON. The lists function goes
 * through the array template, which picks the toJson overload for each vector's record type, while
 * rows converts table cells by the type they hold at run time and sections calls it for each
 * section's table. Both paths send date-times through localTime, so they come out in one form. No
 * state is kept between calls.
 */
#include "analysis/AnalysisJson.h"

namespace AnalysisJson {

QJsonValue localTime(TDateTime t)
{
    if (t.isZero())
        return QJsonValue::Null;
    QString s = t.toIso();
    // A trailing Z would mark the local reading as UTC, and a script would shift it:
    // 2024-03-04T06:00:00Z becomes 2024-03-04T06:00:00.
    if (s.endsWith(u'Z'))
        s.chop(1);
    return s;
}

namespace {
QJsonObject toJson(const TAnomaliaGuidaContinuata &r)
{
    return {{"inizio", localTime(r.inizio)}, {"fine", localTime(r.fine)}, {"durata", r.durata},
            {"norma", r.norma},              {"equipaggio", r.equipaggio}};
}

QJsonObject toJson(const TSuperamentoGuidaGiornaliera &r)
{
    return {{"inizio", localTime(r.inizio)},   {"fine", localTime(r.fine)},
            {"durata", r.durata},              {"norma", r.norma},
            {"equipaggio", r.equipaggio},      {"bonus10H_esaurito", r.bonus10H_esaurito},
            {"indice", r.indice}};
}

QJsonObject toJson(const TSuperamentoPeriodoLavoroSettimanale &r)
{
    return {{"inizio", localTime(r.inizio)}, {"fine", localTime(r.fine)}, {"giorni", r.giorni}, {"norma", r.norma}};
}

QJsonObject toJson(const TAnomaliaGuidaSettimanale &r)
{
    return {{"settimana1", r.settimana1}, {"settimana2", r.settimana2}, {"anno", r.anno},
            {"inizio", localTime(r.inizio)}, {"fine", localTime(r.fine)}, {"durata", r.durata},
            {"norma", r.norma}};
}

// Here norma is an instant, the latest permitted start of the rest, so it goes through localTime;
// in the other records it is a number. The record's UTC copies are left out.
QJsonObject toJson(const TAnomaliaRiposoGiornaliero &r)
{
    return {{"inizioAttivita", localTime(r.inizioAttivita)},
            {"fineAttivita", localTime(r.fineAttivita)},
            {"inizio", localTime(r.inizio)},
            {"norma", localTime(r.norma)},
            {"differenza", r.differenza},
            {"equipaggio", r.equipaggio},
            {"riposoValido", r.riposoValido},
            {"tipo", r.tipo}};
}

QJsonObject toJson(const TAnomaliaMancanzaRiposoGiornaliero &r)
{
    return {{"inizioAttivita", localTime(r.inizioAttivita)},
            {"inizio", localTime(r.inizio)},
            {"fine", localTime(r.fine)},
            {"durata", r.durata},
            {"norma", r.norma},
            {"differenza", r.differenza},
            {"equipaggio", r.equipaggio}};
}

QJsonObject toJson(const TDettaglioRiposoGiornaliero &r)
{
    return {{"inizioAttivita", localTime(r.inizioAttivita)},
            {"fineAttivita", localTime(r.fineAttivita)},
            {"inizioRiposo", localTime(r.inizioRiposo)},
            {"fineRiposo", localTime(r.fineRiposo)},
            {"durata", r.durata},
            {"equipaggio", r.equipaggio}};
}

QJsonObject toJson(const TSuperamentoRiposiRidotti &r)
{
    return {{"inizio", localTime(r.inizio)}, {"fine", localTime(r.fine)}, {"count", r.count}, {"norma", r.norma}};
}

QJsonObject toJson(const TRiposoSettimanale &r)
{
    return {{"durata", r.durata},         {"durata2", r.durata2},
            {"recupero", r.recupero},     {"intervallo", r.intervallo},
            {"inizio", localTime(r.inizio)}, {"riferimento", localTime(r.riferimento)},
            {"fine", localTime(r.fine)},  {"Tag", r.Tag}};
}

// Here inizio and fine are entry type codes, not times, so they stay numbers and -1 means no entry
// was found.
QJsonObject toJson(const TAnomaliaMancanzaInserimentoPaese &r)
{
    return {{"inizioAttivita", localTime(r.inizioAttivita)}, {"fineAttivita", localTime(r.fineAttivita)},
            {"inizio", r.inizio}, {"fine", r.fine}};
}

// The toJson overloads have to stand above this template: the record types live in the global
// namespace, so argument-dependent lookup would not find an overload added below it. An empty list
// gives an empty array, not null.
template <class T>
QJsonArray array(const std::vector<T> &list)
{
    QJsonArray a;
    for (const T &r : list)
        a.append(toJson(r));
    return a;
}
} // namespace

QJsonObject lists(const AnalysisEngine &e)
{
    // The lists sit in two structures. TAnalisiGiornaliera::clearState keeps its two lists from
    // one working day to the next, so they are not just those of the last day.
    const TRapportoLavoro &r = e.glbRapportoLavoro;
    const TAnalisiGiornaliera &g = e.glbRapportoGiornata;
    return {
        {"superamentoGuidaGiornaliera", array(r.superamentoGuidaGiornaliera)},
        {"superamentoPeriodoLavoroSettimanale", array(r.superamentoPeriodoLavoroSettimanale)},
        {"guidaSettimanaleAnomalie", array(r.guidaSettimanaleAnomalie)},
        {"guidaQuindicinaleAnomalie", array(r.guidaQuindicinaleAnomalie)},
        {"riposoGiornalieroAnomalie", array(r.riposoGiornalieroAnomalie)},
        {"riposoGiornalieroAnomalie7", array(r.riposoGiornalieroAnomalie7)},
        {"superamentoRiposiRidotti", array(r.superamentoRiposiRidotti)},
        {"riposiRidotti", array(r.riposiRidotti)},
        {"riposiRidottiExtra", array(r.riposiRidottiExtra)},
        {"riposoSettimanaleAnomalie", array(r.riposoSettimanaleAnomalie)},
        {"ritardoRiposoSettimanaleAnomalie", array(r.ritardoRiposoSettimanaleAnomalie)},
        {"mancatoinserimentopaeseAnomalie", array(r.mancatoinserimentopaeseAnomalie)},
        {"guidaContinuataAnomalie", array(g.guidaContinuataAnomalie)},
        {"mancanzaRiposoGiornaliero", array(g.mancanzaRiposoGiornaliero)},
    };
}

} // namespace AnalysisJson

#include "analysis/TabelleViolazioni.h"

namespace AnalysisJson {

QJsonArray rows(const MemTable &t)
{
    QJsonArray out;
    for (int r = 0; r < t.rowCount(); ++r) {
        QJsonObject row;
        for (int f = 0; f < t.fieldCount(); ++f) {
            const FieldValue &v = t.value(r, f);
            QJsonValue j;
            // The cases follow the order of the alternatives in FieldValue, so a change to that
            // order has to be made here too. An index without a case, such as 0, gives null.
            switch (v.index()) {
            case 1: j = std::get<int>(v); break;
            case 2: j = qint64(std::get<int64_t>(v)); break;
            case 3: j = std::get<double>(v); break;
            case 4: j = std::get<QString>(v); break;
            case 5: j = localTime(std::get<TDateTime>(v)); break;
            case 6: j = std::get<bool>(v); break;
            default: j = QJsonValue::Null; break;
            }
            // QJsonObject sorts its keys and replaces a repeated one, so column order is lost and
            // field names have to be unique within a table.
            row.insert(t.field(f).name, j);
        }
        out.append(row);
    }
    return out;
}

QJsonObject sections(const TabelleViolazioni &t)
{
    QJsonObject out;
    // Section MI goes by its sigla, the others by their table's name; of two sections with the
    // same key only the later would remain.
    for (const SezioneViolazioni &s : t.sezioni())
        out.insert(s.sigla == u"MI" ? QStringLiteral("MI") : s.table->name(), rows(*s.table));
    return out;
}

QJsonObject counts(const TabelleViolazioni &t)
{
    QJsonObject out;
    for (const SezioneViolazioni &s : t.sezioni())
        if (!s.countVar.isEmpty())
            out.insert(s.countVar, t.count(s.sigla));
    // Comes from totale rather than from adding up the entries above, which leave out sections
    // without a count variable.
    out.insert(QStringLiteral("NTOT"), t.totale());
    return out;
}

} // namespace AnalysisJson
