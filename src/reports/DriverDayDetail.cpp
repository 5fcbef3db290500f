/*
 * Reads a driver's activity rows in time order, joins neighbours that are alike into periods and
 * writes one line for each, adding its length to the totals at once. BuildDriverActDataSet has to
 * run first: it sets the driver, the dates and the card id that the condition, card, header and
 * chart methods work from. The charts also draw on specificConditions, so
 * refreshSpecificConditionData belongs between the build and graficiGiornate. Lengths and totals
 * are reckoned from UTC times, while the lines show local time.
 */
#include "reports/DriverDayDetail.h"

#include "archive/TUser.h"
#include "core/Codec.h"
#include "analysis/AnalysisRecords.h"
#include "reports/GraficoAttivita.h"

#include <cstdlib>

using DayDetail::local;

namespace {
// Midnight itself moves on a full day: 5 March 00:00 and 5 March 14:30 both give 6 March 00:00.
TDateTime midnightAfter(TDateTime t) { return t.date().addDays(1); }
} // namespace

// The order of the columns is fixed: writeLine fills them by number, 0 for id to 13 for act_date,
// so a column put in between shifts the ones after it.
DriverDayDetail::DriverDayDetail()
    : mtDriverAct(QStringLiteral("mtDriverAct"), {{QStringLiteral("id"), MemTable::Type::Int},
                                                  {QStringLiteral("act_cnt"), MemTable::Type::Int},
                                                  {QStringLiteral("act_descr"), MemTable::Type::Text},
                                                  {QStringLiteral("act_type"), MemTable::Type::Int},
                                                  {QStringLiteral("act_begin"), MemTable::Type::DateTime},
                                                  {QStringLiteral("act_end"), MemTable::Type::DateTime},
                                                  {QStringLiteral("act_note"), MemTable::Type::Text},
                                                  {QStringLiteral("act_vehicle"), MemTable::Type::Text},
                                                  {QStringLiteral("act_slot"), MemTable::Type::Text},
                                                  {QStringLiteral("act_delta"), MemTable::Type::Text},
                                                  {QStringLiteral("act_image"), MemTable::Type::Image},
                                                  {QStringLiteral("act_country"), MemTable::Type::Text},
                                                  {QStringLiteral("act_out"), MemTable::Type::Int},
                                                  {QStringLiteral("act_date"), MemTable::Type::DateTime}})
{
}

void DriverDayDetail::readVehicleUses(TDateTime from, TDateTime to)
{
    m_uses.clear();
    // The walk in getVrnFromUsedVehicles starts again with the new list; an old position would
    // pass over its first uses.
    m_useRow = 0;
    // Every use that overlaps the days, also one begun before the first day or ended after
    // the last: its periods belong to the days too.
    auto q = dm->creaQuery(QStringLiteral("SELECT FIRST_USE, LAST_USE, VIN FROM DRIVER_USEDVEHICLES "
                                          "WHERE DRIVERS_ID = :ID AND FIRST_USE < :LUSE AND LAST_USE > :FUSE "
                                          "ORDER BY FIRST_USE, DRIVER_USEDVEHICLES_ID"));
    q->setInt(QStringLiteral("ID"), FdriversId);
    q->setTimestamp(QStringLiteral("FUSE"), from);
    q->setTimestamp(QStringLiteral("LUSE"), to);
    q->execute();
    while (q->next())
        m_uses.push_back({q->asDateTime(0), q->asDateTime(1), q->isNull(2) ? QString() : q->asText(2).trimmed()});
}

// Gives the vehicle of the period from b to e, or an empty text. A hit leaves m_useRow in place,
// because one use can cover several periods in a row.
QString DriverDayDetail::getVrnFromUsedVehicles(TDateTime b, TDateTime e)
{
    // The periods come in time order: the walk goes on from the use where it stopped.
    for (; m_useRow < m_uses.size(); ++m_useRow) {
        const VehicleUse &u = m_uses[m_useRow];
        // A use begun within the period counts if it lasts to the period's end: for 08:00 to
        // 09:00, a use from 08:10 to 12:00 matches.
        const bool endsInIt = u.firstUse > b && u.firstUse < e && u.lastUse >= e;
        const bool inside = u.firstUse <= b && u.lastUse > b && u.firstUse <= e && u.lastUse >= e;
        // Two seconds of slack let a use ending at 09:59:59 match a period that ends at 10:00:00,
        // which the exact tests refuse.
        const bool endsWithIt = u.firstUse <= b && u.lastUse > b && std::llabs(u.lastUse.seconds() - e.seconds()) <= 2;
        if (endsInIt || inside || endsWithIt)
            return u.vrn;
        // This use begins after b. The walk stops on it without passing it, so that a later period
        // can still match it.
        if (u.firstUse > b)
            return QString();
    }
    return QString();
}

bool DriverDayDetail::BuildDriverActDataSet(int driversId, TDateTime actDate, TDateTime actDate2)
{
    FdriversId = driversId;
    FactDate = actDate.date();
    FactDate2 = actDate2.date();
    // writeLine adds to the totals, so without this a second build would count on top of the
    // first.
    resetActivityCounter();
    mtDriverAct.clear();
    bool ok = true;
    try {
        readVehicleUses(FactDate, FactDate2.addDays(1));
        // From the day before: a period out of scope that began then still counts.
        m_context.refresh(driversId, FactDate.addDays(-1), FactDate2.addDays(1));
        // SHORT_DATE decides; the bounds on FULL_DATE (a day wider) only let the index work.
        auto q = dm->creaQuery(QStringLiteral(
            "SELECT DRIVERS_CARD_ID, FULL_DATE, S, C, P, A FROM DRIVER_ACT WHERE DRIVERS_ID = :ID "
            "AND SHORT_DATE >= :D1 AND SHORT_DATE <= :D2 AND FULL_DATE >= :F1 AND FULL_DATE < :F2 "
            "ORDER BY FULL_DATE, DRIVER_ACT_ID"));
        q->setInt(QStringLiteral("ID"), driversId);
        q->setDate(QStringLiteral("D1"), FactDate);
        q->setDate(QStringLiteral("D2"), FactDate2);
        q->setTimestamp(QStringLiteral("F1"), FactDate.addDays(-1));
        q->setTimestamp(QStringLiteral("F2"), FactDate2.addDays(2));
        q->execute();
        bool open = false, cardWasPresent = false;
        Period cur;
        TDateTime lastRead;
        const auto num = [&](int col) { return q->isNull(col) ? 0 : q->asInt(col); };
        while (q->next()) {
            // The columns are picked in reverse, since Period lists A, P, C, S and the query S, C,
            // P, A.
            const Period r{q->asDateTime(1), num(5), num(4), num(3), num(2)};
            // Each row overwrites it, so the card of the last row stays for updateDriversInfo; a
            // null id becomes 0.
            FdriversCardId = num(0);
            lastRead = r.start;
            if (!open) {
                cur = r;
                open = true;
                // Nothing comes before the first period, so its own state stands in: a first
                // period with P = 1 gives false and gets no "Estrazione carta".
                cardWasPresent = r.P == 0;
                continue;
            }
            // Rows that change nothing are absorbed: work at 08:00, work at 08:30 and driving at
            // 09:00, with equal P, C and S, give one work line from 08:00 to 09:00.
            if (r.A == cur.A && r.P == cur.P && r.C == cur.C && r.S == cur.S)
                continue;
            writeLine(cur, r.start, cardWasPresent);
            // Taken from the period just written, before cur is replaced: it tells the next line
            // the card state that came before it.
            cardWasPresent = cur.P == 0;
            cur = r;
        }
        // The last period keeps its own start and lasts to the end of the last day read.
        if (open)
            writeLine(cur, midnightAfter(lastRead), cardWasPresent);
    } catch (const std::exception &) {
        ok = false;
    }
    return ok;
}

void DriverDayDetail::writeLine(const Period &p, TDateTime end, bool cardWasPresent)
{
    const int n = mtDriverAct.rowCount() + 1;
    int type = p.A;
    QString note;
    // P = 1 with C = 0 becomes an empty slot: the type turns to -1, and the remark appears only
    // when the period before had P = 0. With both 0 the activity stands without a remark.
    if (p.C == 1 && p.P == 1) {
        note = QStringLiteral("Immissione manuale");
    } else if (p.C == 1 && p.P == 0) {
        note = QStringLiteral("Equipaggio");
    } else if (p.P == 1 && p.C == 0) {
        type = -1;
        if (cardWasPresent)
            note = QStringLiteral("Estrazione carta");
    }
    const TDateTime begin = local(p.start), endLocal = local(end);
    // Taken from the UTC times, so a clock change within the period does not alter the length;
    // leftover seconds are dropped.
    const int minutes = int((end.seconds() - p.start.seconds()) / 60);
    const int out = m_context.conditions().getTimeOutOfScope(p.start, end);
    if (out > 0)
        note = DayDetail::outOfScopeNote(note, out);

    const int row = mtDriverAct.appendRow();
    mtDriverAct.setValue(row, 0, n);
    mtDriverAct.setValue(row, 1, n);
    mtDriverAct.setValue(row, 2, DayDetail::activityName(type));
    mtDriverAct.setValue(row, 3, type);
    mtDriverAct.setValue(row, 4, begin);
    mtDriverAct.setValue(row, 5, endLocal);
    mtDriverAct.setValue(row, 6, note.left(100));
    // To be called once per line and in time order, because it moves the shared position in m_uses
    // forward.
    mtDriverAct.setValue(row, 7, getVrnFromUsedVehicles(p.start, end).left(20));
    mtDriverAct.setValue(row, 8, p.S != 0 ? QStringLiteral("Equipaggio") : QStringLiteral("Conducente"));
    mtDriverAct.setValue(row, 9, DayDetail::hhmm(minutes));
    mtDriverAct.setValue(row, 10, DayDetail::activityPicture(type));
    mtDriverAct.setValue(row, 11, m_context.country(p.start, end));
    mtDriverAct.setValue(row, 12, out);
    // The day of the line, so that a print of several days can tell them apart.
    mtDriverAct.setValue(row, 13, begin.date());
    updateActivityCounter(type, p.P == 1, p.start, end, out);
}

void DriverDayDetail::updateActivityCounter(int activity, bool estrazioneCarta, TDateTime utcBegin, TDateTime utcEnd, int ttOut)
{
    // Real minutes; the local clock only tells day from night (a night of a clock change is
    // 7 or 9 hours long).
    int day = 0, night = 0;
    Tdm::splitDayNightUtc(utcBegin, utcEnd, ActiveUser.Notturno_Iniz, ActiveUser.Notturno_Fine, ActiveUser.FusoOrario,
                          ActiveUser.oraLegaleAbilitata, day, night);
    // The split comes in minutes and the totals are kept in seconds: 60 day and 30 night minutes
    // give total 5400, day 3600 and night 1800.
    const int total = (day + night) * 60;
    day *= 60;
    night *= 60;
    TActivityCounter &c = FactivityCounter;
    // Counted beside the activity, not instead of it: an hour of manually entered rest adds 3600
    // to both riposo and estrazioneCarta, while an empty slot (-1) reaches estrazioneCarta alone.
    if (estrazioneCarta)
        c.estrazioneCarta += total;
    switch (activity) {
    case 0:
        c.riposo += total;
        break;
    case 1:
        c.disponibilita += total, c.dispGiorno += day, c.dispNotte += night;
        break;
    case 2:
        c.lavoro += total, c.lavGiorno += day, c.lavNotte += night;
        break;
    case 3:
        c.guida += total, c.guidaGiorno += day, c.guidaNotte += night, c.guidaOut += ttOut * 60;
        break;
    default:
        break;
    }
}

DriverTotalsText DriverDayDetail::refreshActivityCounter() const
{
    using DayDetail::counterText;
    const TActivityCounter &c = FactivityCounter;
    // The values follow the member order of DriverTotalsText; all are texts, so the compiler would
    // not notice a swap. The last three sum driving, work and availability, leaving out rest and
    // card-absent time.
    return {counterText(c.riposo),
            counterText(c.estrazioneCarta),
            counterText(c.dispGiorno),
            counterText(c.dispNotte),
            counterText(c.disponibilita),
            counterText(c.lavGiorno),
            counterText(c.lavNotte),
            counterText(c.lavoro),
            counterText(c.guidaGiorno),
            counterText(c.guidaNotte),
            counterText(c.guida),
            counterText(c.guidaOut),
            counterText(int64_t(c.guidaGiorno) + c.lavGiorno + c.dispGiorno),
            counterText(int64_t(c.guidaNotte) + c.lavNotte + c.dispNotte),
            counterText(int64_t(c.guida) + c.lavoro + c.disponibilita)};
}

void DriverDayDetail::refreshSpecificConditionData()
{
    specificConditions.clear();
    if (!dm)
        return;
    // The end is the last second of the last day, 23:59:59, so that the next day's midnight stays
    // out.
    dm->SelectDriverOutOfScope(FdriversId, FactDate, FactDate2.addSecs(TDateTime::SecsPerDay - 1));
    specificConditions = dm->QDriverOutOfScope;
}

// A failing read is swallowed and the fields filled before it stay, so found can be true with
// later fields empty.
DriverCardInfo DriverDayDetail::updateDriversInfo() const
{
    DriverCardInfo info;
    try {
        auto q = dm->creaQuery(QStringLiteral("SELECT * FROM DRIVERS_CARD WHERE DRIVERS_CARD_ID = :ID"));
        q->setInt(QStringLiteral("ID"), FdriversCardId);
        q->execute();
        if (q->next()) {
            const auto text = [&](const char *c) { return q->asText(QLatin1String(c)).trimmed(); };
            const auto date = [&](const char *c) { return q->isNull(QLatin1String(c)) ? TDateTime() : q->asDateTime(QLatin1String(c)); };
            info.found = true;
            info.drivingLicenceNumber = text("DRIVING_LICENCE_NUMBER");
            info.cardNumber = text("CARD_NUMBER");
            info.issuingState = q->isNull(QStringLiteral("CARD_ISSUING_STATE")) ? QString()
                                                                                 : getNationNumeric(q->asInt(QStringLiteral("CARD_ISSUING_STATE")));
            info.authorityName = text("CARD_AUTHORITY_NAME");
            info.issueDate = date("CARD_ISSUE_DATE");
            info.validityBegin = date("CARD_VALIDITY_BEGIN");
            info.validityExpire = date("CARD_VALIDITY_EXPIRE");
        }
    } catch (const std::exception &) {
    }
    return info;
}

DriverHeader DriverDayDetail::driverHeader() const
{
    DriverHeader h;
    try {
        auto q = dm->creaQuery(QStringLiteral(
            "SELECT SURNAME, FIRST_NAME, CARD_HOLDER_BIRTH_DATE, CARD_HOLDER_LANGUAGE FROM DRIVERS WHERE DRIVERS_ID = :ID"));
        q->setInt(QStringLiteral("ID"), FdriversId);
        q->execute();
        if (q->next()) {
            h.surname = q->asText(0).trimmed();
            h.firstName = q->asText(1).trimmed();
            h.birthDate = q->isNull(2) ? TDateTime() : q->asDateTime(2);
            h.language = q->asText(3).trimmed();
        }
    } catch (const std::exception &) {
    }
    return h;
}

std::vector<std::pair<TDateTime, QImage>> DriverDayDetail::graficiGiornate() const
{
    std::vector<std::pair<TDateTime, QImage>> days;
    if (FactDate.isZero() || FactDate2 < FactDate)
        return days;
    const int fType = mtDriverAct.fieldIndex(QStringLiteral("act_type"));
    const int fBegin = mtDriverAct.fieldIndex(QStringLiteral("act_begin"));
    const int fEnd = mtDriverAct.fieldIndex(QStringLiteral("act_end"));
    RiportoGrafico riporto;
    // The position runs on over the days instead of starting again, which relies on the lines
    // standing in order of their begin.
    int row = 0;
    for (TDateTime day = FactDate.date(); day <= FactDate2.date(); day = day.addDays(1)) {
        std::vector<PeriodoGrafico> periodi;
        for (; row < mtDriverAct.rowCount(); ++row) {
            const TDateTime begin = mtDriverAct.asDateTime(row, fBegin);
            // A line of a later day ends this day's turn with row still on it, ready for that day.
            if (begin.date() > day)
                break;
            // The local begin of a line can fall on the date before FactDate; such a line is
            // passed over.
            if (begin.date() < day)
                continue;
            periodi.push_back({begin, minutesBetween(begin, mtDriverAct.asDateTime(row, fEnd)),
                               mtDriverAct.asInt(row, fType)});
        }
        std::vector<CondizioneGrafico> condizioni;
        for (const DriverOutOfScopeRow &c : specificConditions)
            if (c.ENTRY_TIME_LOCALE.date() == day)
                condizioni.push_back({c.ENTRY_TIME_LOCALE, c.SPECIFIC_CONDITION_TYPE});
        // Days without lines are drawn too, and in date order, since riporto hands on what one day
        // leaves to the next.
        days.emplace_back(day, disegnaGiornata(periodi, condizioni, &riporto));
    }
    return days;
}
