#pragma once
// The users of the archive (UTENTI) as the login and the user windows need them: the login
// check, the list, the rules of the user form. No widgets here; statements go through the
// data module (dm) and its one transaction.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class DbRecord;

struct UserRow {
    int64_t id = 0;
    QString username, cognome, nome, ufficio;
    bool abilitato = false;
};

namespace UserAccounts {

enum class LoginResult { Ok, MissingInput, UnknownUser, WrongPassword, Disabled, Failed };

// Checks the typed name (compared exactly, letter case and blanks included) and password. On
// Ok fills the user fields of ActiveUser and, when the stored password was still plain text,
// stores its hash instead.
LoginResult login(const QString &username, const QString &password);
// The message for a refused login (empty for Ok).
QString loginMessage(LoginResult r);

// All users ordered by name; empty when the archive cannot be read.
std::vector<UserRow> list();

// The "admin" account, in any letter case, cannot be deleted and keeps its name and rights.
bool isAdminAccount(const QString &username);

// The problems of a user form, one line each, in the order the form reports them. A password
// is required when the row has none yet; otherwise empty boxes keep the stored one.
QStringList formProblems(const QString &username, const QString &password, const QString &confirm,
                         const QString &ufficio, bool passwordRequired);

// Writes the password's hash into the row; false when hashing failed.
bool setPassword(DbRecord &row, const QString &password);

} // namespace UserAccounts
