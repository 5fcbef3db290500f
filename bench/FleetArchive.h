#pragma once
// The fleet archive of the benchmarks: 50 drivers, each with a year of activity (the synthetic
// year of SyntheticDriver.h, about 20,000 changes), vehicle uses, specific conditions and the
// places where each working day begins and ends, as a year of monthly downloads leaves them.
// Built once into a folder beside the benchmarks and reused by every benchmark (and run) after
// it; a benchmark that changes the archive works on a copy (copyTo).
//
// Several programs may open it one after the other, never at the same time (embedded archive).

#include "ProcessRun.h"
#include "SyntheticDriver.h"
#include "archive/Tdm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdio>

class FleetArchive {
public:
    static constexpr int Drivers = 50;
    // The year 2023 (Monday 2 January to Monday 1 January), downloaded the morning after.
    static TDateTime firstDay() { return TDateTime::fromDate(2023, 1, 2); }
    static TDateTime lastDay() { return firstDay().addDays(364); }
    static TDateTime lastDownload() { return firstDay().addDays(365).addSecs(8 * 3600); }

    // The folder of the fleet: CRONARCA_FLEET_DIR, else "fleet" beside the benchmark.
    static QString folder()
    {
        const QString env = qEnvironmentVariable("CRONARCA_FLEET_DIR");
        return env.isEmpty() ? QString::fromStdString(programFolder()) + QStringLiteral("fleet") : env;
    }
    static QString path() { return folder() + QStringLiteral("/TACHO.FDB"); }

    // The archive, built when it is not there yet (or was made by another layout of the fleet).
    // Needs a QCoreApplication; no archive may be open. Returns an empty path on failure.
    static QString ensure()
    {
        const QString marker = folder() + QStringLiteral("/fleet.version");
        if (QFileInfo::exists(path()) && readMarker(marker) == Layout)
            return path();
        QDir().mkpath(folder());
        const QString building = folder() + QStringLiteral("/BUILDING.FDB");
        QFile::remove(building);
        QFile::remove(path());
        // Made by the program itself, administrator account included, as an office's is.
        const QString password = folder() + QStringLiteral("/admin.pw");
        QFile pw(password);
        if (!pw.open(QIODevice::WriteOnly) || pw.write("fleet-bench-password\n") <= 0)
            return QString();
        pw.close();
        if (!runOnce({programFolder() + "cronarca", "init", "--archive", building.toStdString(), "--admin-password-file",
                      password.toStdString()})
                 .ok) {
            std::printf("fleet archive not built: cronarca init failed\n");
            return QString();
        }
        try {
            Tdm data;
            data.openArchive(building);
            for (int id = 1; id <= Drivers; ++id)
                writeFleetDriver(id, YearBuilder(1000u + unsigned(id), firstDay()).build());
            data.DataModuleDestroy();
        } catch (const DbError &e) {
            std::printf("fleet archive not built: %s\n", qPrintable(e.message()));
            return QString();
        }
        if (!QFile::rename(building, path()))
            return QString();
        QFile m(marker);
        if (m.open(QIODevice::WriteOnly))
            m.write(Layout);
        return path();
    }

    // A copy of the archive for a benchmark that changes it.
    static QString copyTo(const QString &dir)
    {
        const QString src = ensure();
        const QString to = dir + QStringLiteral("/TACHO.FDB");
        QFile::remove(to);
        return !src.isEmpty() && QFile::copy(src, to) ? to : QString();
    }

private:
    static constexpr const char *Layout = "fleet 2: 50 drivers, year 2023, places, made by cronarca init";

    static QByteArray readMarker(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The driver with the latest download, a card, and a place at the start and end of each
    // vehicle use (a working day's first and last use in practice).
    static void writeFleetDriver(int id, const SyntheticDriver &d)
    {
        writeDriver(id, d);
        auto down = dm->creaQuery(QStringLiteral("UPDATE DRIVERS SET ULTIMO_DOWNLOAD = :T WHERE DRIVERS_ID = :ID"));
        down->setTimestamp(QStringLiteral("T"), lastDownload()).setInt(QStringLiteral("ID"), id);
        down->execute();
        const QString card = QStringLiteral("B%1").arg(id, 13, 10, QChar(u'0')) + QStringLiteral("00");
        auto c = dm->creaQuery(QStringLiteral("INSERT INTO DRIVERS_CARD (DRIVERS_ID, CARD_NUMBER) VALUES (:ID, :C)"));
        c->setInt(QStringLiteral("ID"), id).setText(QStringLiteral("C"), card);
        c->execute();
        auto place = dm->creaQuery(QStringLiteral(
            "INSERT INTO DRIVER_PLACES (ENTRY_TIME, CARD_NUMBER, DAILY_WP_ID, DAILY_WP_COUNTRY, DAILY_WP_REGION, "
            "VEHICLE_ODOMETER_VALUE, DRIVERS_ID) VALUES (:T, :C, :WP, 26, 0, :KM, :ID)"));
        int km = 10000;
        for (const VehicleUse &u : d.uses) {
            for (const auto &[t, wp] : {std::pair{u.firstUse, 0}, std::pair{u.lastUse, 1}}) {
                place->setTimestamp(QStringLiteral("T"), t)
                    .setText(QStringLiteral("C"), card)
                    .setInt(QStringLiteral("WP"), wp)
                    .setInt(QStringLiteral("KM"), km += 150)
                    .setInt(QStringLiteral("ID"), id);
                place->execute();
            }
        }
        dm->Transaction1().commitRetaining();
    }
};
