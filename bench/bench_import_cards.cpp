// Card storage into a fresh embedded archive: import time per sample card file (each sample into
// an archive of its own), activity changes stored per second, the same activity rows inserted
// alone by one statement (the engine's share), the duplicate test of a re-import, and a
// second-generation card carrying a year of activities (built from a sample by repeating its
// days). One figure per line.

#include "BenchSupport.h"
#include "archive/ArchiveCreator.h"
#include "tacho/TTachoFile.h"
#include "archive/Tdm.h"
#include "tacho/card/CardEFs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Runs = 5;

QString samples() { return QStringLiteral(CRONARCA_SAMPLES_DIR "/cards"); }

std::unique_ptr<TTachoFile> decode(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = file.readAll();
    const Bytes bytes(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    auto f = std::make_unique<TTachoFile>();
    f->detect(bytes);
    if (f->srcType != SRC_TYPE_CARD || !f->DriversParse(bytes))
        return nullptr;
    f->driverCardFileRec.fullFileName = path;
    f->driverCardFileRec.fileName = QFileInfo(path).fileName();
    f->driverCardFileRec.fileHash = TTachoFile::SHA1Calculate(path);
    return f;
}

void wipe()
{
    static const char *const tables[] = {"DRIVERS",       "DRIVERS_CARD",  "DRIVER_ACT",          "DRIVER_EVENTS",
                                         "DRIVER_FAULTS", "DRIVER_PLACES", "DRIVER_USEDVEHICLES", "DRIVER_SPCOND",
                                         "DOWNLOAD_INFO"};
    for (const char *t : tables)
        dm->creaQuery(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)))->execute();
    dm->Transaction1().commitRetaining();
    // Deleted versions are collected now, not during the next timed import.
    for (const char *t : tables)
        dm->creaQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)))->execute();
    dm->Transaction1().commitRetaining(); // and the pages it cleaned are written now
    QDir(ActiveUser.BackupDir).removeRecursively();
}

int activityRows()
{
    auto q = dm->creaQuery(QStringLiteral("SELECT COUNT(*) FROM DRIVER_ACT"));
    q->execute();
    return q->next() ? int(q->asInt64(0)) : 0;
}

// Repeats the activity days of both applications until they cover `days` consecutive days
// ending `daysBefore` days before the newest day, and widens the card's validity to match.
void stretchToDays(TTachoFile &f, int days, int daysBefore = 0)
{
    for (TEF_Driver_Activity_Data *ef : {f.EF_Driver_Activity_Data.get(),
                                         static_cast<TEF_Driver_Activity_Data *>(f.EF_Driver_Activity_Data2.get())}) {
        if (!ef || ef->activityDailyRecords.empty())
            continue;
        std::vector<TCardActivityDailyRecord> src;
        for (const auto &d : ef->activityDailyRecords)
            if (!d.activityChangeInfos.empty())
                src.push_back(d);
        if (src.empty())
            continue;
        // A day's activities depend on its date alone, as on a real card: two downloads that
        // both hold a day hold the same activities for it.
        const uint32_t newest = src.back().activityRecordDate - uint32_t(daysBefore) * 86400u;
        std::vector<TCardActivityDailyRecord> out;
        for (int i = days - 1; i >= 0; --i) {
            const uint32_t date = newest - uint32_t(i) * 86400u;
            TCardActivityDailyRecord d = src[size_t(date / 86400u) % src.size()];
            d.activityRecordDate = date;
            out.push_back(std::move(d));
        }
        ef->activityDailyRecords = std::move(out);
    }
    for (TEF_Identification *id : {f.EF_Identification.get(), static_cast<TEF_Identification *>(f.EF_Identification2.get())})
        if (id) {
            id->cardIdentification.cardValidityBegin = 0x10000000u;
            id->cardIdentification.cardExpiryDate = 0x7FFFFFFFu;
        }
}

// The engine's own share of a card's first import: its activity rows as the import stored them,
// inserted again into DRIVER_ACT by one prepared INSERT and committed, with no comparison, no
// other table and no download record. Median CPU milliseconds; rows gets their count.
double activityRowsAlone(const QString &path, int &rows)
{
    static const char *const columns[] = {"DRIVERS_ID", "DRIVERS_CARD_ID", "SHORT_DATE", "FULL_DATE", "S",
                                          "C",          "P",               "A",          "T",         "MATCH_FIELD"};
    QStringList names;
    for (const char *c : columns)
        names << QLatin1String(c);
    std::vector<double> cpuMs;
    for (int run = 0; run < Runs; ++run) {
        wipe();
        auto f = decode(path);
        if (!f || !f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL))
            return 0;
        struct Row {
            int64_t driver, card, s, c, p, a, t;
            TDateTime day, at;
            QString match;
        };
        std::vector<Row> stored;
        {
            auto q = dm->creaQuery(QStringLiteral("SELECT %1 FROM DRIVER_ACT ORDER BY DRIVER_ACT_ID").arg(names.join(u',')));
            q->execute();
            while (q->next())
                stored.push_back({q->asInt64(0), q->asInt64(1), q->asInt64(4), q->asInt64(5), q->asInt64(6), q->asInt64(7),
                                  q->asInt64(8), q->asDateTime(2), q->asDateTime(3), q->asText(9)});
        }
        dm->creaQuery(QStringLiteral("DELETE FROM DRIVER_ACT"))->execute();
        dm->Transaction1().commitRetaining();
        dm->creaQuery(QStringLiteral("SELECT COUNT(*) FROM DRIVER_ACT"))->execute();
        dm->Transaction1().commitRetaining();
        rows = int(stored.size());
        timedMs(
            [&] {
                auto ins = dm->cachedQuery(QStringLiteral("INSERT INTO DRIVER_ACT (%1) VALUES (:%2)")
                                               .arg(names.join(u','), names.join(QStringLiteral(", :"))));
                for (const Row &r : stored) {
                    ins->setInt64At(0, r.driver).setInt64At(1, r.card).setDateAt(2, r.day).setTimestampAt(3, r.at);
                    ins->setInt64At(4, r.s).setInt64At(5, r.c).setInt64At(6, r.p).setInt64At(7, r.a).setInt64At(8, r.t);
                    ins->setTextAt(9, r.match);
                    ins->execute();
                }
                dm->Transaction1().commitRetaining();
            },
            &cpuMs);
    }
    return median(cpuMs);
}

// With PERF_CTL_FIFO set (perf record -D -1 --control fifo:...), the profiler records only the
// timed imports of gen2_year_next_month.
void profiler(bool on)
{
    static FILE *ctl = std::getenv("PERF_CTL_FIFO") ? std::fopen(std::getenv("PERF_CTL_FIFO"), "w") : nullptr;
    if (ctl) {
        std::fputs(on ? "enable\n" : "disable\n", ctl);
        std::fflush(ctl);
    }
}

// Write calls of this process so far (the engine's page writes, as it runs in-process).
long long writeCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("syscw:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

// A second-generation card with a year of activities in both applications; `tag` names the
// archive's write mode in the figures.
void yearOfActivities(const char *tag, int runs)
{
    std::vector<double> yearMs, yearCpuMs;
    int yearRows = 0;
    long long yearWrites = 0;
    for (int run = 0; run < runs; ++run) {
        wipe();
        auto f = decode(samples() + QStringLiteral("/anon_card_003.DDD"));
        if (!f)
            break;
        stretchToDays(*f, 365);
        bool ok = false;
        const long long w0 = writeCalls();
        yearMs.push_back(timedMs([&] { ok = f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL); }, &yearCpuMs));
        yearWrites = writeCalls() - w0;
        yearRows = activityRows();
        if (!ok) {
            yearMs.clear();
            break;
        }
    }
    if (yearMs.empty()) {
        std::printf("card import gen2_year%s failed\n", tag);
        return;
    }
    const double ms = median(yearMs);
    std::printf("card import gen2_year%s median_ms %.1f\n", tag, ms);
    std::printf("card import gen2_year%s median_cpu_ms %.1f\n", tag, median(yearCpuMs));
    std::printf("card import gen2_year%s activity_changes %d\n", tag, yearRows);
    std::printf("card import gen2_year%s write_calls %lld\n", tag, yearWrites);
    std::printf("card import gen2_year%s activity_changes_per_s %.0f\n", tag, yearRows / (ms / 1000.0));
}

// The same year-long card imported into an archive that already holds the download of a
// month before (its 365 days ending 30 days earlier): what a monthly download costs.
void yearAfterPreviousMonth(int runs)
{
    std::vector<double> ms, cpuMs;
    long long writes = 0;
    for (int run = 0; run < runs; ++run) {
        wipe();
        auto previous = decode(samples() + QStringLiteral("/anon_card_003.DDD"));
        auto f = decode(samples() + QStringLiteral("/anon_card_003.DDD"));
        if (!previous || !f)
            break;
        stretchToDays(*previous, 365, 30);
        stretchToDays(*f, 365);
        if (!previous->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL)) {
            ms.clear();
            break;
        }
        bool ok = false;
        const long long w0 = writeCalls();
        profiler(true);
        ms.push_back(timedMs([&] { ok = f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL); }, &cpuMs));
        profiler(false);
        writes = writeCalls() - w0;
        if (!ok) {
            ms.clear();
            break;
        }
    }
    if (ms.empty()) {
        std::printf("card import gen2_year_next_month failed\n");
        return;
    }
    std::printf("card import gen2_year_next_month median_ms %.1f\n", median(ms));
    std::printf("card import gen2_year_next_month median_cpu_ms %.1f\n", median(cpuMs));
    std::printf("card import gen2_year_next_month write_calls %lld\n", writes);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!QDir(samples()).exists()) {
        std::printf("card import skipped (no samples)\n");
        return 0;
    }
    QTemporaryDir dir;
    Tdm tdm;
    // A new archive for each sample (and for the year-long cards): a sample's first import
    // does not meet the pages the rows of the samples before it left free.
    int archives = 0;
    const auto freshArchive = [&] {
        const QString archive = dir.path() + QStringLiteral("/%1/dati/TACHO.FDB").arg(++archives);
        try {
            if (tdm.isOpen())
                tdm.DataModuleDestroy();
            ArchiveCreator::create(archive);
            tdm.openArchive(archive);
        } catch (const DbError &e) {
            std::printf("card import failed to create the archive: %s\n", qPrintable(e.message()));
            return false;
        }
        tdm.LoadSettings();
        ActiveUser.uid = 1;
        ActiveUser.VU_NoFirma = false;
        ActiveUser.BackupDisabled = false;
        ActiveUser.BackupDir = dir.path() + QStringLiteral("/BACKUP");
        return true;
    };
    if (!freshArchive())
        return 1;

    // "gen2_year_next_month" alone: only that figure (for profiling).
    if (app.arguments().contains(QStringLiteral("gen2_year_next_month"))) {
        yearAfterPreviousMonth(Runs);
        wipe();
        return 0;
    }
    QStringList names = QDir(samples()).entryList({QStringLiteral("*.DDD"), QStringLiteral("*.TGD")}, QDir::Files, QDir::Name);
    // Sample files named as arguments ("anon_card_003.DDD"): only their imports (for profiling).
    const QStringList only = app.arguments().mid(1);
    if (!only.isEmpty()) {
        names = QStringList(names.begin(), std::remove_if(names.begin(), names.end(), [&](const QString &n) { return !only.contains(n); }));
        if (names.isEmpty()) {
            std::printf("card import: no such sample\n");
            return 1;
        }
    }
    int real = 0;
    for (const QString &name : names) {
        // The real files are named by their card numbers: they are reported by label only.
        const QString label = name.startsWith(QLatin1String("anon_")) ? QFileInfo(name).completeBaseName()
                                                                      : QStringLiteral("real_gen1_%1").arg(QChar(u'a' + real++));
        if (!freshArchive())
            return 1;
        std::vector<double> importMs, cpuMs, dupMs;
        int rows = 0;
        bool failed = false;
        for (int run = 0; run < Runs && !failed; ++run) {
            wipe();
            auto f = decode(samples() + u'/' + name);
            if (!f) {
                failed = true;
                break;
            }
            importMs.push_back(timedMs([&] { failed = !f->UpdateDriverCardDB(TDateTime(), TACHO_SUCCESSFULL); }, &cpuMs));
            rows = activityRows();
            TTachoFile again;
            dupMs.push_back(timedMs([&] { failed = failed || !again.FileHasImported(f->driverCardFileRec.fileHash, name); }));
        }
        if (failed) {
            std::printf("card import %s failed\n", qPrintable(label));
            continue;
        }
        const double ms = median(importMs);
        std::printf("card import %s median_ms %.1f\n", qPrintable(label), ms);
        std::printf("card import %s median_cpu_ms %.1f\n", qPrintable(label), median(cpuMs));
        std::printf("card import %s activity_changes_per_s %.0f\n", qPrintable(label), rows / (ms / 1000.0));
        std::printf("card reimport_refused %s median_ms %.2f\n", qPrintable(label), median(dupMs));
        // How much of it the engine takes to store the activity rows alone.
        int alone = 0;
        const double aloneMs = activityRowsAlone(samples() + u'/' + name, alone);
        std::printf("card import %s activity_rows %d\n", qPrintable(label), alone);
        std::printf("card import %s activity_rows_alone_cpu_ms %.1f\n", qPrintable(label), aloneMs);
    }

    if (!only.isEmpty()) {
        wipe();
        return 0;
    }
    if (!freshArchive())
        return 1;
    yearOfActivities("", Runs);
    yearAfterPreviousMonth(Runs);
    // The same without synchronous page writes: what the storage itself costs, apart from the disk.
    wipe();
    tdm.Database1().setForcedWrites(false);
    yearOfActivities("_async_writes", Runs);
    wipe();
    return 0;
}
