#pragma once
// The database user name and password for an archive on a Firebird server. They come from a
// per-user settings file that only its owner can read, or from the user; never from the program.
//
// File format, one setting a line ('#' starts a comment):
//   user=NAME
//   password=SECRET

#include <QString>
#include <optional>

struct ServerLogin {
    QString user;
    QString password;
};

namespace ServerCredentials {
// QStandardPaths::AppConfigLocation + "/cronarca-server.conf"
QString configPath();
// Reads the file. nullopt when it is missing (error left empty), unreadable, incomplete or
// readable by other users (error says which).
std::optional<ServerLogin> readFile(const QString &path, QString *error);
// The file's values, else asks through userInteraction(). A file readable by others is refused
// with a message and nothing is asked.
std::optional<ServerLogin> obtain();
}
