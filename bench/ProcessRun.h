#pragma once
// A program run as a script runs it, timed from outside: its wall time, and the CPU time and
// peak memory the kernel accounted to it alone. The one runner of every benchmark that measures
// a whole command.
//
//   const Run r = runOnce({programFolder() + "cronarca", "--archive", db, "settings"});
//   const Run p = runChild(program, args, stdoutFile);   // output kept, errors shown

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <climits>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

struct Run {
    double wallMs = 0, cpuMs = 0, maxRssMb = 0;
    bool ok = false; // it ran and exited 0
    double seconds() const { return wallMs / 1000.0; }
};

// The folder of the running benchmark, with a trailing slash: the programs sit beside it.
inline std::string programFolder()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path = n > 0 ? std::string(self, size_t(n)) : std::string("./x");
    return path.substr(0, path.rfind('/') + 1);
}

// Runs args[0] with its standard output into stdoutFile (replaced), its errors to the
// benchmark's own or thrown away, and waits for it.
inline Run runProgram(const std::vector<std::string> &args, const std::string &stdoutFile, bool showErrors)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!showErrors)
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
            r.maxRssMb = usage.ru_maxrss / 1024.0; // kilobytes on Linux
            r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    posix_spawn_file_actions_destroy(&files);
    return r;
}

// Runs args[0] with its output thrown away.
inline Run runOnce(const std::vector<std::string> &args) { return runProgram(args, "/dev/null", false); }

// Runs the program with its standard output into outFile; its errors show.
inline Run runChild(const QString &program, const QStringList &args, const QString &outFile)
{
    std::vector<std::string> all{program.toLocal8Bit().toStdString()};
    for (const QString &a : args)
        all.push_back(a.toLocal8Bit().toStdString());
    return runProgram(all, outFile.toLocal8Bit().toStdString(), true);
}
