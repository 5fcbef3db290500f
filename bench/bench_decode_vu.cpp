// VU download decoding: median time of warm decodes of each sample download, and the
// instructions one decode takes as counted by callgrind (when valgrind is installed).
// Prints one figure per line, e.g. "vu decode anon_vu_000 median_us 41.2".

#include "tacho/TTachoFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// An unreadable file and an empty one both give an empty vector, which main treats as a missing
// sample.
std::vector<uint8_t> readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray a = f.readAll();
    return std::vector<uint8_t>(a.begin(), a.end());
}

// Runs 50 untimed parses first so that caches and the allocator are warm, then times 301 more.
// Each parse gets a new TTachoFile, built before the first clock reading and destroyed after the
// second, so neither cost is counted.
double medianMicroseconds(const std::vector<uint8_t> &data)
{
    constexpr int kWarm = 50, kRuns = 301;
    for (int i = 0; i < kWarm; ++i) {
        TTachoFile f;
        f.VehiclesParse(data);
    }
    std::vector<double> us;
    us.reserve(kRuns);
    for (int i = 0; i < kRuns; ++i) {
        TTachoFile f;
        const auto t0 = std::chrono::steady_clock::now();
        f.VehiclesParse(data);
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    // Only the middle element has to be in its sorted place: with 301 runs that is index 150, with
    // 150 values on either side, so no averaging is needed.
    std::nth_element(us.begin(), us.begin() + kRuns / 2, us.end());
    return us[kRuns / 2];
}

// Instructions executed inside VehiclesParse for one decode of the file, -1 when unknown.
long long callgrindInstructions(const QString &self, const QString &file)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    QTemporaryDir tmp;
    if (valgrind.isEmpty() || !tmp.isValid())
        return -1;
    const QString out = tmp.filePath(QStringLiteral("callgrind.out"));
    QProcess p;
    // Runs this same program under valgrind in its --decode-once mode. Collection is switched on
    // only inside VehiclesParse, so start-up and reading the file are not counted.
    p.start(valgrind, {QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=") + out,
                       QStringLiteral("--toggle-collect=TTachoFile::VehiclesParse*"), self,
                       QStringLiteral("--decode-once"), file});
    // Waits up to ten minutes. A child whose parse fails exits with 1, so its count is dropped
    // too.
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Multiline matching lets ^ find the line anywhere in the output file; the first summary or
    // totals line supplies the count.
    static const QRegularExpression totals(QStringLiteral("^(?:summary|totals): (\\d+)"),
                                           QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = totals.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Must come before the sample loop: a child that went on to it would launch valgrind again.
    // The exit code carries the parse result back to callgrindInstructions.
    if (args.size() == 3 && args[1] == QLatin1String("--decode-once")) {
        const std::vector<uint8_t> data = readFile(args[2]);
        TTachoFile f;
        return f.VehiclesParse(data) ? 0 : 1;
    }

    const QString dir = QStringLiteral(CRONARCA_SAMPLES_DIR "/vu/");
    for (const char *name : {"anon_vu_000", "anon_vu_001", "anon_vu_003"}) {
        const QString path = dir + QLatin1String(name) + QLatin1String(".DDD");
        const std::vector<uint8_t> data = readFile(path);
        if (data.empty()) {
            std::printf("vu decode %s skipped (sample not found)\n", name);
            continue;
        }
        std::printf("vu decode %s size_kb %.1f\n", name, data.size() / 1024.0);
        std::printf("vu decode %s median_us %.1f\n", name, medianMicroseconds(data));
        const long long ir = callgrindInstructions(QCoreApplication::applicationFilePath(), path);
        if (ir >= 0)
            std::printf("vu decode %s instructions %lld\n", name, ir);
        std::fflush(stdout);
    }
    return 0;
}
