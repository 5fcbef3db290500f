#pragma once
// The data module: the program's one archive connection and transaction, the settings, and the
// small services every other part uses. Created once at start (global dm); callable from the
// desktop program, the command line and tests alike. Messages go through userInteraction().

#include "archive/db/Database.h"
#include "archive/db/DbError.h"
#include "archive/db/DbRecord.h"
#include "archive/db/Statement.h"
#include "core/TDateTime.h"
#include "archive/ArchiveConnection.h"
#include "archive/TUser.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A DRIVER_SPCOND row with its calculated fields.
struct DriverOutOfScopeRow {
    int DRIVER_SPCOND_ID = 0;
    QString CARD_NUMBER;
    int DRIVERS_ID = 0;
    TDateTime ENTRY_TIME;
    int SPECIFIC_CONDITION_TYPE = 0;
    int DRIVERS_CARD_ID = 0;
    QString SPECIFIC_CONDITION_DESCR;
    TDateTime ENTRY_TIME_LOCALE;
};

class Tdm {
public:
    Tdm();
    ~Tdm(); // DataModuleDestroy
    Tdm(const Tdm &) = delete;
    Tdm &operator=(const Tdm &) = delete;

    // Start-up: opens the archive (empty name: defaultArchivePath()), loads the settings and,
    // when there is no user yet, asks for the administrator's password. False after telling
    // the user; the program then ends.
    bool DataModuleCreate(const QString &archive = QString());
    // Opens an existing archive without asking or telling anything; the server's user name and
    // password come from ServerCredentials. Throws DbError.
    void openArchive(const QString &name);
    // Closes the connection. Settings are not written here: each change is saved when it is made.
    void DataModuleDestroy();
    bool isOpen() const { return m_db.isOpen(); }
    // The archive open here and its login: for further attachments, of work that runs on a
    // thread of its own beside the program's connection. Throws DbError when none is open.
    ArchiveAddress address() const;

    Database &Database1() { return m_db; }
    Transaction &Transaction1() { return m_db.transaction(); }

    // Statements on the program's transaction; the caller owns them. Throw DbError.
    std::unique_ptr<Statement> creaQuery(const QString &sql);
    // The same on a statement kept prepared across calls (Database::cachedStatement): for the
    // statements run again and again, as importing runs its own for every file.
    CachedStatement cachedQuery(const QString &sql) { return m_db.cachedStatement(sql); }
    // "EXECUTE PROCEDURE "name" (:P1, ..., :Pn)" for a stored procedure with n inputs.
    std::unique_ptr<Statement> creaProc(const QString &procName, int inputs);

    int64_t GetGenerator(const QString &name, int64_t increment);
    bool SetGenerator(const QString &name, int64_t value);

    // Every setting from the archive into ActiveUser, at start. On failure ActiveUser holds the
    // defaults and nothing is ever written (SaveSettings refuses).
    bool LoadSettings();
    // The settings as the archive holds them now (other seats may have changed some); ActiveUser
    // is left as it was when they cannot be read.
    bool refreshSettings();
    // Writes the named settings of ActiveUser, and no other, as one unit of work committed at
    // once: a setting another seat changed meanwhile keeps its value. A key another seat is
    // writing at this very moment is tried again a few times. False (nothing written) on
    // failure, for an unknown key, or when the settings were never loaded.
    bool SaveSettings(const QStringList &keys) { return SaveSettings(keys, ActiveUser); }
    // The same with the values of another record (a seat of its own in tests).
    bool SaveSettings(const QStringList &keys, const TUser &from);
    // The keys of the settings whose values differ between the two records, in loading order.
    static QStringList changedSettings(const TUser &before, const TUser &after);
    bool settingsLoaded() const { return m_settingsLoaded; }
    // Every setting key (SIGLA) in loading order, and one setting of ActiveUser as text:
    // Booleans "S"/"N", numbers in decimal, LASTUPDATE "dd/mm/yyyy hh:nn" (empty for none).
    static QStringList settingKeys();
    static std::optional<QString> settingText(const QString &key);
    // Why the setting refuses a value given as text (Italian, to follow the setting's name or
    // caption: "un numero intero da 0 a 24"); empty when it is accepted. Nothing changes.
    static QString settingProblem(const QString &key, const QString &value);
    // Checks a value as settingProblem does and puts it into ActiveUser; returns "KEY: reason"
    // when it is refused (nothing changed), else an empty text. LASTUPDATE takes back what
    // settingText prints.
    static QString setSettingText(const QString &key, const QString &value);

    // First administrator account "admin" with that password (stored hashed). False when users
    // exist already, the password is empty or the archive refuses it.
    bool hasUsers();
    bool createAdminAccount(const QString &password);
    // Asks for the password through userInteraction() and creates the account.
    bool askAdminAccount();
    // An archive without users gets its first administrator (askAdminAccount). When that is
    // cancelled the start ends: an archive this start created is removed again, so that none
    // without users is left behind and the next start asks again; an older one is only closed.
    bool ensureAdministrator(bool archiveCreatedNow);

    TDateTime LocalDateTimeFromUTCDateTime(TDateTime utc) const;
    // Minutes of [inizio, fine] by day and by night, night running from NOTTE_INIZ to NOTTE_FINE.
    void CalcolaOrarioGiornoNotte(TDateTime inizio, TDateTime fine, int &dGiorno, int &dNotte) const;
    // The same with the night hours given (0..24; 24 is midnight at the end of the day). Both
    // instants are readings of one clock: across a change of the clock use splitDayNightUtc.
    static void splitDayNight(TDateTime inizio, TDateTime fine, int nightStart, int nightEnd, int &dGiorno, int &dNotte);
    // The same for a real interval given in UTC: the minutes are real ones, and the local clock
    // (time zone, summer time) tells day from night. The night of a change of the clock thus
    // holds 7 or 9 real hours from 22 to 6.
    static void splitDayNightUtc(TDateTime utcInizio, TDateTime utcFine, int nightStart, int nightEnd, int fusoOrario,
                                 bool oraLegale, int &dGiorno, int &dNotte);
    static TDateTime localFromUtc(TDateTime utc, int fusoOrario, bool oraLegale);
    // The UTC instant at which the local clock reads `local`. A reading the clock shows twice
    // (the hour summer time ends) is taken at its first showing; one the clock skips (the hour
    // summer time starts) as if standard time went on.
    static TDateTime utcFromLocal(TDateTime local, int fusoOrario, bool oraLegale);
    // The first instant in (from, to) at which the local clock's distance from UTC differs from
    // the one at `from`; `to` when there is none.
    static TDateTime nextClockChange(TDateTime from, TDateTime to, int fusoOrario, bool oraLegale);
    static QString mkHM(int minutes);
    static QString mkHM2(int minutes);

    bool deleteDriver(int id, const QString &identification);
    bool deleteDriverDownloadInfo(int id, const QString &identification);
    bool deleteVehicle(int id, const QString &registration, const QString &vin);
    bool deleteVehicleDownloadInfo(int id, const QString &registration, const QString &vin);
    bool deleteVehicleOverviewDetails(int overview);
    bool deleteTableItems(const QString &table, const QString &keyColumn, int value);
    bool deleteTable(const QString &table, bool reset, const QString &generator);
    bool insertDriverOsservazioni(int id, const QString &identification, const QString &text);
    bool insertVehicleOsservazioni(int id, const QString &registration, const QString &text);
    bool updateNuovaGiornata(int testActId);
    QString getDriverName(int id);
    int getHolderCardVehicle(int overviewDay, const QString &registration, TDateTime start, TDateTime end,
                             QString &cardNumber, QString &firstName, QString &surname);

    void SelectDriverOutOfScope(int id, TDateTime start, TDateTime end);
    void QDriverOutOfScopeCalcFields(DriverOutOfScopeRow &row) const;
    std::vector<DriverOutOfScopeRow> QDriverOutOfScope;

    // Posts a row being edited or inserted; a duplicate key becomes the program's message.
    bool CheckUniqueIndex(DbRecord &dataset, bool show);
    // True (after telling the user) when another transaction holds the current row.
    bool RecordLocked(DbRecord &dataset);

    // The message of a failed connection at start.
    static QString connectionErrorText();

private:
    bool run(const QString &sql, const std::function<void(Statement &)> &bind);
    bool commitPending();
    // Runs work as one unit: committed (retaining) when it returns true, else rolled back,
    // also when a statement raises.
    bool unitOfWork(const std::function<bool()> &work);
    bool deleteVehicleOverviewRows(int overview);
    // Every setting from the archive into a record (defaults for missing rows); false when the
    // table cannot be read.
    bool readSettings(TUser &into);
    static constexpr int SaveAttempts = 10;

    Database m_db;
    // The server's login the archive was opened with (none for an embedded archive).
    std::optional<ServerLogin> m_login;
    bool m_settingsLoaded = false;
};

extern Tdm *dm;
// True when the archive is an embedded file (no server).
extern bool fb_embedded;

// Free routines.
QString convLatitude(double v);
QString convLongitude(double v);
QString getDriverInfo(const QString &registration, TDateTime start, TDateTime end);
bool CheckIntervalloAnomalia(TDateTime anomalyStart, TDateTime anomalyEnd, TDateTime periodStart, TDateTime periodEnd);
bool IsInInterval(TDateTime instant, TDateTime periodStart, TDateTime periodEnd);
void selectFileInExplorer(const QString &path);
