#pragma once
// What the benchmark programs share: the median of runs, the time of one run, and a program
// run as a process of its own (ProcessRun.h: its time, its CPU time, its peak memory).

#include "ProcessRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

// The middle run (the upper one of an even count); 0 without runs.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Wall time of fn in milliseconds; its CPU time (the embedded engine runs in this process) is
// added to *cpuMs.
template <class Fn>
double timedMs(Fn fn, std::vector<double> *cpuMs = nullptr)
{
    const std::clock_t c0 = std::clock();
    const auto start = std::chrono::steady_clock::now();
    fn();
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (cpuMs)
        cpuMs->push_back(1000.0 * double(std::clock() - c0) / CLOCKS_PER_SEC);
    return wall;
}

inline double sizeMb(const QString &path) { return double(QFileInfo(path).size()) / (1024.0 * 1024.0); }

// Where a report benchmark writes its files: the folder given as its first argument (kept
// afterwards), else a temporary one. Its archive, dati/TACHO.FDB there, is removed first.
struct BenchFolder {
    BenchFolder(int argc, char **argv)
        : out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path()),
          archive(out + QStringLiteral("/dati/TACHO.FDB"))
    {
        QDir().mkpath(out);
        QFile::remove(archive);
    }
    QTemporaryDir temp;
    const QString out, archive;
};
