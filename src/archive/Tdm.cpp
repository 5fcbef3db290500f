/*
 * Opens and closes the program's Firebird archive, loads and saves the settings kept in it, and
 * deletes or annotates the rows of drivers and vehicles. Opening goes through openArchive(), then
 * LoadSettings(), then ensureAdministrator(), which refuses an archive without a user. Statements
 * run on the one transaction behind Transaction1(), so a change stays pending until
 * commitPending(), unitOfWork() or SaveSettings() commits it, and a rollback takes back whatever
 * else is pending too. Settings live in ActiveUser, which the clock and day/night calculations
 * read through thin wrappers around static functions that take the same values as arguments.
 */
#include "archive/Tdm.h"

#include "core/AppPaths.h"
#include "archive/ArchiveCreator.h"
#include "core/DesktopService.h"
#include "core/Interaction.h"
#include "archive/PasswordHash.h"
#include "archive/ServerCredentials.h"
#include "archive/SettingChecks.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

// Set by the constructor and cleared by the destructor; free functions such as getDriverInfo()
// reach the archive through it and must allow for null.
Tdm *dm = nullptr;
// Derived from the archive's name at each opening: false when the name is that of a server.
bool fb_embedded = true;
// Holds the logged-in user as well as the settings; loading settings must leave the user's own
// fields alone.
TUser ActiveUser;

namespace {
// Every setting: its key in IMPOSTAZIONI and its field of TUser. The order is the order of
// loading and saving.
using SettingField = std::variant<bool TUser::*, int TUser::*, QString TUser::*, TDateTime TUser::*>;
// The type of the member pointer decides everything else about a setting: the column it is stored
// in, its text form and how a new value is checked.
struct SettingDef {
    const char *sigla;
    SettingField field;
};
// A new setting needs its field in TUser and a row here; loading, saving, comparing and listing
// then follow by themselves. A whole number with limits also needs them in settingRange().
const SettingDef settings[] = {
    {"VU_ATTIVITA", &TUser::VU_Attivita},   {"VU_EVENTI", &TUser::VU_Eventi},
    {"VU_SPEED", &TUser::VU_Speed},         {"VU_DATITECNICI", &TUser::VU_Datitecnici},
    {"VU_DOWNCARD", &TUser::VU_DownCard},   {"VU_DELFILES", &TUser::VU_Delfiles},
    {"VU_NOFIRMA", &TUser::VU_NoFirma},     {"BACKUPDISABLED", &TUser::BackupDisabled},
    {"BACKUPDIR", &TUser::BackupDir},       {"NOTTE_INIZ", &TUser::Notturno_Iniz},
    {"NOTTE_FINE", &TUser::Notturno_Fine},  {"PAESE1", &TUser::Paese1},
    {"FUSOORARIO", &TUser::FusoOrario},     {"NF_SCHEDA", &TUser::FFileScheda},
    {"NF_VEICOLO", &TUser::FFileVeicolo},   {"ORALEGALE", &TUser::oraLegaleAbilitata},
    {"REPORTFOOTER", &TUser::ReportFooter}, {"RAGSOC", &TUser::RagSoc},
    {"INDIRIZZO", &TUser::Indirizzo},       {"CITTA", &TUser::Citta},
    {"LASTUPDATE", &TUser::LastUpdate},     {"LASTUPDATEFAILED", &TUser::LastUpdateFailed},
    {"MAPURL", &TUser::MapUrl},
};

// Keys are upper case; the command line takes them in any case.
const SettingDef *findSetting(const QString &key, Qt::CaseSensitivity cs = Qt::CaseInsensitive)
{
    // Returns a pointer into the static table, so callers may keep it and compare two results by
    // address, as SaveSettings() does to drop duplicates.
    for (const SettingDef &s : settings)
        if (key.compare(QLatin1String(s.sigla), cs) == 0)
            return &s;
    return nullptr;
}

// One setting of a record into its row, whatever the row held: written by its key alone.
void writeSetting(Tdm &data, const SettingDef &s, const TUser &from)
{
    // The lambda is compiled once for each field type, so the type tests inside are settled at
    // compile time.
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(from.*member)>;
            // A column name cannot be a bound parameter, so it is put into the SQL text, from
            // these three literals only. A bool shares VAL_S with the texts, as "S" or "N".
            const QLatin1String column(std::is_same_v<T, int> ? "VAL_I" : std::is_same_v<T, TDateTime> ? "VAL_F" : "VAL_S");
            // Only the key and one value column are named: in a row that exists already, the other
            // columns keep what they held.
            auto q = data.creaQuery(
                QStringLiteral("UPDATE OR INSERT INTO IMPOSTAZIONI (SIGLA, %1) VALUES (:SIGLA, :V) MATCHING (SIGLA)").arg(column));
            q->setText(QStringLiteral("SIGLA"), QLatin1String(s.sigla));
            const T &v = from.*member;
            if constexpr (std::is_same_v<T, bool>)
                q->setText(QStringLiteral("V"), v ? QStringLiteral("S") : QStringLiteral("N"));
            else if constexpr (std::is_same_v<T, int>)
                q->setInt(QStringLiteral("V"), v);
            else if constexpr (std::is_same_v<T, QString>)
                q->setText(QStringLiteral("V"), v);
            else
                q->setDouble(QStringLiteral("V"), v.toDays());
            // No commit and no catch here: SaveSettings() commits all its keys together and needs
            // the DbError to decide on another attempt.
            q->execute();
        },
        s.field);
}

// Declared ahead because setDefaultSettings() calls it before its definition.
QString backupDirDefault();

// Resets only the fields listed in the settings table. The user id, names and rights in the record
// stay, which lets LoadSettings() start from a copy of ActiveUser.
void setDefaultSettings(TUser &u)
{
    const TUser defaults;
    for (const SettingDef &s : settings)
        std::visit([&](auto member) { u.*member = defaults.*member; }, s.field);
    // TUser's own default for this folder is empty; the real one depends on the user data folder
    // and is known only at run time.
    u.BackupDir = backupDirDefault();
}

// Tables holding a driver's rows, emptied (by DRIVERS_ID) before the driver itself.
const char *const driverTables[] = {"DRIVERS_CARD",  "DRIVER_ACT",          "DRIVER_EVENTS",     "DRIVER_FAULTS",
                                    "DRIVER_PLACES", "DRIVER_SPCOND",       "DRIVER_USEDVEHICLES", "DRIVER_ACTIVITIES",
                                    "DOWNLOAD_INFO"};
// The VU detail tables of one download overview, in deletion order.
const char *const overviewTables[] = {
    "VEHICLE_ACT",        "VEHICLE_CARD_ACTIVITIES", "VEHICLE_CARD_IW_DATA", "VEHICLE_COMPANY_LOCKS",
    "VEHICLE_CONTROL_ACTIVITY", "VEHICLE_EVENTS",   "VEHICLE_FAULTS",       "VEHICLE_OVER_SPEED",
    "VEHICLE_PLACES",     "VEHICLE_SPCOND",          "VEHICLE_SPEED",        "VEHICLE_TIME_ADJUST",
    "VEHICLE_GNSS",       "VEHICLE_IDENTIFICATION",  "VEHICLE_CALIBRATION"};

QString backupDirDefault() { return userDataFolder() + QStringLiteral("BACKUP"); }

// At least two digits, with the sign outside the padding: 5 gives "05", -5 gives "-05" and 123
// stays "123".
QString two(int v) { return v < 0 ? QStringLiteral("-%1").arg(-v, 2, 10, QChar(u'0')) : QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); }

// Turns a packed coordinate into decimal degrees as text. 45300 is 45 degrees and 300 tenths of a
// minute: 45 + 300/600 gives "45.5". Anything outside [low, high] gives "0".
QString convCoordinate(double v, double low, double high)
{
    // Written as a negated range test so that NaN, which fails every comparison, is refused as
    // well.
    if (!(v >= low && v <= high))
        return QStringLiteral("0");
    if (v / 10 == 0)
        return QStringLiteral("0");
    // Packed as +-(D)DDMM.M times ten: degrees are the thousands, the rest tenths of minutes.
    const double a = std::fabs(v);
    // The sign is taken off first and put back at the end: floor() on a negative value would round
    // away from zero and give one degree too many.
    const double degrees = std::floor(a / 1000);
    const double tenths = a - degrees * 1000;
    double value = degrees + tenths / 600.0;
    if (v < 0)
        value = -value;
    QString s = QString::number(value, 'g', 15);
    s.replace(u',', u'.');
    // Cut, not rounded, to six characters including sign and point: -12305 is -12.50833..., which
    // becomes "-12.50", and -120305 keeps a single decimal, "-120.5".
    return s.left(6);
}

// Every type other than 1, 2 and 3 gets the "reserved" text, so an unexpected value still prints
// something.
const QString conditionText(int type)
{
    switch (type) {
    case 1:
        return QStringLiteral("Escluso dal campo di applicazione - Inizio");
    case 2:
        return QStringLiteral("Escluso dal campo di applicazione - Fine");
    case 3:
        return QStringLiteral("Attraversamento mediante traghetto/treno");
    default:
        return QStringLiteral("Riservato");
    }
}
} // namespace

Tdm::Tdm()
{
    // The object built last becomes the current one.
    dm = this;
}

Tdm::~Tdm()
{
    DataModuleDestroy();
    // Cleared only when it still points here, so destroying an older object does not take away the
    // one built after it.
    if (dm == this)
        dm = nullptr;
}

QString Tdm::connectionErrorText() { return QStringLiteral("Si è verificato un errore nella connessione con il database."); }

// Opens the archive for the program's start. False means the archive may not be used: the opening
// failed, which the user has been told, or there is no administrator. An empty name stands for the
// default archive.
bool Tdm::DataModuleCreate(const QString &archive)
{
    // Comes before the creation of a new file, so the previous archive is no longer in use if that
    // creation fails.
    DataModuleDestroy();
    const QString name = archive.isEmpty() ? defaultArchivePath() : archive;
    fb_embedded = !Database::isServerName(name);
    bool created = false;
    try {
        // A first start without an archive gets a new, empty one.
        if (fb_embedded && !QFileInfo::exists(name)) {
            // Only an embedded archive is created here; a server name never reaches this branch.
            // The flag set next lets ensureAdministrator() remove the new file again.
            ArchiveCreator::create(name);
            created = true;
        }
        openArchive(name);
    } catch (const DbError &e) {
        userInteraction().warning(connectionErrorText() + QStringLiteral("\n\n") + e.message());
        return false;
    }
    // The result may be ignored: after a failed read ActiveUser holds the defaults and
    // m_settingsLoaded stays false, so SaveSettings() will not write those defaults over the
    // stored values.
    LoadSettings();
    return ensureAdministrator(created);
}

// Opens without loading settings or asking for an administrator. Failures leave as DbError and the
// caller reports them.
void Tdm::openArchive(const QString &name)
{
    DataModuleDestroy();
    // Forgotten before the new opening, so address() can't pair an embedded archive with the login
    // of a server used earlier.
    m_login.reset();
    fb_embedded = !Database::isServerName(name);
    if (fb_embedded) {
        m_db.open(name);
        return;
    }
    // A missing login becomes a DbError, so that callers have a single kind of failure to handle.
    const auto login = ServerCredentials::obtain();
    if (!login)
        throw DbError(QStringLiteral("Utente e password del server database non disponibili."));
    m_db.open(name, login->user, login->password);
    // Kept only once the server has accepted it.
    m_login = login;
}

// What is needed to open the same archive again elsewhere: its name and, for a server, the login
// that worked. The login is empty for an embedded archive.
ArchiveAddress Tdm::address() const
{
    if (!m_db.isOpen())
        throw DbError(QStringLiteral("Archivio non aperto."));
    return {m_db.name(), m_login};
}

// May be called repeatedly: once the archive is closed it returns at once. The destructor and each
// opening rely on that.
void Tdm::DataModuleDestroy()
{
    if (!m_db.isOpen())
        return;
    // Nothing is written back here: each change was stored when it was made, and writing what
    // this seat loaded at start would undo what other seats changed since.
    try {
        // An error while closing is swallowed, since the destructor also comes through here and
        // must not throw.
        m_db.close();
    } catch (const DbError &) {
    }
    // From here SaveSettings() and refreshSettings() refuse until the next successful
    // LoadSettings().
    m_settingsLoaded = false;
}

// Each call gives a statement of its own, but all of them share one transaction: what one writes
// the others see before any commit.
std::unique_ptr<Statement> Tdm::creaQuery(const QString &sql) { return std::make_unique<Statement>(Transaction1(), sql); }

// Builds the call with numbered parameters: two inputs give EXECUTE PROCEDURE "NAME" (:P1, :P2),
// which the caller binds as P1 and P2.
std::unique_ptr<Statement> Tdm::creaProc(const QString &procName, int inputs)
{
    // The name goes into the SQL text, so anything that is not an identifier is refused. The
    // quotes around it below make Firebird match it case-sensitively.
    if (!DbRecord::isIdentifier(procName))
        throw DbError(QStringLiteral("Nome di procedura non valido: %1").arg(procName));
    QStringList params;
    for (int i = 1; i <= inputs; ++i)
        params << QStringLiteral(":P%1").arg(i);
    QString sql = QStringLiteral("EXECUTE PROCEDURE \"%1\"").arg(procName);
    // With no inputs the parentheses are left out altogether.
    if (inputs > 0)
        sql += QStringLiteral(" (%1)").arg(params.join(QStringLiteral(", ")));
    return creaQuery(sql);
}

// Runs one statement without committing it. An error in preparing, binding or executing gives
// false; bind may be empty for a statement without parameters.
bool Tdm::run(const QString &sql, const std::function<void(Statement &)> &bind)
{
    try {
        auto q = creaQuery(sql);
        if (bind)
            bind(*q);
        q->execute();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

// Called before a unitOfWork() so that changes made earlier are already stored and a rollback
// inside the unit cannot take them along.
bool Tdm::commitPending()
{
    try {
        Transaction1().commitRetaining();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

// Commits when work returns true and rolls back when it returns false or throws a DbError. The
// rollback covers everything pending on the shared transaction, not just what work did. Exceptions
// of other types pass through without commit or rollback.
bool Tdm::unitOfWork(const std::function<bool()> &work)
{
    bool ok = false;
    try {
        ok = work();
        // The commit stands inside the try: when it fails, the unit counts as failed and is rolled
        // back like any other failure.
        if (ok)
            Transaction1().commitRetaining();
    } catch (const DbError &) {
        ok = false;
    }
    if (!ok) {
        // A failing rollback changes nothing for the caller, who gets false in either case.
        try {
            Transaction1().rollbackRetaining();
        } catch (const DbError &) {
        }
    }
    return ok;
}

// Moves a generator by increment and returns its new value; an increment of 0 only reads it. 0 is
// also the answer for a bad name or an error. Firebird generators stand outside transactions, so a
// rollback does not give the numbers back.
int64_t Tdm::GetGenerator(const QString &name, int64_t increment)
{
    if (!DbRecord::isIdentifier(name))
        return 0;
    try {
        auto q = creaQuery(QStringLiteral("SELECT GEN_ID(%1, CAST(:INC AS BIGINT)) AS V FROM RDB$DATABASE").arg(name));
        q->setInt64(QStringLiteral("INC"), increment);
        q->execute();
        return q->next() ? q->asInt64(0) : 0;
    } catch (const DbError &) {
        return 0;
    }
}

// Sets a generator by stepping it: from 17 to 0 the step is 0 - 17 = -17. The value the step
// returns is compared with the wanted one, and any difference gives false. As with GetGenerator(),
// a rollback does not undo it.
bool Tdm::SetGenerator(const QString &name, int64_t value)
{
    if (!DbRecord::isIdentifier(name))
        return false;
    // A step of (value - current) keeps the value a bound parameter.
    try {
        auto q = creaQuery(QStringLiteral("SELECT GEN_ID(%1, CAST(:V AS BIGINT) - GEN_ID(%1, 0)) FROM RDB$DATABASE").arg(name));
        q->setInt64(QStringLiteral("V"), value);
        q->execute();
        return q->next() && q->asInt64(0) == value;
    } catch (const DbError &) {
        return false;
    }
}

// Fills the record with defaults, then lays the stored rows over them. On an error the record may
// be half filled, so callers pass a copy and drop it when this returns false.
bool Tdm::readSettings(TUser &into)
{
    setDefaultSettings(into); // a missing row keeps its default
    try {
        auto q = creaQuery(QStringLiteral("SELECT SIGLA, VAL_S, VAL_I, VAL_F FROM IMPOSTAZIONI"));
        q->execute();
        while (q->next()) {
            // Rows with a key the table does not know are passed over and stay in the archive. The
            // case must match here, since keys are stored in upper case.
            const SettingDef *s = findSetting(q->asText(0), Qt::CaseSensitive);
            if (!s)
                continue;
            // The mirror of writeSetting(): flags and texts from VAL_S, numbers from VAL_I, dates
            // from VAL_F as days. A date is rounded to whole seconds because a fraction of a day
            // is rarely exact in a double: 0.25 becomes 21600 seconds. Any flag text other than
            // "S" reads as false.
            std::visit(
                [&](auto member) {
                    using T = std::remove_reference_t<decltype(into.*member)>;
                    if constexpr (std::is_same_v<T, bool>)
                        into.*member = q->asText(1) == u"S";
                    else if constexpr (std::is_same_v<T, int>)
                        into.*member = int(q->asInt64(2));
                    else if constexpr (std::is_same_v<T, QString>)
                        into.*member = q->asText(1);
                    else
                        into.*member = TDateTime::fromSeconds(std::llround(q->asDouble(3) * TDateTime::SecsPerDay));
                },
                s->field);
        }
    } catch (const DbError &) {
        return false;
    }
    return true;
}

// Reads into a copy and replaces ActiveUser only when every row was read. On failure ActiveUser
// falls back to the defaults and saving stays blocked.
bool Tdm::LoadSettings()
{
    m_settingsLoaded = false;
    // Starting from ActiveUser carries over the logged-in user's fields, which are not in the
    // settings table.
    TUser read = ActiveUser;
    if (!readSettings(read)) {
        setDefaultSettings(ActiveUser); // nothing half-read
        return false;
    }
    ActiveUser = read;
    m_settingsLoaded = true;
    return true;
}

// Picks up what other seats have saved since. Unlike LoadSettings(), a failure leaves ActiveUser
// and the loaded flag as they were.
bool Tdm::refreshSettings()
{
    if (!m_settingsLoaded)
        return false;
    TUser read = ActiveUser;
    if (!readSettings(read))
        return false;
    ActiveUser = read;
    return true;
}

// Writes the named settings from the given record, all or none. One unknown key refuses the whole
// call before anything is written; an empty list counts as success. The commit also stores
// whatever else is pending on the transaction, and a failed attempt rolls that back.
bool Tdm::SaveSettings(const QStringList &keys, const TUser &from)
{
    // Settings that could not be read are not written over the stored ones.
    if (!m_settingsLoaded || !m_db.isOpen())
        return false;
    std::vector<const SettingDef *> chosen;
    for (const QString &key : keys) {
        const SettingDef *s = findSetting(key);
        if (!s)
            return false;
        // The same key given twice, or in two spellings such as "mapurl" and "MAPURL", finds the
        // same table entry and is written once.
        if (std::find(chosen.begin(), chosen.end(), s) == chosen.end())
            chosen.push_back(s);
    }
    if (chosen.empty())
        return true;
    // One statement a key, matching on the key: the row is written as this seat has it whatever
    // another seat did meanwhile, and no other row is touched. A row another seat is writing at
    // this moment (its unit of work not committed yet) is a lock conflict with this "no wait"
    // transaction, or a duplicate key when both insert it: the unit is tried again.
    for (int attempt = 1;; ++attempt) {
        // Each attempt writes all the keys again, because the rollback of the failed one removed
        // those already written.
        try {
            for (const SettingDef *s : chosen)
                writeSetting(*this, *s, from);
            Transaction1().commitRetaining();
            return true;
        } catch (const DbError &e) {
            try {
                Transaction1().rollbackRetaining();
            } catch (const DbError &) {
            }
            // Only a clash with another seat can pass by waiting; any other error ends the call at
            // once, as does the last allowed attempt.
            if (!(e.isLockConflict() || e.isDuplicateKey()) || attempt >= SaveAttempts)
                return false;
        }
        // The wait grows with each attempt, 50 ms after the first and 100 ms after the second,
        // which gives the other seat time to commit.
        QThread::msleep(50 * attempt);
    }
}

// The keys whose values differ between two records, ready to hand to SaveSettings(), so that a
// seat writes only what it changed and leaves other seats' changes alone.
QStringList Tdm::changedSettings(const TUser &before, const TUser &after)
{
    QStringList keys;
    for (const SettingDef &s : settings)
        std::visit(
            [&](auto member) {
                if (!(before.*member == after.*member))
                    keys << QLatin1String(s.sigla);
            },
            s.field);
    return keys;
}

// One row is enough to answer, hence FIRST 1. A query that fails also answers false.
bool Tdm::hasUsers()
{
    try {
        auto q = creaQuery(QStringLiteral("SELECT FIRST 1 UTENTI_ID FROM UTENTI"));
        q->execute();
        return q->next();
    } catch (const DbError &) {
        return false;
    }
}

// Makes the first account and only the first: with any user present it refuses, so it cannot be
// used to add an administrator later.
bool Tdm::createAdminAccount(const QString &password)
{
    if (password.isEmpty() || hasUsers())
        return false;
    // An empty hash means that hashing failed; storing it would leave an account without a usable
    // password.
    const QString hashed = PasswordHash::hash(password);
    if (hashed.isEmpty())
        return false;
    return unitOfWork([&] {
        // The single FLAG parameter fills all three flag columns, so the account is administrator,
        // may publish and is enabled.
        auto q = creaQuery(QStringLiteral(
            "INSERT INTO UTENTI (UTENTI_ID, USERNAME, PASSWD, ISADMIN, CANPUBLISH, ABILITATO) "
            "VALUES (GEN_ID(GEN_UTENTI_ID, 1), :USERNAME, :PASSWD, :FLAG, :FLAG, :FLAG)"));
        q->setText(QStringLiteral("USERNAME"), QStringLiteral("admin"));
        q->setText(QStringLiteral("PASSWD"), hashed);
        q->setText(QStringLiteral("FLAG"), QStringLiteral("S"));
        q->execute();
        return true;
    });
}

// Gives three tries to enter a password twice alike. An empty or mismatched entry uses up a try;
// cancelling either question ends at once with false.
bool Tdm::askAdminAccount()
{
    const QString caption = QStringLiteral("Primo avvio");
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto pw = userInteraction().textInput(
            caption, QStringLiteral("Password del nuovo amministratore (utente admin):"), QString(), true);
        if (!pw)
            return false;
        if (pw->isEmpty()) {
            userInteraction().warning(QStringLiteral("La password non può essere vuota."));
            continue;
        }
        const auto again = userInteraction().textInput(caption, QStringLiteral("Conferma la password:"), QString(), true);
        if (!again)
            return false;
        if (*again != *pw) {
            userInteraction().warning(QStringLiteral("Le password non corrispondono."));
            continue;
        }
        // A failure to store the account is not asked about again: its result is returned
        // directly, even when tries are left.
        return createAdminAccount(*pw);
    }
    return false;
}

// Makes sure somebody can log in. Without an administrator an archive that existed before is only
// closed, while one created in this same start is dropped, so that an abandoned first start leaves
// no file behind.
bool Tdm::ensureAdministrator(bool archiveCreatedNow)
{
    // The questions are asked only when there are no users, thanks to the short circuit.
    if (hasUsers() || askAdminAccount())
        return true;
    if (!archiveCreatedNow) {
        DataModuleDestroy();
        return false;
    }
    m_settingsLoaded = false; // no setting is saved into an archive that goes
    try {
        m_db.drop();
    } catch (const DbError &) {
        // Left as it is: without users, the next start asks for the administrator again.
    }
    return false;
}

TDateTime Tdm::LocalDateTimeFromUTCDateTime(TDateTime utc) const
{
    return localFromUtc(utc, ActiveUser.FusoOrario, ActiveUser.oraLegaleAbilitata);
}

// Adds the zone's whole hours and, with oraLegale, the summer hour. Whether it is summer is
// decided on the standard local time t, before the extra hour, so the result depends on the
// instant alone.
TDateTime Tdm::localFromUtc(TDateTime utc, int fusoOrario, bool oraLegale)
{
    const TDateTime t = utc.addSecs(int64_t(fusoOrario) * 3600);
    if (!oraLegale)
        return t;
    const int month = t.month(), day = t.day(), hour = t.hour(), d = t.dayOfWeek();
    // Day 1 of the week is Sunday. March and October have 31 days, so a Sunday from the 25th on is
    // the last of its month.
    const bool lastSundayOrAfter = d == 1 && day >= 25;
    // April to September are summer throughout. In March and October the last Sunday before a day
    // is day - (d - 1), and it is the month's last when that is at least 25, hence d <= day - 24.
    // Tuesday the 28th: 3 <= 4, the Sunday was the 26th and the change is past. Wednesday the
    // 27th: 4 <= 3 fails, the last Sunday is still to come on the 31st.
    bool summer = month >= 4 && month <= 9;
    // From 02:00 standard time of the last Sunday of March to 02:00 of the last Sunday of October.
    if (month == 3)
        summer = (lastSundayOrAfter && hour >= 2) || (!lastSundayOrAfter && day >= 26 && d <= day - 24);
    else if (month == 10)
        summer = (lastSundayOrAfter && hour < 2) || (!lastSundayOrAfter && (day < 26 || d > day - 24));
    return summer ? t.addSecs(3600) : t;
}

// Takes local readings, not UTC, and splits them by the active user's night hours.
void Tdm::CalcolaOrarioGiornoNotte(TDateTime inizio, TDateTime fine, int &dGiorno, int &dNotte) const
{
    splitDayNight(inizio, fine, ActiveUser.Notturno_Iniz, ActiveUser.Notturno_Fine, dGiorno, dNotte);
}

namespace {
// Seconds of night in [inizio, fine], both readings of one local clock: the night of each
// calendar day touched, [n1, n2) inside the day or [0, n2) and [n1, 24) when it runs across
// midnight. Hour 24 is the midnight that ends the day.
int64_t nightSeconds(TDateTime inizio, TDateTime fine, int nightStart, int nightEnd)
{
    // Hours outside 0 to 24, which a stored row could hold, are moved to the nearest limit.
    const int n1 = std::clamp(nightStart, 0, 24), n2 = std::clamp(nightEnd, 0, 24);
    // Equal hours mean no night at all, not a night of 24 hours.
    if (n1 == n2 || fine <= inizio)
        return 0;
    // Seconds that [a, b) shares with the interval; without the max() a stretch lying wholly
    // outside would count as negative.
    const auto overlap = [&](int64_t a, int64_t b) {
        return std::max<int64_t>(0, std::min(b, fine.seconds()) - std::max(a, inizio.seconds()));
    };
    int64_t night = 0;
    // An end exactly at midnight does not touch the day it begins. With a night from 22 to 6,
    // 21:00 to 07:00 of the next day gives 2 hours on the first day and 6 on the second, 28800
    // seconds.
    for (int64_t day = inizio.dayNumber(); day * TDateTime::SecsPerDay < fine.seconds(); ++day) {
        const int64_t d0 = day * TDateTime::SecsPerDay;
        if (n1 < n2)
            night += overlap(d0 + n1 * 3600, d0 + n2 * 3600);
        else
            night += overlap(d0, d0 + n2 * 3600) + overlap(d0 + n1 * 3600, d0 + 24 * 3600);
    }
    return night;
}

// Seconds the local clock is ahead of UTC at that instant: 7200 in summer with a zone of 1, 3600
// in winter.
int64_t clockOffset(TDateTime utc, int fusoOrario, bool oraLegale)
{
    return Tdm::localFromUtc(utc, fusoOrario, oraLegale).seconds() - utc.seconds();
}
} // namespace

// Splits an interval of one local clock into whole minutes of day and night. Each part is rounded
// down by itself: 90 seconds of each give 1 and 1. An empty or reversed interval gives 0 and 0.
void Tdm::splitDayNight(TDateTime inizio, TDateTime fine, int nightStart, int nightEnd, int &dGiorno, int &dNotte)
{
    dGiorno = dNotte = 0;
    if (fine <= inizio)
        return;
    const int64_t night = nightSeconds(inizio, fine, nightStart, nightEnd);
    dNotte = int(night / 60);
    dGiorno = int((fine.seconds() - inizio.seconds() - night) / 60);
}

// The same split for UTC instants, which stays right across a change of the clock. With a zone of
// 1, 00:00 to 02:00 UTC on the last Sunday of March reads 01:00 to 04:00 locally, yet only two
// hours are counted.
void Tdm::splitDayNightUtc(TDateTime utcInizio, TDateTime utcFine, int nightStart, int nightEnd, int fusoOrario,
                           bool oraLegale, int &dGiorno, int &dNotte)
{
    dGiorno = dNotte = 0;
    if (utcFine <= utcInizio)
        return;
    // Between two changes of the clock local time runs with UTC: each stretch is split on its
    // own local readings.
    int64_t night = 0;
    // Ends because nextClockChange() returns a time later than p as long as p is before utcFine.
    for (TDateTime p = utcInizio; p < utcFine;) {
        const TDateTime q = nextClockChange(p, utcFine, fusoOrario, oraLegale);
        // The offset at p holds up to q, so q is shifted by it too: the stretch then ends on the
        // old clock's reading and keeps its true length.
        const int64_t offset = clockOffset(p, fusoOrario, oraLegale);
        night += nightSeconds(p.addSecs(offset), q.addSecs(offset), nightStart, nightEnd);
        p = q;
    }
    // Seconds are summed over all stretches before dividing; rounding each one down could lose a
    // minute at every change.
    dNotte = int(night / 60);
    dGiorno = int((utcFine.seconds() - utcInizio.seconds() - night) / 60);
}

// The inverse of localFromUtc(), found by trying the summer candidate and falling back to the
// standard one.
TDateTime Tdm::utcFromLocal(TDateTime local, int fusoOrario, bool oraLegale)
{
    const TDateTime standard = local.addSecs(-int64_t(fusoOrario) * 3600);
    if (!oraLegale)
        return standard;
    // Summer time reads one hour more: its candidate is an hour earlier, and comes first when
    // the clock shows the reading twice.
    const TDateTime summer = standard.addSecs(-3600);
    // With a zone of 1, 02:30 on the last Sunday of October occurs twice: the candidate 00:30 UTC
    // reads 02:30 and wins over 01:30 UTC. In March 02:30 is skipped: 00:30 UTC reads 01:30, so
    // 01:30 UTC is returned, which the clock shows as 03:30.
    if (localFromUtc(summer, fusoOrario, oraLegale) == local)
        return summer;
    return standard;
}

// Returns the first second after from at which the local clock has another offset, or to when
// there is none before it.
TDateTime Tdm::nextClockChange(TDateTime from, TDateTime to, int fusoOrario, bool oraLegale)
{
    // Without summer time the offset is constant, so the answer is the end of the range; for an
    // empty or reversed range it is from.
    if (!oraLegale || to <= from)
        return std::max(from, to);
    // Summer time starts and ends months apart: a stretch of 60 days holds at most one change,
    // found by halving.
    constexpr int64_t Stretch = 60 * TDateTime::SecsPerDay;
    const int64_t offset = clockOffset(from, fusoOrario, oraLegale);
    for (TDateTime lo = from; lo < to;) {
        const TDateTime hi = std::min(to, lo.addSecs(Stretch));
        // Stretches are half open, so the last second inside is tested first and hi, which begins
        // the next stretch, separately.
        const TDateTime last = hi.addSecs(-1);
        if (clockOffset(last, fusoOrario, oraLegale) == offset) {
            // A change falling exactly on hi must be caught here. The next stretch would otherwise
            // start with the new offset, while the halving below needs lo to have the old one.
            if (hi < to && clockOffset(hi, fusoOrario, oraLegale) != offset)
                return hi;
            lo = hi;
            continue;
        }
        // The change lies in (lo, last]: the first second with the other offset.
        int64_t a = lo.seconds(), b = last.seconds();
        // Throughout, a has the old offset and b the new one. When they are one second apart, b is
        // the change. A stretch of 60 days, 5184000 seconds, takes about 23 halvings.
        while (b - a > 1) {
            const int64_t m = a + (b - a) / 2;
            if (clockOffset(TDateTime::fromSeconds(m), fusoOrario, oraLegale) == offset)
                a = m;
            else
                b = m;
        }
        return TDateTime::fromSeconds(b);
    }
    return to;
}

QStringList Tdm::settingKeys()
{
    QStringList keys;
    for (const SettingDef &s : settings)
        keys << QLatin1String(s.sigla);
    return keys;
}

namespace {
// Accepted ranges of the numeric settings, as the settings dialog offers them.
std::pair<int, int> settingRange(const QString &key)
{
    // 24 is allowed besides 0: nightSeconds() takes it as the midnight that ends the day.
    if (key == u"NOTTE_INIZ" || key == u"NOTTE_FINE")
        return {0, 24};
    if (key == u"FUSOORARIO")
        return {-12, 12};
    if (key == u"PAESE1")
        return {-1, 1};
    // Every int setting now in the table has its range above; this default serves one added
    // without limits.
    return {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
}

// Checks value for the setting; on acceptance stores it into ActiveUser when store is set.
QString checkSetting(const SettingDef &s, const QString &value, bool store)
{
    const QString sigla = QLatin1String(s.sigla);
    return std::visit(
        [&](auto member) -> QString {
            using T = std::remove_reference_t<decltype(ActiveUser.*member)>;
            // Starts as false, 0, empty or the zero date. A blank date text skips the parsing
            // below and is accepted as the zero date, which clears the setting.
            T v{};
            if constexpr (std::is_same_v<T, bool>) {
                if (QString why = SettingChecks::booleanProblem(value); !why.isEmpty())
                    return why;
                v = value == u"S";
            } else if constexpr (std::is_same_v<T, int>) {
                const auto [low, high] = settingRange(sigla);
                // integerProblem() also hands back the parsed number through v, so the text is not
                // converted a second time.
                if (QString why = SettingChecks::integerProblem(value, low, high, v); !why.isEmpty())
                    return why;
            } else if constexpr (std::is_same_v<T, QString>) {
                // The folder has a check of its own in place of the general text check; the map
                // address has to pass the text check and then its pattern as well.
                QString why = sigla == u"BACKUPDIR" ? SettingChecks::backupDirProblem(value) : SettingChecks::textProblem(value);
                if (why.isEmpty() && sigla == u"MAPURL" && !isMapUrlPattern(value))
                    why = QStringLiteral("un indirizzo web (http:// o https://) con {LAT} e {LON}");
                if (!why.isEmpty())
                    return why;
                // What was checked is what is kept: "/srv/copie/../altre" is "/srv/altre".
                v = sigla == u"BACKUPDIR" ? QDir::cleanPath(value) : value;
            } else if (!value.trimmed().isEmpty()) {
                const auto d = SettingChecks::parseDateTime(value);
                if (!d)
                    return SettingChecks::dateTimeProblem();
                v = *d;
            }
            // Reached only by an accepted value. It changes ActiveUser in memory alone; the
            // archive gets it when SaveSettings() is called with this key.
            if (store)
                ActiveUser.*member = v;
            return QString();
        },
        s.field);
}
} // namespace

// The active value in the same form that setSettingText() takes: "S" or "N", a decimal number, the
// text itself, or a date, empty when zero. nullopt means an unknown key.
std::optional<QString> Tdm::settingText(const QString &key)
{
    const SettingDef *s = findSetting(key);
    if (!s)
        return std::nullopt;
    return std::visit(
        [](auto member) -> QString {
            using T = std::remove_reference_t<decltype(ActiveUser.*member)>;
            const T &v = ActiveUser.*member;
            if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("S") : QStringLiteral("N");
            else if constexpr (std::is_same_v<T, int>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, QString>)
                return v;
            else
                return v.isZero() ? QString() : v.toItalianDateTime();
        },
        s->field);
}

// Checks without storing. The reason comes without the key, so a caller can put its own caption
// before it.
QString Tdm::settingProblem(const QString &key, const QString &value)
{
    const SettingDef *s = findSetting(key);
    return s ? checkSetting(*s, value, false) : QStringLiteral("impostazione sconosciuta");
}

// Checks and, when accepted, stores into ActiveUser. A refusal starts with the key as the table
// spells it, whatever case the caller used; only an unknown key is repeated as given.
QString Tdm::setSettingText(const QString &key, const QString &value)
{
    const SettingDef *s = findSetting(key);
    if (!s)
        return QStringLiteral("%1: impostazione sconosciuta").arg(key);
    const QString why = checkSetting(*s, value, true);
    return why.isEmpty() ? QString() : QLatin1String(s->sigla) + QStringLiteral(": ") + why;
}

// Hours are not wrapped at a day: 125 minutes give "02:05" and 1500 give "25:00".
QString Tdm::mkHM(int minutes) { return two(minutes / 60) + u':' + two(minutes % 60); }

// Like mkHM(), but zero gives an empty text.
QString Tdm::mkHM2(int minutes) { return minutes == 0 ? QString() : mkHM(minutes); }

// Deletes the rows whose key column equals value, without committing; no matching row still counts
// as success. Table and column go into the SQL text, so both must be identifiers.
bool Tdm::deleteTableItems(const QString &table, const QString &keyColumn, int value)
{
    if (!DbRecord::isIdentifier(table) || !DbRecord::isIdentifier(keyColumn))
        return false;
    return run(QStringLiteral("DELETE FROM %1 WHERE %2 = :V").arg(table, keyColumn),
               [&](Statement &q) { q.setInt(QStringLiteral("V"), value); });
}

bool Tdm::deleteTable(const QString &table, bool reset, const QString &generator)
{
    if (!DbRecord::isIdentifier(table))
        return false;
    bool ok = run(QStringLiteral("DELETE FROM %1").arg(table), nullptr);
    // The numbering restarts only after the rows are gone; otherwise new ids could meet rows still
    // in the table. The deletion is left for the caller to commit, while the generator moves at
    // once.
    if (ok && reset && !generator.trimmed().isEmpty())
        ok = SetGenerator(generator.trimmed(), 0);
    return ok;
}

// Compares the first 14 characters of the card number, so cards that differ only after them are
// deleted together. The CAST gives the parameter a length of its own, 20 characters.
bool Tdm::deleteDriverDownloadInfo(int, const QString &identification)
{
    return run(QStringLiteral("DELETE FROM DOWNLOAD_INFO WHERE CD_CARD_NUMBER IS NOT NULL "
                              "AND SUBSTRING(CD_CARD_NUMBER FROM 1 FOR 14) = CAST(:IDENT AS VARCHAR(20))"),
               [&](Statement &q) { q.setText(QStringLiteral("IDENT"), identification); });
}

// Removes a driver with all dependent rows, or nothing: the first deletion that fails returns
// false and unitOfWork() rolls the others back.
bool Tdm::deleteDriver(int id, const QString &identification)
{
    if (!commitPending())
        return false;
    return unitOfWork([&] {
        for (const char *t : driverTables) {
            if (!deleteTableItems(QLatin1String(t), QStringLiteral("DRIVERS_ID"), id))
                return false;
        }
        // DOWNLOAD_INFO was already cleared by driver id above; this also takes the rows that are
        // tied to the driver only by the card number. The driver's own row goes last, after
        // everything that refers to it.
        return deleteDriverDownloadInfo(id, identification) &&
               deleteTableItems(QStringLiteral("DRIVERS"), QStringLiteral("DRIVERS_ID"), id);
    });
}

// Both registration and VIN must match; a row lacking either one is kept.
bool Tdm::deleteVehicleDownloadInfo(int, const QString &registration, const QString &vin)
{
    return run(QStringLiteral("DELETE FROM DOWNLOAD_INFO WHERE VU_VRN IS NOT NULL AND VU_VIN IS NOT NULL "
                              "AND VU_VRN = CAST(:VRN AS VARCHAR(20)) AND VU_VIN = CAST(:VIN AS VARCHAR(20))"),
               [&](Statement &q) {
                   q.setText(QStringLiteral("VRN"), registration);
                   q.setText(QStringLiteral("VIN"), vin);
               });
}

// Leaves the overview row itself to the caller. It stops at the first failure without rolling
// back, so it belongs inside a unit of work.
bool Tdm::deleteVehicleOverviewDetails(int overview)
{
    for (const char *t : overviewTables) {
        if (!deleteTableItems(QLatin1String(t), QStringLiteral("VEHICLE_OVERVIEW_ID"), overview))
            return false;
    }
    return true;
}

// All or nothing, like deleteDriver(), but one level deeper: the detail tables refer to overviews,
// not to the vehicle.
bool Tdm::deleteVehicle(int id, const QString &registration, const QString &vin)
{
    if (!commitPending())
        return false;
    return unitOfWork([&] {
        // The ids are collected first and the query is gone at the end of the inner block, before
        // any row it read is deleted.
        std::vector<int> overviews;
        {
            auto q = creaQuery(QStringLiteral("SELECT VEHICLE_OVERVIEW_ID FROM VEHICLE_OVERVIEW WHERE VEHICLES_ID = :ID"));
            q->setInt(QStringLiteral("ID"), id);
            q->execute();
            while (q->next())
                overviews.push_back(q->asInt(0));
        }
        // The details must go before the overview rows, which are the only link from the vehicle
        // to them.
        for (int o : overviews) {
            if (!deleteVehicleOverviewDetails(o))
                return false;
        }
        return deleteTableItems(QStringLiteral("VEHICLE_OVERVIEW"), QStringLiteral("VEHICLES_ID"), id) &&
               deleteVehicleDownloadInfo(id, registration, vin) &&
               deleteTableItems(QStringLiteral("VEHICLES"), QStringLiteral("VEHICLES_ID"), id);
    });
}

// Updates the notes of an existing driver; id and identification must both match, so a stale id
// cannot put a note on somebody else. With no match nothing changes and the result is still true.
// The commit is the caller's.
bool Tdm::insertDriverOsservazioni(int id, const QString &identification, const QString &text)
{
    return run(QStringLiteral("UPDATE DRIVERS SET OSSERVAZIONI = :TEXT WHERE DRIVERS_ID = :ID "
                              "AND DRIVER_IDENTIFICATION = CAST(:IDENT AS VARCHAR(20))"),
               [&](Statement &q) {
                   q.setText(QStringLiteral("TEXT"), text);
                   q.setInt(QStringLiteral("ID"), id);
                   q.setText(QStringLiteral("IDENT"), identification);
               });
}

bool Tdm::insertVehicleOsservazioni(int id, const QString &registration, const QString &text)
{
    return run(QStringLiteral("UPDATE VEHICLES SET OSSERVAZIONI = :TEXT WHERE VEHICLES_ID = :ID "
                              "AND VEHICLE_REGISTRATION_NUMBER = CAST(:VRN AS VARCHAR(20))"),
               [&](Statement &q) {
                   q.setText(QStringLiteral("TEXT"), text);
                   q.setInt(QStringLiteral("ID"), id);
                   q.setText(QStringLiteral("VRN"), registration);
               });
}

bool Tdm::updateNuovaGiornata(int testActId)
{
    return run(QStringLiteral("UPDATE TEST_ACT SET NUOVO_GIORNO = 1 WHERE TEST_ACT_ID = :ID"),
               [&](Statement &q) { q.setInt(QStringLiteral("ID"), testActId); });
}

// An unknown id and a failed query both give an empty text.
QString Tdm::getDriverName(int id)
{
    try {
        auto q = creaQuery(QStringLiteral("SELECT FIRST_NAME, SURNAME FROM DRIVERS WHERE DRIVERS_ID = :ID"));
        q->setInt(QStringLiteral("ID"), id);
        q->execute();
        if (!q->next())
            return QString();
        return q->asText(0) + u' ' + q->asText(1);
    } catch (const DbError &) {
        return QString();
    }
}

// Finds the card that was in the vehicle for the whole of [start, end]. Returns the row's id, or 0
// with the three texts empty when there is none or the query fails.
int Tdm::getHolderCardVehicle(int, const QString &registration, TDateTime start, TDateTime end, QString &cardNumber,
                              QString &firstName, QString &surname)
{
    cardNumber.clear();
    firstName.clear();
    surname.clear();
    try {
        // Inserted no later than the start and withdrawn no earlier than the end. If several rows
        // qualify, the earliest insertion wins and the id settles ties, so the answer is
        // repeatable.
        auto q = creaQuery(QStringLiteral(
            "SELECT FIRST 1 VEHICLE_CARD_IW_DATA_ID, FULL_CARD_NUMBER, HOLDER_FIRST_NAME, HOLDER_SURNAME "
            "FROM VEHICLE_CARD_IW_DATA WHERE VRN = CAST(:VRN AS VARCHAR(20)) AND CARD_INSERTION_TIME <= :S "
            "AND CARD_WITHDRAWAL_TIME >= :E ORDER BY CARD_INSERTION_TIME, VEHICLE_CARD_IW_DATA_ID"));
        q->setText(QStringLiteral("VRN"), registration);
        q->setTimestamp(QStringLiteral("S"), start);
        q->setTimestamp(QStringLiteral("E"), end);
        q->execute();
        if (!q->next())
            return 0;
        cardNumber = q->asText(1);
        firstName = q->asText(2);
        surname = q->asText(3);
        return q->asInt(0);
    } catch (const DbError &) {
        return 0;
    }
}

// Replaces the list QDriverOutOfScope. Each filter is optional: an id of 0 or less and a zero date
// leave their condition out, so with none of them every row is read.
void Tdm::SelectDriverOutOfScope(int id, TDateTime start, TDateTime end)
{
    QDriverOutOfScope.clear();
    QStringList where;
    if (id > 0)
        where << QStringLiteral("DRIVERS_ID = :ID");
    if (start.seconds() > 0)
        where << QStringLiteral("ENTRY_TIME >= :S");
    if (end.seconds() > 0)
        where << QStringLiteral("ENTRY_TIME <= :E");
    QString sql = QStringLiteral("SELECT * FROM DRIVER_SPCOND");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ENTRY_TIME");
    try {
        auto q = creaQuery(sql);
        // These tests must stay the same as those that built the WHERE clause, since a parameter
        // exists only when its condition was added.
        if (id > 0)
            q->setInt(QStringLiteral("ID"), id);
        if (start.seconds() > 0)
            q->setTimestamp(QStringLiteral("S"), start);
        if (end.seconds() > 0)
            q->setTimestamp(QStringLiteral("E"), end);
        q->execute();
        while (q->next()) {
            DriverOutOfScopeRow r;
            r.DRIVER_SPCOND_ID = q->asInt(QStringLiteral("DRIVER_SPCOND_ID"));
            r.CARD_NUMBER = q->asText(QStringLiteral("CARD_NUMBER"));
            r.DRIVERS_ID = q->asInt(QStringLiteral("DRIVERS_ID"));
            r.ENTRY_TIME = q->asDateTime(QStringLiteral("ENTRY_TIME"));
            r.SPECIFIC_CONDITION_TYPE = q->asInt(QStringLiteral("SPECIFIC_CONDITION_TYPE"));
            r.DRIVERS_CARD_ID = q->asInt(QStringLiteral("DRIVERS_CARD_ID"));
            QDriverOutOfScopeCalcFields(r);
            QDriverOutOfScope.push_back(std::move(r));
        }
    } catch (const DbError &) {
        // An error halfway leaves an empty list rather than part of one.
        QDriverOutOfScope.clear();
    }
}

// The local time follows the zone and summer time settings in force now; rows already in the list
// do not change when those settings do.
void Tdm::QDriverOutOfScopeCalcFields(DriverOutOfScopeRow &row) const
{
    row.SPECIFIC_CONDITION_DESCR = conditionText(row.SPECIFIC_CONDITION_TYPE);
    row.ENTRY_TIME_LOCALE = LocalDateTimeFromUTCDateTime(row.ENTRY_TIME);
}

// Does more than check: it posts the record's pending changes and reports whether that worked.
// With show unset a failure is silent.
bool Tdm::CheckUniqueIndex(DbRecord &dataset, bool show)
{
    // A record that is only being browsed has nothing to post.
    if (dataset.state() == DbRecord::State::Browse)
        return true;
    try {
        dataset.post();
        return true;
    } catch (const DbError &e) {
        if (show) {
            // The duplicate key gets a text the user can act on; other engine errors show their
            // codes, and an error without a code shows its message.
            if (e.isDuplicateKey()) {
                userInteraction().information(
                    QStringLiteral("Impossibile salvare le modifiche.\nCodice-Elemento già presente in archivio."),
                    QStringLiteral("Informazioni"));
            } else if (e.code() != 0) {
                // The Italian format groups digits with points, so a code 335544665 prints as
                // 335.544.665.
                const QLocale it(QLocale::Italian, QLocale::Italy);
                userInteraction().warning(QStringLiteral("EIBInterBaseError") + it.toString(qlonglong(e.code())) + u' ' +
                                          it.toString(e.sqlCode()));
            } else {
                userInteraction().warning(e.message());
            }
        }
        return false;
    }
}

// Tries to take the record for this seat. When it returns false the row is locked by the shared
// transaction until that is committed or rolled back.
bool Tdm::RecordLocked(DbRecord &dataset)
{
    const int64_t key = dataset.key();
    try {
        // Positions the record on its key again before the lock is tried.
        dataset.locate(key);
        // A locking read: with the no-wait transaction a row another transaction holds fails at once.
        auto q = creaQuery(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = :K WITH LOCK").arg(dataset.keyColumn(), dataset.table()));
        q->setInt64(QStringLiteral("K"), key);
        q->execute();
        // Firebird locks a row as it is fetched, so the fetch is needed although its value is not
        // used.
        q->next();
        return false;
    } catch (const DbError &) {
        // Every database error counts as "in use by another user": the edit is cancelled and the
        // user is told.
        dataset.cancel();
        userInteraction().warning(QStringLiteral("Il record selezionato è utilizzato da un altro utente!"));
        return true;
    }
}

QString convLatitude(double v) { return convCoordinate(v, -90000, 90001); }

QString convLongitude(double v) { return convCoordinate(v, -180000, 180001); }

// Surname and first name of the card holder for a stretch of driving, or an empty text when there
// is none, no archive is open or the query fails.
QString getDriverInfo(const QString &registration, TDateTime start, TDateTime end)
{
    if (!dm || !dm->isOpen())
        return QString();
    const QString fields = QStringLiteral("SELECT FIRST 1 HOLDER_SURNAME, HOLDER_FIRST_NAME FROM VEHICLE_CARD_IW_DATA "
                                          "WHERE VRN = CAST(:VRN AS VARCHAR(20)) AND ");
    const QString order = QStringLiteral(" ORDER BY CARD_INSERTION_TIME, VEHICLE_CARD_IW_DATA_ID");
    try {
        // Tried in order: first a card whose insertion or withdrawal coincides with the stretch,
        // then any card that was in the vehicle at its start. The looser condition is used only
        // when the exact one finds nothing.
        for (const QString &cond : {QStringLiteral("(CARD_INSERTION_TIME = :S OR CARD_WITHDRAWAL_TIME = :E)"),
                                     QStringLiteral("CARD_INSERTION_TIME <= :S AND CARD_WITHDRAWAL_TIME >= :S")}) {
            auto q = dm->creaQuery(fields + cond + order);
            q->setText(QStringLiteral("VRN"), registration);
            q->setTimestamp(QStringLiteral("S"), start);
            // Only the first condition contains :E.
            if (q->hasParameter(QStringLiteral("E")))
                q->setTimestamp(QStringLiteral("E"), end);
            q->execute();
            if (q->next())
                return q->asText(0).trimmed() + u' ' + q->asText(1).trimmed();
        }
    } catch (const DbError &) {
    }
    return QString();
}

// Only the anomaly's end decides: one that began before the period and ended inside it counts, one
// still running at the period's end does not. Both limits are included.
bool CheckIntervalloAnomalia(TDateTime, TDateTime anomalyEnd, TDateTime periodStart, TDateTime periodEnd)
{
    // A period end of at most day 1 is the zero date: an open period.
    return anomalyEnd >= periodStart && (periodEnd.seconds() <= TDateTime::SecsPerDay || anomalyEnd <= periodEnd);
}

// Both limits belong to the period, and an end of at most one day counts as no end, as in
// CheckIntervalloAnomalia().
bool IsInInterval(TDateTime instant, TDateTime periodStart, TDateTime periodEnd)
{
    return instant >= periodStart && (periodEnd.seconds() <= TDateTime::SecsPerDay || instant <= periodEnd);
}

// An empty path is ignored silently, while a path whose file is gone gets a message.
void selectFileInExplorer(const QString &path)
{
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path))
        desktopService().showInFileManager(path);
    else
        userInteraction().information(QStringLiteral("Il file potrebbe essere stato rimosso."));
}
