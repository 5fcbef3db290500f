// Card download decoding speed over the sample cards: median time of one warm decode per
// file, files per second and MB/s over all of them, and the instructions of one decode
// (counted by callgrind when valgrind is installed). One figure per line.
//
//   bench_decode_cards                 all figures
//   bench_decode_cards --once FILE     decodes FILE twice, counting only the second decode
//                                      (the mode callgrind runs)

#include "tacho/TTachoFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define CRONARCA_CALLGRIND 1
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    QString name;
    std::vector<uint8_t> bytes;
};

bool decode(const std::vector<uint8_t> &bytes)
{
    TTachoFile f;
    f.detect(Bytes(bytes));
    return f.DriversParse(Bytes(bytes));
}

std::vector<uint8_t> readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray a = f.readAll();
    return std::vector<uint8_t>(a.begin(), a.end());
}

void figure(const QString &subject, const char *what, double value)
{
    printf("card decode %s %s %.1f\n", qPrintable(subject), what, value);
}

double medianMicroseconds(const std::vector<uint8_t> &bytes, int runs)
{
    for (int i = 0; i < 50; ++i)
        decode(bytes);
    std::vector<double> us(size_t(runs), 0.0);
    for (double &t : us) {
        const auto start = Clock::now();
        decode(bytes);
        t = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }
    std::nth_element(us.begin(), us.begin() + runs / 2, us.end());
    return us[size_t(runs / 2)];
}

// Instructions of one warm decode of path, counted by callgrind; -1 when it cannot run.
double instructionsPerDecode(const QString &self, const QString &path)
{
#ifdef CRONARCA_CALLGRIND
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    QTemporaryDir dir;
    if (valgrind.isEmpty() || !dir.isValid())
        return -1;
    const QString out = dir.filePath(QStringLiteral("callgrind.out"));
    QProcess p;
    p.start(valgrind, {QStringLiteral("--tool=callgrind"), QStringLiteral("--collect-atstart=no"),
                       QStringLiteral("--callgrind-out-file=") + out, self, QStringLiteral("--once"), path});
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        return -1;
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.startsWith("summary:") || line.startsWith("totals:"))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toDouble();
    }
#else
    Q_UNUSED(self);
    Q_UNUSED(path);
#endif
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("--once")) {
        const std::vector<uint8_t> bytes = readFile(args[2]);
        decode(bytes); // warm: first allocations of the process
        CALLGRIND_TOGGLE_COLLECT;
        const bool ok = decode(bytes);
        CALLGRIND_TOGGLE_COLLECT;
        return ok ? 0 : 1;
    }

    const QString dir = QStringLiteral(CRONARCA_SAMPLES_DIR "/cards");
    std::vector<Sample> samples;
    int other = 0;
    for (const QString &name : QDir(dir).entryList({QStringLiteral("*.DDD"), QStringLiteral("*.TGD")}, QDir::Files, QDir::Name)) {
        // Names of real downloads may carry a card number: only ours are printed as they are.
        QString label = QFileInfo(name).completeBaseName();
        if (!label.startsWith(QStringLiteral("anon_")) && !label.startsWith(QStringLiteral("real_")))
            label = QStringLiteral("sample_%1").arg(++other);
        samples.push_back({label, readFile(dir + u'/' + name)});
    }
    if (samples.empty()) {
        printf("card decode skipped: no sample cards in %s\n", qPrintable(dir));
        return 0;
    }

    size_t totalBytes = 0;
    for (const Sample &s : samples) {
        if (!decode(s.bytes))
            fprintf(stderr, "card decode: %s does not decode cleanly\n", qPrintable(s.name));
        figure(s.name, "median_us", medianMicroseconds(s.bytes, 2000));
        totalBytes += s.bytes.size();
    }

    // Throughput: every sample in turn for about a second.
    size_t files = 0, bytes = 0;
    const auto start = Clock::now();
    double seconds = 0;
    while (seconds < 1.0) {
        for (const Sample &s : samples) {
            decode(s.bytes);
            bytes += s.bytes.size();
        }
        files += samples.size();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    figure(QStringLiteral("all"), "files_per_s", double(files) / seconds);
    figure(QStringLiteral("all"), "MB_per_s", double(bytes) / seconds / 1e6);

    const QString reference = QStringLiteral("real_gen1_ru_2016");
    const double instructions = instructionsPerDecode(app.applicationFilePath(), dir + u'/' + reference + QStringLiteral(".DDD"));
    if (instructions >= 0)
        figure(reference, "instructions", instructions);
    else
        printf("card decode %s instructions unavailable (valgrind not found)\n", qPrintable(reference));
    return 0;
}
