/*
 * Turns activity codes, minutes and seconds into the pictures and texts of a day's lines, and
 * keeps the places and conditions those lines are looked up in. A DayContext holds no data until
 * refresh has run: places(), conditions() and country() dereference pointers that refresh creates.
 * country() takes UTC times and converts them with local() before it looks up a place.
 */
#include "reports/DayDetail.h"

#include "archive/TUser.h"
#include "archive/Tdm.h"
#include "core/AppPaths.h"
#include "core/Codec.h"
#include "core/FileAccess.h"

#include <QHash>

namespace DayDetail {

QByteArray activityPicture(int actType)
{
    const char *name = actType == 3   ? "driving"
                       : actType == 2 ? "work"
                       : actType == 1 ? "available"
                       : actType == 0 ? "riposo"
                                      : "boh";
    const QString path = workdir() + QStringLiteral("immagini/") + QLatin1String(name) + QStringLiteral(".png");
    // Read once per file: a day has dozens of lines and a range a few hundred.
    static QHash<QString, QByteArray> cache;
    auto it = cache.constFind(path);
    if (it != cache.constEnd())
        return *it;
    // A picture that cannot be read leaves the line without one.
    QByteArray bytes;
    QString why;
    readRegularFile(path, MaxPictureBytes, bytes, why);
    // Stored even when the read failed, so a missing picture is not looked for again while the
    // program runs.
    cache.insert(path, bytes);
    return bytes;
}

// Hours do not wrap at a day: 125 gives "02:05" and 1500 gives "25:00".
QString hhmm(int minutes) { return QString::asprintf("%.2d:%.2d", minutes / 60, minutes % 60); }

// Leftover seconds are dropped, not rounded: 3725 gives "1:02".
QString counterText(int64_t seconds) { return QString::asprintf("%d:%.2d", int(seconds / 3600), int(seconds % 3600 / 60)); }

// "Equipaggio" with 75 minutes gives "Equipaggio; Out [01:15]". The cut takes from the end, so a
// very long remark loses the Out part first.
QString outOfScopeNote(const QString &note, int minutes)
{
    const QString out = QStringLiteral("Out [") + hhmm(minutes) + u']';
    return (note.isEmpty() ? out : note + QStringLiteral("; ") + out).left(100);
}

QString activityName(int actType) { return actType < 0 ? QStringLiteral("Slot vuoto") : getAttivita(actType); }

TDateTime local(TDateTime utc) { return Tdm::localFromUtc(utc, ActiveUser.FusoOrario, ActiveUser.oraLegaleAbilitata); }

void DayContext::refresh(int id, TDateTime from, TDateTime to)
{
    const bool driver = m_tipoId == TLuoghiRegistrati::Driver;
    // The id is given at construction, so another id needs a new object; the same id only rebuilds
    // for the new dates.
    if (!m_places || (driver ? m_places->driversId : m_places->vehiclesId) != id)
        m_places = std::make_unique<TLuoghiRegistrati>(m_tipoId, id, from, to);
    else
        m_places->buildWPdata(from, to);
    if (!m_conditions) {
        m_conditions = std::make_unique<TCondizioniSpecifiche>();
        m_conditions->tipoId = m_tipoId;
    }
    (driver ? m_conditions->driversId : m_conditions->vehiclesId) = id;
    try {
        m_conditions->RefreshDataSet(from, to);
    } catch (const std::exception &) {
        // Without conditions no time counts as out of scope.
        m_conditions->outOfScopeList.clear();
        m_conditions->farryTrainCrossingList.clear();
    }
}

QString DayContext::country(TDateTime utcBegin, TDateTime utcEnd) const
{
    const int code = m_places->getWPCountry(local(utcBegin), local(utcEnd))[0];
    return code == 0 ? QString() : getNationNumeric(code).left(255);
}

} // namespace DayDetail
