/*
 * Answers login attempts from the UTENTI table and supplies the user list, the form checks and the
 * password hashing around it. A login reads the rows, finds the typed name, checks the password
 * and then the enabled flag, and only then fills the shared ActiveUser. Queries go through dm, so
 * login and list test that it is open first. A DbError does not leave these functions: it becomes
 * Failed, an empty list or a rollback.
 */
#include "desktop/UserAccounts.h"

#include "archive/db/DbRecord.h"
#include "archive/PasswordHash.h"
#include "archive/Tdm.h"

namespace {
// Called from the catch block of storeHash. A second DbError is swallowed because it would
// otherwise reach the handler in login and turn an accepted login into Failed.
void rollback()
{
    try {
        dm->Transaction1().rollbackRetaining();
    } catch (const DbError &) {
    }
}

// A plain-text password of an older version becomes its hash after its first good use.
void storeHash(int64_t id, const QString &password)
{
    const QString hashed = PasswordHash::hash(password);
    // An empty result means hashing failed; writing it would overwrite the password that still
    // works.
    if (hashed.isEmpty())
        return;
    try {
        auto q = dm->creaQuery(QStringLiteral("UPDATE UTENTI SET PASSWD = :PASSWD WHERE UTENTI_ID = :ID"));
        q->setText(QStringLiteral("PASSWD"), hashed);
        q->setInt64(QStringLiteral("ID"), id);
        q->execute();
        dm->Transaction1().commitRetaining();
    } catch (const DbError &) {
        rollback(); // the login stands; the hash is stored at a later one
    }
}
} // namespace

namespace UserAccounts {

LoginResult login(const QString &username, const QString &password)
{
    if (username.isEmpty() || password.isEmpty())
        return LoginResult::MissingInput;
    if (!dm || !dm->isOpen())
        return LoginResult::Failed;
    try {
        // Compared here rather than by the engine, which ignores trailing blanks.
        auto q = dm->creaQuery(
            QStringLiteral("SELECT UTENTI_ID, USERNAME, COGNOME, NOME, PASSWD, ISADMIN, ABILITATO FROM UTENTI"));
        q->execute();
        // The first row whose name matches exactly decides the result; UnknownUser is reached only
        // when the loop runs out of rows.
        while (q->next()) {
            if (q->asText(QStringLiteral("USERNAME")) != username)
                continue;
            bool needsRehash = false;
            if (!PasswordHash::verify(password, q->asText(QStringLiteral("PASSWD")), &needsRehash))
                return LoginResult::WrongPassword;
            // Tested after the password, so Disabled is reported only to someone who typed the
            // right one.
            if (q->asText(QStringLiteral("ABILITATO")) != u"S")
                return LoginResult::Disabled;
            ActiveUser.uid = q->asInt(QStringLiteral("UTENTI_ID"));
            ActiveUser.username = q->asText(QStringLiteral("USERNAME"));
            ActiveUser.cognome = q->asText(QStringLiteral("COGNOME"));
            ActiveUser.nome = q->asText(QStringLiteral("NOME"));
            ActiveUser.isadmin = q->asText(QStringLiteral("ISADMIN")) == u"S";
            ActiveUser.abilitato = true;
            // The id is copied out first because the query is released before storeHash runs its
            // own update; the row can't be read after that.
            const int64_t id = q->asInt64(QStringLiteral("UTENTI_ID"));
            q.reset();
            if (needsRehash)
                storeHash(id, password);
            return LoginResult::Ok;
        }
        return LoginResult::UnknownUser;
    } catch (const DbError &) {
        return LoginResult::Failed;
    }
}

QString loginMessage(LoginResult r)
{
    switch (r) {
    case LoginResult::Ok:
        return QString();
    case LoginResult::MissingInput:
        return QStringLiteral("Inserire Nome Utente e Password");
    case LoginResult::UnknownUser:
        return QStringLiteral("Nome utente non presente in archivio");
    case LoginResult::WrongPassword:
        return QStringLiteral("La password inserita non è valida");
    case LoginResult::Disabled:
        return QStringLiteral("L'utente non è abilitato all'uso del programma.");
    case LoginResult::Failed:
        // Leaves the switch for the general text at the end, which a value outside the enum would
        // also get.
        break;
    }
    return QStringLiteral("Impossibile leggere gli utenti dall'archivio.");
}

std::vector<UserRow> list()
{
    std::vector<UserRow> rows;
    if (!dm || !dm->isOpen())
        return rows;
    try {
        auto q = dm->creaQuery(QStringLiteral(
            "SELECT UTENTI_ID, USERNAME, COGNOME, NOME, UFFICIO, ABILITATO FROM UTENTI ORDER BY USERNAME, UTENTI_ID"));
        q->execute();
        while (q->next()) {
            UserRow r;
            // The column numbers follow the order of the SELECT list, so a change there must be
            // repeated here.
            r.id = q->asInt64(0);
            r.username = q->asText(1);
            r.cognome = q->asText(2);
            r.nome = q->asText(3);
            r.ufficio = q->asText(4);
            r.abilitato = q->asText(5) == u"S";
            rows.push_back(std::move(r));
        }
    } catch (const DbError &) {
        // Drops the rows read before the error, so that a cut-off list is not taken for the whole
        // one.
        rows.clear();
    }
    return rows;
}

bool isAdminAccount(const QString &username) { return username.toUpper() == u"ADMIN"; }

QStringList formProblems(const QString &username, const QString &password, const QString &confirm,
                         const QString &ufficio, bool passwordRequired)
{
    QStringList problems;
    if (username.isEmpty())
        problems << QStringLiteral("UTENTE: campo obbligatorio;");
    // One message covers both cases. With passwordRequired false, two empty boxes pass, but "abc"
    // against an empty box is reported.
    if ((passwordRequired && password.isEmpty()) || password != confirm)
        problems << QStringLiteral("I campi password non corrispondono;");
    if (ufficio.trimmed().isEmpty())
        problems << QStringLiteral("Ufficio: campo obbligatorio;");
    return problems;
}

bool setPassword(DbRecord &row, const QString &password)
{
    const QString hashed = PasswordHash::hash(password);
    // Returning before setValue leaves the row's present PASSWD as it was.
    if (hashed.isEmpty())
        return false;
    row.setValue(QStringLiteral("PASSWD"), hashed);
    return true;
}

} // namespace UserAccounts
