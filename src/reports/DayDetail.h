#pragma once
// What the driver and the vehicle day details share: the picture of an activity, the texts of
// durations and of the out-of-scope remark, and the rows of recorded places and specific
// conditions kept over the days shown.

#include "analysis/TCondizioniSpecifiche.h"
#include "analysis/TLuoghiRegistrati.h"
#include "core/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace DayDetail {

// The picture of a line (the PNG file's bytes from immagini/ in the program folder): 3 driving,
// 2 work, 1 availability, 0 rest, anything else unknown. Empty when the file is missing.
QByteArray activityPicture(int actType);
// "hh:mm" of whole minutes.
QString hhmm(int minutes);
// A total in seconds as "h:mm".
QString counterText(int64_t seconds);
// The remark with " Out [hh:mm]" for the minutes out of scope, joined by "; ", cut to 100.
QString outOfScopeNote(const QString &note, int minutes);
// The name of an activity code, or "Slot vuoto" for an empty slot (-1).
QString activityName(int actType);
// Local time of a UTC instant by the archive's settings.
TDateTime local(TDateTime utc);

// The recorded places and specific conditions of a driver or vehicle over the days shown:
// created on first use, refreshed afterwards. A failing read leaves them empty.
class DayContext {
public:
    DayContext(int tipoId) : m_tipoId(tipoId) {}
    void refresh(int id, TDateTime from, TDateTime to);
    const TLuoghiRegistrati &places() const { return *m_places; }
    const TCondizioniSpecifiche &conditions() const { return *m_conditions; }
    // The first country of a period given in UTC, as nation text; empty when not known.
    QString country(TDateTime utcBegin, TDateTime utcEnd) const;

private:
    int m_tipoId;
    std::unique_ptr<TLuoghiRegistrati> m_places;
    std::unique_ptr<TCondizioniSpecifiche> m_conditions;
};

} // namespace DayDetail
