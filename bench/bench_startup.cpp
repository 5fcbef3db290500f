// Whole-process times of the command line, as a script sees them: `cronarca --version` and
// `cronarca decode` of a first- and a second-generation card (median wall time, median CPU time
// and median peak memory of many runs), next to the `--version` of the headless executable
// (what loading Qt Core and the archive libraries costs) and of the desktop one (what every
// command cost while the command line loaded the desktop's libraries). One figure per line.

#include "BenchSupport.h"
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Run {
    double wallMs = 0, cpuMs = 0, maxRssMb = 0;
    bool ok = false;
};

std::string programFolder()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path = n > 0 ? std::string(self, size_t(n)) : std::string("./x");
    return path.substr(0, path.rfind('/') + 1);
}

Run runOnce(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    Run r;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            r.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                      (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
            r.maxRssMb = usage.ru_maxrss / 1024.0;
            r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    posix_spawn_file_actions_destroy(&files);
    return r;
}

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
    return 0;
}
