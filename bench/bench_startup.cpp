// Whole-process times of the command line, as a script sees them: `cronarca --version` and
// `cronarca decode` of a first- and a second-generation card and of a second-generation card of
// a year (median wall time, median CPU time and median peak memory of many runs), next to the
// `--version` of the headless executable (what loading Qt Core and the archive libraries costs)
// and of the desktop one (what every command cost while the command line loaded the desktop's
// libraries). One figure per line.

#include "BenchSupport.h"
#include "CardFiles.h"

#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

void measure(const char *subject, const std::vector<std::string> &args, int runs = 41)
{
    runOnce(args); // warm the page cache
    std::vector<double> wall, cpu, rss;
    for (int i = 0; i < runs; ++i) {
        const Run r = runOnce(args);
        if (!r.ok) {
            printf("startup %s failed\n", subject);
            return;
        }
        wall.push_back(r.wallMs);
        cpu.push_back(r.cpuMs);
        rss.push_back(r.maxRssMb);
    }
    printf("startup %s median wall ms %.1f\n", subject, median(wall));
    printf("startup %s median cpu ms %.1f\n", subject, median(cpu));
    printf("startup %s median peak MB %.1f\n", subject, median(rss));
    fflush(stdout);
}

bool exists(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

} // namespace

// bench_startup [FOLDER]: the programs of FOLDER, by default the benchmark's own folder.
int main(int argc, char **argv)
{
    std::string bin = argc > 1 ? std::string(argv[1]) + "/" : programFolder();
    const std::string cli = bin + "cronarca", headless = bin + "cronarca-cli", desktop = bin + "cronarca-desktop";
    if (!exists(cli)) {
        printf("startup skipped: no cronarca in %s\n", bin.c_str());
        return 0;
    }
    measure("cronarca --version", {cli, "--version"});
    if (exists(headless))
        measure("cronarca-cli --version", {headless, "--version"});
    if (exists(desktop))
        measure("cronarca-desktop --version", {desktop, "--version"});
    const std::string cards = std::string(CRONARCA_SAMPLES_DIR) + "/cards/";
    const struct {
        const char *subject, *file;
    } decodes[] = {{"cronarca decode gen1 card", "anon_card_000.DDD"}, {"cronarca decode gen2 card", "anon_card_003.DDD"}};
    for (const auto &d : decodes) {
        if (!exists(cards + d.file)) {
            printf("startup %s skipped: samples not found\n", d.subject);
            continue;
        }
        measure(d.subject, {cli, "decode", cards + d.file});
    }
    // A second-generation card holding a year of activities in both applications.
    QTemporaryDir dir;
    QFile sample(QString::fromStdString(cards) + QStringLiteral("anon_card_003.DDD"));
    const QString year = dir.path() + QStringLiteral("/year.DDD");
    if (dir.isValid() && sample.open(QIODevice::ReadOnly) && monthlyCard(sample.readAll(), 1, 0, year, 365))
        measure("cronarca decode gen2 year card", {cli, "decode", year.toStdString()});
    else
        printf("startup cronarca decode gen2 year card skipped: no year card made\n");
    return 0;
}
