#pragma once
// Hand-made vehicles for the vehicle register's tests, written straight into an archive opened
// by the data module: the vehicle, its company lock and calibration, its VU downloads and its
// activity days. Plates and names are invented; times are UTC.

#include "RegisterFixture.h"
#include "archive/db/Statement.h"

#include <initializer_list>

namespace vehicle_fixture {

struct Vehicle {
    QString vrn{}, vin{};
    TDateTime lastDownload{}; // zero: never downloaded
    QString remarks{};        // null: no remarks
    QString company{};        // empty: no company lock
    TDateTime nextCalibration{};
    int overview = 0;       // VEHICLE_OVERVIEW_ID of the lock and calibration (0: none)
};

inline void bindTime(Statement &q, const QString &name, TDateTime t)
{
    if (t.isZero())
        q.setNull(name);
    else
        q.setTimestamp(name, t);
}

// A vehicle, with its lock and calibration when a company is given; returns VEHICLES_ID.
inline int addVehicle(Tdm &tdm, const Vehicle &v)
{
    int lockId = 0;
    if (!v.company.isEmpty()) {
        auto l = tdm.creaQuery(QStringLiteral(
            "INSERT INTO VEHICLE_COMPANY_LOCKS (VEHICLE_OVERVIEW_ID, VRN, VIN, LOCK_IN_TIME, COMPANY_NAME, COMPANY_CARD_NUMBER) "
            "VALUES (:O, :VRN, :VIN, :T, :C, :N) RETURNING VEHICLE_COMPANY_LOCKS_ID"));
        l->setInt(QStringLiteral("O"), v.overview);
        l->setText(QStringLiteral("VRN"), v.vrn);
        l->setText(QStringLiteral("VIN"), v.vin);
        l->setTimestamp(QStringLiteral("T"), day(2023, 1, 2, 8));
        l->setText(QStringLiteral("C"), v.company);
        l->setText(QStringLiteral("N"), QStringLiteral("I000000000001"));
        l->execute();
        lockId = l->asInt(0);
        auto c = tdm.creaQuery(QStringLiteral(
            "INSERT INTO VEHICLE_CALIBRATION (VEHICLE_OVERVIEW_ID, VRN, VIN, NEXT_CALIBRATION_DATE) VALUES (:O, :VRN, :VIN, :D)"));
        c->setInt(QStringLiteral("O"), v.overview);
        c->setText(QStringLiteral("VRN"), v.vrn);
        c->setText(QStringLiteral("VIN"), v.vin);
        bindTime(*c, QStringLiteral("D"), v.nextCalibration);
        c->execute();
    }
    auto q = tdm.creaQuery(QStringLiteral(
        "INSERT INTO VEHICLES (VEHICLE_IDENTIFICATION_NUMBER, VEHICLE_REGISTRATION_NATION, VEHICLE_REGISTRATION_NUMBER, "
        "ULTIMO_DOWNLOAD, OSSERVAZIONI, VEHICLE_COMPANY_LOCKS_ID) VALUES (:VIN, 26, :VRN, :U, :O, :L) RETURNING VEHICLES_ID"));
    q->setText(QStringLiteral("VIN"), v.vin);
    q->setText(QStringLiteral("VRN"), v.vrn);
    bindTime(*q, QStringLiteral("U"), v.lastDownload);
    if (v.remarks.isNull())
        q->setNull(QStringLiteral("O"));
    else
        q->setText(QStringLiteral("O"), v.remarks);
    if (lockId > 0)
        q->setInt(QStringLiteral("L"), lockId);
    else
        q->setNull(QStringLiteral("L"));
    q->execute();
    const int id = q->asInt(0);
    tdm.Transaction1().commitRetaining();
    return id;
}

// A VU download of the vehicle at that instant.
inline void addDownload(Tdm &tdm, const QString &vrn, const QString &vin, TDateTime when,
                        const QString &file = QStringLiteral("/scarichi/V_1.DDD"))
{
    auto q = tdm.creaQuery(QStringLiteral(
        "INSERT INTO DOWNLOAD_INFO (VU_VRN, VU_VIN, DOWNLOAD_DATETIME, FNAME_SRC, FNAME_DST, VU_ACT_BEGIN, VU_ACT_END) "
        "VALUES (:VRN, :VIN, :T, :F, :D, :T, :T)"));
    q->setText(QStringLiteral("VRN"), vrn);
    q->setText(QStringLiteral("VIN"), vin);
    q->setTimestamp(QStringLiteral("T"), when);
    q->setText(QStringLiteral("F"), file);
    q->setText(QStringLiteral("D"), QStringLiteral("/backup") + file);
    q->execute();
    tdm.Transaction1().commitRetaining();
}

// One VEHICLE_ACT row per activity, one minute apart from 08:00 of the day, driver slot.
inline void addDay(Tdm &tdm, const QString &vrn, TDateTime d, std::initializer_list<int> activities)
{
    auto q = tdm.creaQuery(QStringLiteral("INSERT INTO VEHICLE_ACT (VRN, SHORT_DATE, FULL_DATE, S, C, P, A, T) "
                                          "VALUES (:VRN, :D, :F, 0, 0, 0, :A, :T)"));
    int minute = 480;
    for (int a : activities) {
        q->setText(QStringLiteral("VRN"), vrn);
        q->setDate(QStringLiteral("D"), d);
        q->setTimestamp(QStringLiteral("F"), d.date().addSecs(minute * 60));
        q->setInt(QStringLiteral("A"), a);
        q->setInt(QStringLiteral("T"), minute);
        q->execute();
        ++minute;
    }
    tdm.Transaction1().commitRetaining();
}

} // namespace vehicle_fixture
