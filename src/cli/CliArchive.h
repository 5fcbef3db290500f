#pragma once
// The archive of a command: opened by a data module of the command's own (dm while it lives),
// brought up to date and with its settings loaded.

#include "cli/Cli.h"

#include "core/TDateTime.h"

#include <QString>
#include <memory>
#include <optional>

class Tdm;

class CliArchive {
public:
    // Tells the user and leaves ok() false when the archive is missing or cannot be opened.
    explicit CliArchive(CliContext &c);
    ~CliArchive();
    CliArchive(const CliArchive &) = delete;
    CliArchive &operator=(const CliArchive &) = delete;

    bool ok() const { return m_ok; }
    Tdm &data() { return *m_data; }
    // Closes the archive now (settings are never written back on closing: each change is saved
    // when it is made).
    void closeWithoutSaving();

private:
    std::unique_ptr<Tdm> m_data;
    bool m_ok = false;
};

// A driver of the open archive, as the commands find it.
struct DriverRow {
    int id = 0;
    TDateTime lastDownload; // UTC, zero when never downloaded
};

// The archive's driver id, a card number, or the 14-character driver identification; throws DbError.
std::optional<DriverRow> findDriver(const QString &key);
