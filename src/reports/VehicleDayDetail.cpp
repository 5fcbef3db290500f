/*
 * Turns a vehicle's archived activity rows into lines and totals for two card slots, and odometer
 * readings into distance and average speed. build loads places and conditions once, runs buildSlot
 * for each slot, then updateOdoInfo, whose speed needs the driving seconds of both. buildSlot
 * merges consecutive rows into periods and hands them to writeLine, which looks up driver, note,
 * country and position, appends the row and adds to the slot's counter. Card insertions are cached
 * for one registration number and slot; getDriverInfo reloads them for another pair or a later
 * time.
 */
#include "reports/VehicleDayDetail.h"

#include "archive/TUser.h"
#include "archive/Tdm.h"

#include <algorithm>
#include <cmath>

using DayDetail::local;

namespace {
TDateTime midnightAfter(TDateTime t) { return t.date().addDays(1); }
// Cuts the seconds, so a card inserted at 08:00:25 counts from 08:00 and covers a period that
// starts at 08:00.
TDateTime toMinute(TDateTime t) { return TDateTime::fromSeconds(t.seconds() - t.seconds() % 60); }

MemTable lineTable(const QString &name)
{
    using T = MemTable::Type;
    // The order of these columns is that of the enum Field below, which writeLine and
    // keepDrivingWithoutCard use as column indexes; a column added here needs its enumerator at
    // the same place.
    return MemTable(name, {{QStringLiteral("id"), T::Int},
                           {QStringLiteral("act_cnt"), T::Int},
                           {QStringLiteral("act_descr"), T::Text},
                           {QStringLiteral("act_type"), T::Int},
                           {QStringLiteral("act_begin"), T::DateTime},
                           {QStringLiteral("act_end"), T::DateTime},
                           {QStringLiteral("act_note"), T::Text},
                           {QStringLiteral("act_driver"), T::Text},
                           {QStringLiteral("act_delta_secs"), T::Int},
                           {QStringLiteral("act_delta_str"), T::Text},
                           {QStringLiteral("act_image"), T::Image},
                           {QStringLiteral("act_country"), T::Text},
                           {QStringLiteral("act_out"), T::Int},
                           {QStringLiteral("actDate"), T::DateTime},
                           {QStringLiteral("act_lat"), T::Text},
                           {QStringLiteral("act_lon"), T::Text}});
}

enum Field { Id, Cnt, Descr, Type, Begin, End, Note, Driver, DeltaSecs, DeltaStr, Image, Country, Out, Day, Lat, Lon };
} // namespace

VehicleDayDetail::VehicleDayDetail()
    : mtVehicleAct{lineTable(QStringLiteral("mtVehicleAct0")), lineTable(QStringLiteral("mtVehicleAct1"))}
{
}

void VehicleDayDetail::setVehicle(int vehiclesId, const QString &vrn, const QString &vin)
{
    FvehiclesId = vehiclesId;
    Fvrn = vrn;
    Fvin = vin;
}

bool VehicleDayDetail::build(TDateTime actDate, TDateTime actDate2, bool guidaSenzaCarta)
{
    // The places and conditions are read once for both slots.
    refreshContext(FvehiclesId, actDate, actDate2);
    const bool ok0 = buildSlot(actDate, actDate2, 0, Fvrn, guidaSenzaCarta);
    const bool ok1 = buildSlot(actDate, actDate2, 1, Fvrn, guidaSenzaCarta);
    updateOdoInfo(actDate, actDate2);
    return ok0 && ok1;
}

void VehicleDayDetail::readInsertions(const QString &vrn, int slot, TDateTime to)
{
    m_insertions.clear();
    auto q = dm->creaQuery(QStringLiteral(
        "SELECT CARD_INSERTION_TIME, CARD_WITHDRAWAL_TIME, HOLDER_SURNAME, HOLDER_FIRST_NAME FROM VEHICLE_CARD_IW_DATA "
        "WHERE VRN = :VRN AND CARD_SLOT_NUMBER = :SLOT AND CARD_INSERTION_TIME IS NOT NULL AND CARD_INSERTION_TIME < :TO "
        "ORDER BY CARD_INSERTION_TIME, VEHICLE_CARD_IW_DATA_ID"));
    q->setText(QStringLiteral("VRN"), vrn);
    q->setInt(QStringLiteral("SLOT"), slot);
    q->setTimestamp(QStringLiteral("TO"), to);
    q->execute();
    while (q->next())
        m_insertions.push_back({toMinute(q->asDateTime(0)), q->isNull(1) ? TDateTime() : q->asDateTime(1),
                                QStringLiteral("%1 %2").arg(q->asText(2).trimmed(), q->asText(3).trimmed()).trimmed()});
    m_insertionsTo = to;
}

QString VehicleDayDetail::getDriverInfo(TDateTime s, TDateTime e, const QString &vrn, int slot)
{
    try {
        // The query leaves out insertions at or after m_insertionsTo, so a period that ends there
        // or later needs a new read.
        if (vrn != m_insertionsVrn || slot != m_insertionsSlot || e >= m_insertionsTo) {
            readInsertions(vrn, slot, TDateTime::fromDate(9999, 12, 31));
            m_insertionsVrn = vrn;
            m_insertionsSlot = slot;
        }
    } catch (const std::exception &) {
        return QString();
    }
    for (const CardInsertion &r : m_insertions) {
        if (r.withdrawal.isZero()) // a card still inserted compares with nothing
            continue;
        const TDateTime ins = r.insertion, wd = r.withdrawal;
        // Matches a stay that covers the period, lies inside it or covers its end. For 08:00 to
        // 09:00, cards in from 07:00 to 10:00, 08:10 to 08:40 and 08:30 to 09:30 match, while one
        // from 07:00 to 08:30 does not. The earliest insertion that matches wins.
        if ((ins <= s && wd > e) || (ins <= s && wd >= e) || (ins >= s && wd <= e) || (ins < e && wd >= e))
            return r.name;
    }
    // The card inserted last before the period, when it has not been withdrawn yet.
    const CardInsertion *last = nullptr;
    for (const CardInsertion &r : m_insertions) {
        if (r.insertion <= s)
            last = &r;
    }
    return last && last->withdrawal.isZero() ? last->name : QString();
}

// days comes back as 0 and hours is not reduced to a day: 26 hours and 30 minutes give 26 and 30,
// which writeLine prints as 26:30.
int64_t VehicleDayDetail::getDeltaTime(TDateTime oraInizio, TDateTime oraFine, int &days, int &hours, int &minutes, int &seconds)
{
    const int64_t s = oraFine.seconds() - oraInizio.seconds();
    days = 0;
    hours = int(s / 3600);
    minutes = int(s % 3600 / 60);
    seconds = int(s % 60);
    return s;
}

bool VehicleDayDetail::refreshContext(int vehiclesId, TDateTime actDate, TDateTime actDate2)
{
    try {
        // From the day before: a period out of scope that began then still counts.
        m_context.refresh(vehiclesId, actDate.date().addDays(-1), actDate2.date().addDays(1));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool VehicleDayDetail::BuildVehicleActDataSet(int vehiclesId, TDateTime actDate, TDateTime actDate2, int slot,
                                              const QString &vrn, bool guidaSenzaCarta)
{
    const bool ok = refreshContext(vehiclesId, actDate, actDate2);
    // buildSlot stands left of && so that the lines are built even when the context could not be
    // refreshed; the result is false then.
    return buildSlot(actDate, actDate2, slot, vrn, guidaSenzaCarta) && ok;
}

bool VehicleDayDetail::buildSlot(TDateTime actDate, TDateTime actDate2, int slot, const QString &vrn, bool guidaSenzaCarta)
{
    slot = std::clamp(slot, 0, 1);
    FactDate = actDate.date();
    FactDate2 = actDate2.date();
    // writeLine adds to the counter and treats an empty table as the start of the days, so both
    // are emptied before the first line.
    resetActivityCounter(slot);
    MemTable &t = mtVehicleAct[size_t(slot)];
    t.clear();
    bool ok = true;
    try {
        // Reaches past the latest end a line can have: for 10 May the rows stop before 12 May
        // 00:00, the last line ends there at the latest, and insertions are read up to 13 May.
        readInsertions(vrn, slot, FactDate2.addDays(3));
        m_insertionsVrn = vrn;
        m_insertionsSlot = slot;
        // In time order: downloads that overlap may have been imported in any order.
        auto q = dm->creaQuery(QStringLiteral(
            "SELECT FULL_DATE, C, P, A FROM VEHICLE_ACT WHERE VRN = :VRN AND SHORT_DATE >= :D1 AND SHORT_DATE <= :D2 "
            "AND S = :SLOT AND FULL_DATE >= :F1 AND FULL_DATE < :F2 ORDER BY FULL_DATE, VEHICLE_ACT_ID"));
        q->setText(QStringLiteral("VRN"), vrn);
        q->setDate(QStringLiteral("D1"), FactDate);
        q->setDate(QStringLiteral("D2"), FactDate2);
        q->setInt(QStringLiteral("SLOT"), slot);
        q->setTimestamp(QStringLiteral("F1"), FactDate.addDays(-1));
        q->setTimestamp(QStringLiteral("F2"), FactDate2.addDays(2));
        q->execute();
        bool open = false;
        Period cur;
        TDateTime lastRead;
        QString previousDriver;
        const auto num = [&](int col) { return q->isNull(col) ? 0 : q->asInt(col); };
        while (q->next()) {
            const Period r{q->asDateTime(0), num(3), num(2), num(1)};
            // Taken from merged rows too, since it sets the end of the last line: with driving
            // from 23:50 on 10 May and a like row at 00:00 on 11 May, that line lasts to 12 May
            // 00:00.
            lastRead = r.start;
            if (!open) {
                cur = r;
                open = true;
                continue;
            }
            // A row with the same activity extends the period when its P is equal or it is a
            // manual entry (P and C both 1). The period keeps the start and flags of its first
            // row.
            if (r.A == cur.A && ((r.P == 1 && r.C == 1) || r.P == cur.P))
                continue;
            writeLine(slot, cur, r.start, false, previousDriver);
            cur = r;
        }
        // The last period keeps its own start and lasts to the end of the last day read.
        if (open)
            writeLine(slot, cur, midnightAfter(lastRead), true, previousDriver);
    } catch (const std::exception &) {
        ok = false;
    }
    // Done after the last line, because the totals and the first-line test in writeLine depend on
    // the full list.
    if (guidaSenzaCarta)
        keepDrivingWithoutCard(t);
    return ok;
}

void VehicleDayDetail::writeLine(int slot, const Period &p, TDateTime end, bool lastLine, QString &previousDriver)
{
    MemTable &t = mtVehicleAct[size_t(slot)];
    int type = p.A;
    QString note;
    // A first line with an empty slot gets type -1 whatever its recorded activity, so
    // updateActivityCounter adds it to estrazioneCarta alone; later empty lines keep their
    // activity.
    if (p.P == 1 && t.rowCount() == 0) {
        type = -1;
        note = QStringLiteral("Slot vuoto");
    } else if (p.P == 1) {
        note = p.C == 1 ? QStringLiteral("Immissione manuale") : QStringLiteral("Slot vuoto");
    }
    // The card last in the slot is not the holder of an empty slot at the end of the days.
    const QString driver = lastLine && p.P == 1 ? QString() : getDriverInfo(p.start, end, m_insertionsVrn, slot);
    // A change of holder replaces the note, Slot vuoto included. previousDriver starts empty and
    // is emptied by a line without holder, so the holder on the next line gets this note too.
    if (!driver.isEmpty() && driver != previousDriver)
        note = QStringLiteral("Immissione manuale");
    previousDriver = driver;
    const int out = m_context.conditions().getTimeOutOfScope(p.start, end);
    if (out > 0)
        note = DayDetail::outOfScopeNote(note, out);
    QString lat = QStringLiteral("0"), lon = QStringLiteral("0");
    const TGNSSArray pos = m_context.places().getWPGNSS(p.start, end);
    // Latitude alone decides; both texts stay "0" together, which mapUrl takes as no position.
    if (pos[0] != 0 && convLatitude(pos[0]) != u"0") {
        lat = convLatitude(pos[0]);
        lon = convLongitude(pos[1]);
    }
    int days, hours, minutes, seconds;
    const int64_t secs = getDeltaTime(p.start, end, days, hours, minutes, seconds);
    const TDateTime begin = local(p.start), endLocal = local(end);

    const int row = t.appendRow();
    // Numbered from 1 before the filtering, so the lines keepDrivingWithoutCard leaves keep their
    // numbers, with gaps.
    t.setValue(row, Id, row + 1);
    t.setValue(row, Cnt, row + 1);
    t.setValue(row, Descr, DayDetail::activityName(type));
    t.setValue(row, Type, type);
    t.setValue(row, Begin, begin);
    t.setValue(row, End, endLocal);
    t.setValue(row, Note, note.left(100));
    t.setValue(row, Driver, driver.left(110));
    t.setValue(row, DeltaSecs, int(secs));
    t.setValue(row, DeltaStr, QString::asprintf("%.2d:%.2d", hours, minutes));
    t.setValue(row, Image, DayDetail::activityPicture(type));
    t.setValue(row, Country, m_context.country(p.start, end));
    t.setValue(row, Out, out);
    t.setValue(row, Day, begin.date());
    t.setValue(row, Lat, lat);
    t.setValue(row, Lon, lon);
    // Totals are real elapsed time: the UTC instants, not the local readings.
    updateActivityCounter(type, p.P == 1, p.start, end, slot);
}

void VehicleDayDetail::keepDrivingWithoutCard(MemTable &t)
{
    MemTable kept(t.name());
    for (int f = 0; f < t.fieldCount(); ++f)
        kept.addField(t.field(f).name, t.field(f).type);
    for (int r = 0; r < t.rowCount(); ++r) {
        // Selects by the texts writeLine stored: a change of wording there would empty this list.
        if (t.asText(r, Descr) != u"Guida" || !t.asText(r, Note).startsWith(QStringLiteral("Slot vuoto")))
            continue;
        const int k = kept.appendRow();
        for (int f = 0; f < t.fieldCount(); ++f)
            kept.setValue(k, f, t.value(r, f));
    }
    t = std::move(kept);
}

void VehicleDayDetail::resetActivityCounter(int slot) { FactivityCounter[size_t(std::clamp(slot, 0, 1))] = TVehicleSlotCounter(); }

void VehicleDayDetail::updateActivityCounter(int activity, bool estrazioneCarta, TDateTime actBegin, TDateTime actEnd, int slot)
{
    TVehicleSlotCounter &c = FactivityCounter[size_t(std::clamp(slot, 0, 1))];
    const int32_t secs = int32_t((actEnd.seconds() - actBegin.seconds()) / 60 * 60);
    // Time without a card counts here and again under its activity: 30 minutes of work with P 1
    // add 1800 seconds to both estrazioneCarta and lavoro.
    if (estrazioneCarta || activity == -1)
        c.estrazioneCarta += secs;
    switch (activity) {
    case 0: c.riposo += secs; break;
    case 1: c.disponibilita += secs; break;
    case 2: c.lavoro += secs; break;
    case 3: c.guida += secs; break;
    default: break;
    }
}

VehicleTotalsText VehicleDayDetail::refreshActivityCounter(int slot) const
{
    using DayDetail::counterText;
    const TVehicleSlotCounter &c = FactivityCounter[size_t(std::clamp(slot, 0, 1))];
    // The order is that of the fields of VehicleTotalsText. The last text sums driving, work and
    // availability, without rest or time without a card.
    return {counterText(c.riposo),       counterText(c.lavoro),         counterText(c.disponibilita),
            counterText(c.guida),        counterText(c.estrazioneCarta), counterText(int64_t(c.guida) + c.lavoro + c.disponibilita)};
}

// The value at midnight closes its day, so the opening reading is that of the day before. With
// 120000 for 9 May and 120450 for 10 May the distance is 450, and 21600 driving seconds make 75
// km/h.
void VehicleDayDetail::updateOdoInfo(TDateTime actDate, TDateTime actDate2)
{
    FOdoBegin = FOdoEnd = -1;
    FDistanceTraveled = FAverageSpeed = 0;
    const TDateTime before = actDate.date().addDays(-1), last = actDate2.date();
    try {
        auto q = dm->creaQuery(QStringLiteral(
            "SELECT ACTIVITY_DATE, ODOMETR_VALUE_AT_MIDNIGHT FROM VEHICLE_CARD_ACTIVITIES WHERE VRN = :VRN "
            "AND ACTIVITY_DATE >= :B AND ACTIVITY_DATE < :E ORDER BY ACTIVITY_DATE, VEHICLE_CARD_ACTIVITIES_ID"));
        q->setText(QStringLiteral("VRN"), Fvrn);
        q->setTimestamp(QStringLiteral("B"), before);
        q->setTimestamp(QStringLiteral("E"), last.addDays(1));
        q->execute();
        while (q->next()) {
            if (q->isNull(1))
                continue;
            const TDateTime d = q->asDateTime(0).date();
            if (d == last)
                FOdoEnd = q->asInt(1);
            else if (d == before)
                FOdoBegin = q->asInt(1);
        }
    } catch (const std::exception &) {
        FOdoBegin = FOdoEnd = -1;
    }
    if (FOdoBegin < 0 || FOdoEnd < 0 || FOdoEnd < FOdoBegin)
        return;
    FDistanceTraveled = FOdoEnd - FOdoBegin;
    FAverageSpeed = averageSpeed(FDistanceTraveled, int64_t(FactivityCounter[0].guida) + FactivityCounter[1].guida);
}

// nearbyint in the default rounding mode takes halves to the even number: 5 km in 7200 seconds is
// 2.5 and gives 2, 7 km is 3.5 and gives 4.
int VehicleDayDetail::averageSpeed(int km, int64_t drivingSecs)
{
    if (drivingSecs <= 0)
        return 0;
    // km * 1000 / s * 3.6, in one division so that an exact half stays exact.
    return int(std::nearbyint(double(km) * 3600.0 / double(drivingSecs)));
}

VehicleOdoText VehicleDayDetail::refreshOdoInfo() const
{
    const bool known = FOdoBegin >= 0 && FOdoEnd >= 0;
    const auto value = [&](int v) {
        // A zero shows only when both readings are known and the distance is 0; a distance of 12
        // without driving time leaves the speed empty.
        return v > 0 ? QString::number(v) : FDistanceTraveled == 0 && known ? QStringLiteral("0") : QString();
    };
    return {FOdoBegin >= 0 ? QString::number(FOdoBegin) : QString(), FOdoEnd >= 0 ? QString::number(FOdoEnd) : QString(),
            value(FDistanceTraveled), value(FAverageSpeed)};
}

QString VehicleDayDetail::mapUrl(const QString &lat, const QString &lon)
{
    // Only numbers go into the address, formatted by the program itself.
    bool okLat = false, okLon = false;
    const double la = lat.toDouble(&okLat), lo = lon.toDouble(&okLon);
    if (lat == u"0" || !okLat || !okLon || !std::isfinite(la) || !std::isfinite(lo) || std::fabs(la) > 90 || std::fabs(lo) > 180)
        return QString();
    QString pattern = ActiveUser.MapUrl;
    // A setting that isMapUrlPattern rejects gives way to the default held by a new TUser.
    if (!isMapUrlPattern(pattern))
        pattern = TUser().MapUrl;
    return pattern.replace(QStringLiteral("{LAT}"), QString::number(la, 'f', 5))
        .replace(QStringLiteral("{LON}"), QString::number(lo, 'f', 5));
}

