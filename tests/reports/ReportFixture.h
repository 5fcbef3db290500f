/*
 * Builds, for every test, a temporary working folder and a report engine loaded with in-memory
 * data whose values follow from simple formulas, so totals can be computed apart from the engine.
 * SetUp points the global work folder and user at the test's own values, then fills the tables
 * before registering them; TearDown puts the user back and clears the folder. The trips are kept
 * twice, as table rows and as plain structs, and the sum helpers read only the structs.
 */
#pragma once
// The fixture datasets and the program folder of the report tests: the "Completo" template
// under report/, a logo under immagini/, trips of three drivers, a few events and a speed line.

#include "ReportTestSupport.h"
#include "TestSupport.h"
#include "archive/TUser.h"
#include "core/AppPaths.h"
#include "core/MemTable.h"
#include "reports/ReportDatasets.h"
#include "reports/ReportEngine.h"
#include "reports/ReportFunctions.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

inline QByteArray pngBytes(int w, int h, QColor color)
{
    QImage img(w, h, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so without the fill the picture would be random.
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension to infer it from.
    img.save(&buf, "PNG");
    return bytes;
}

struct Trip {
    QString driver;
    int km;
    double fine;
};

class ReportFixture : public ::testing::Test {
protected:
    static constexpr int TripsPerDriver = 40;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        installReportFunctions(rep);
        // Taken before the company fields are overwritten, since ActiveUser is global and outlives
        // the test.
        savedUser = ActiveUser;
        ActiveUser.RagSoc = QStringLiteral("Trasporti Rossi Srl");
        ActiveUser.Indirizzo = QStringLiteral("Via Roma 1");
        ActiveUser.Citta = QStringLiteral("00100 Roma (RM)");
        ActiveUser.ReportFooter = QStringLiteral("Piede aziendale");
        setWorkdir(dir.path());
        // QFile::copy and QFile::open create no folders, so both must exist before the template
        // and logo are written.
        QDir(dir.path()).mkpath(QStringLiteral("report"));
        QDir(dir.path()).mkpath(QStringLiteral("immagini"));
        ASSERT_TRUE(QFile::copy(testDataDir() + QStringLiteral("/reports/Completo.crr"), folder(QStringLiteral("report/Completo.crr"))));
        QFile logo(folder(QStringLiteral("immagini/logo.png")));
        ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
        logo.write(pngBytes(200, 100, Qt::darkBlue));
        logo.close();
        fillTrips();
        events.append({QStringLiteral("Superamento di velocità")});
        events.append({QStringLiteral("Guida senza carta")});
        rep.clearDatasets();
        rep.setDataset(QStringLiteral("Viaggi"), trips);
        rep.setDataset(QStringLiteral("Eventi"), events);
        rep.setDataset(QStringLiteral("Vuoto"), empty);
        std::vector<int> speed;
        // Values run from 40 to 89 and repeat every 50 samples: sample 8 gives 40 + 56 % 50 = 46.
        for (int i = 0; i < 600; ++i)
            speed.push_back(40 + (i * 7) % 50);
        rep.setDataset(ReportDatasets::UChart,
                       std::make_shared<LineChartDataset>(speed, TDateTime::fromDate(2024, 5, 2), 60));
        rep.clearVariables();
        rep.setVariable(QStringLiteral("DAL"), QStringLiteral("01/05/2024"));
        rep.setVariable(QStringLiteral("AL"), QStringLiteral("31/05/2024"));
    }

    void TearDown() override
    {
        ActiveUser = savedUser;
        setWorkdir(QString());
    }

    QString folder(const QString &name) const { return QDir(dir.path()).filePath(name); }

    void fillTrips()
    {
        const QString drivers[] = {QStringLiteral("BIANCHI"), QStringLiteral("ROSSI"), QStringLiteral("VERDI")};
        const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
        int code = 0;
        for (int d = 0; d < 3; ++d) {
            const QByteArray photo = pngBytes(40, 60, colors[d]);
            for (int i = 0; i < TripsPerDriver; ++i) {
                // Runs on across drivers, 1 to 120, so codes stay unique and each driver owns a
                // contiguous block of 40.
                ++code;
                // Code 41, the first of ROSSI, gives 141 km and a fine of 12.5. Multiples of 12.5
                // are exact in a double, so sums carry no rounding error.
                const Trip t{drivers[d], 100 + code, (code % 4) * 12.5};
                expected.push_back(t);
                // Values follow the column order declared for trips. Days wrap after 28, so a
                // driver's 29th trip falls on 1 May again and dates are not ascending within a
                // driver.
                trips.append({QStringLiteral("R%1").arg(code, 3, 10, QChar(u'0')), TDateTime::fromDate(2024, 5, 1).addDays(i % 28),
                              t.driver, t.km, t.fine, photo});
            }
        }
    }

    // An empty driver sums everyone: 4820 + 6420 + 8020 = 19260 km.
    int kmOf(const QString &driver) const
    {
        int km = 0;
        for (const Trip &t : expected)
            if (driver.isEmpty() || t.driver == driver)
                km += t.km;
        return km;
    }

    // Unlike kmOf, an empty name matches nobody and gives 0. Each driver's 40 fines add up to 750.
    double finesOf(const QString &driver) const
    {
        double sum = 0;
        for (const Trip &t : expected)
            if (t.driver == driver)
                sum += t.fine;
        return sum;
    }

    QTemporaryDir dir;
    TUser savedUser;
    ReportEngine rep;
    MemTable trips{QStringLiteral("mtViaggi"),
                   {{QStringLiteral("CODICE"), MemTable::Type::Text},
                    {QStringLiteral("GIORNO"), MemTable::Type::DateTime},
                    {QStringLiteral("CONDUCENTE"), MemTable::Type::Text},
                    {QStringLiteral("KM"), MemTable::Type::Int},
                    {QStringLiteral("MULTA"), MemTable::Type::Double},
                    {QStringLiteral("FOTO"), MemTable::Type::Image}}};
    MemTable events{QStringLiteral("mtEventi"), {{QStringLiteral("DESCR"), MemTable::Type::Text}}};
    MemTable empty{QStringLiteral("mtVuoto"), {{QStringLiteral("X"), MemTable::Type::Text}}};
    std::vector<Trip> expected;
};
