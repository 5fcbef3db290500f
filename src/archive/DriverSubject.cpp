#include "archive/DriverSubject.h"

#include "archive/Tdm.h"

#include <algorithm>

namespace {

// The drivers list's columns the reports read.
const QString SelectDrivers = QStringLiteral(
    "SELECT D.DRIVERS_ID, D.DRIVER_IDENTIFICATION, D.FIRST_NAME, D.SURNAME, D.OSSERVAZIONI, D.ULTIMO_DOWNLOAD, "
    "V.CARD_VALIDITY_EXPIRE FROM DRIVERS D ");

DriverSubject subjectOf(const Statement &q)
{
    DriverSubject d;
    d.drvId = q.asInt(0);
    d.identification = q.asText(1).trimmed();
    d.firstName = q.asText(2).trimmed();
    d.surname = q.asText(3).trimmed();
    d.remarks = q.isNull(4) ? QString() : q.asText(4);
    d.lastDownload = q.isNull(5) ? TDateTime() : q.asDateTime(5);
    d.cardExpire = q.isNull(6) ? TDateTime() : q.asDateTime(6);
    return d;
}

} // namespace

QString DriverSubject::name() const { return (firstName + u' ' + surname).trimmed(); }

std::vector<DriverSubject> driversWithCard(const std::vector<int> &ids)
{
    // The card in force must be the driver's own: its number begins with the identification.
    QString sql = SelectDrivers + QStringLiteral(
                                      "INNER JOIN V_VALID_CARDS V ON V.DRIVERS_ID = D.DRIVERS_ID "
                                      "AND SUBSTRING(V.CARD_NUMBER FROM 1 FOR 14) = D.DRIVER_IDENTIFICATION "
                                      "WHERE D.DRIVERS_ID > 0 ORDER BY D.SURNAME, D.FIRST_NAME, D.DRIVERS_ID");
    auto q = dm->creaQuery(sql);
    q->execute();
    std::vector<DriverSubject> out;
    while (q->next()) {
        DriverSubject d = subjectOf(*q);
        // The print list is short and the drivers few: the list decides here rather than a
        // statement built with one parameter per driver.
        if (ids.empty() || std::find(ids.begin(), ids.end(), d.drvId) != ids.end())
            out.push_back(std::move(d));
    }
    return out;
}

std::optional<DriverSubject> driverSubject(int drvId)
{
    auto q = dm->creaQuery(SelectDrivers +
                           QStringLiteral("LEFT JOIN V_VALID_CARDS V ON V.DRIVERS_ID = D.DRIVERS_ID WHERE D.DRIVERS_ID = :ID"));
    q->setInt(QStringLiteral("ID"), drvId);
    q->execute();
    if (!q->next())
        return std::nullopt;
    return subjectOf(*q);
}

