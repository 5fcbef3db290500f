/*
 * Turns three folder macros, which the build must define as string literals, into paths, and reads
 * files into the byte types the tests work with.
 */
#pragma once
// Helpers shared by the tests: sample files, fixtures, temporary folders.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <vector>
#include <cstdint>

inline QString samplesDir() { return QStringLiteral(CRONARCA_SAMPLES_DIR); }
inline bool samplesAvailable() { return QDir(samplesDir()).exists(); }
inline QString testDataDir() { return QStringLiteral(CRONARCA_TEST_DATA_DIR); }
inline QString binDir() { return QStringLiteral(CRONARCA_BIN_DIR); }

// A file that cannot be opened gives an empty array, just as an empty file does, so a test that
// relies on the content has to check the size as well.
inline QByteArray readWholeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline std::vector<uint8_t> toVector(const QByteArray &a) { return std::vector<uint8_t>(a.begin(), a.end()); }

// In GoogleTest: skip the test when ../shared/samples is absent.
#define SKIP_WITHOUT_SAMPLES()                                                                \
    do {                                                                                      \
        if (!samplesAvailable())                                                              \
            GTEST_SKIP() << "sample folder not found: " << samplesDir().toStdString();        \
    } while (0)
