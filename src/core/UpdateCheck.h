#pragma once
// The online update check without its window: the program's version, the update descriptor
// (a small text file) and the comparison of versions.
//
// Descriptor, one setting a line ('#' or ';' start a comment, an [section] line is ignored):
//   VERSION=1.70
//   URL=https://example.org/download/
// Only VERSION is judged; URL is the page where the new version can be downloaded. Nothing
// is ever downloaded or run by the program itself.

#include "core/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace UpdateCheck {

// The version of this program.
QString programVersion();

// The installation setting that names the update server or the descriptor itself.
inline constexpr char AddressKey[] = "Aggiornamento/Indirizzo";
// Path of the descriptor on the update server.
inline constexpr char DescriptorPath[] = "/download/update.inf";
// A descriptor longer than this is no descriptor.
inline constexpr qint64 MaxDescriptorBytes = 64 * 1024;

struct Version {
    int major = 0;
    int minor = 0;
};

// "major.minor": digits, a point, digits; the minor number is read from at most the first five
// digits after the point. nullopt for anything else.
std::optional<Version> parseVersion(const QString &text);

// True only when server is a well-formed version above program's: a lower major number, or the
// same major and a lower minor number ("1.7" is minor 7, below "1.67"). A malformed version on
// either side means no update.
bool isNewer(const QString &server, const QString &program = programVersion());

struct Descriptor {
    QString version; // empty when the entry is missing
    QString url;     // as written; see downloadPage()
};
Descriptor parseDescriptor(const QByteArray &data);

// The descriptor's download page when it is an http or https address; empty otherwise (a
// descriptor must not make the program open a local file or another kind of address).
QUrl downloadPage(const Descriptor &d);

// The descriptor's address from the setting: a bare server address ("https://host" or
// "https://host/") gets DescriptorPath; an address with a path is taken as it is. Invalid
// when the setting is empty or not an http/https address.
QUrl descriptorUrl(const QString &setting);

// Whether the program offers an update check after the login: only with an update address
// configured; when 7 days or more have passed since the last check the server answered
// (lastCheck, zero for never); and not again on a day when a check already failed (lastFailed).
bool questionDue(TDateTime today, TDateTime lastCheck, TDateTime lastFailed, bool addressConfigured);

} // namespace UpdateCheck
