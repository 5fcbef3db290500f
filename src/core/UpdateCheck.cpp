/*
 * Reads the text of an update descriptor, compares version numbers, and decides which addresses
 * may be used and when the question is due. The functions work only on their arguments and fetch
 * nothing themselves. Input that does not fit leads to an empty result or to false, so a bad
 * descriptor ends as "no update".
 */
#include "core/UpdateCheck.h"

#include <QRegularExpression>

namespace UpdateCheck {

QString programVersion() { return QStringLiteral("1.67"); }

std::optional<Version> parseVersion(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,6})\\.(\\d+)$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    Version v;
    v.major = m.captured(1).toInt();
    // At most five digits are converted, so the number fits an int: "1.1234567" gives minor 12345.
    v.minor = m.captured(2).left(5).toInt();
    return v;
}

bool isNewer(const QString &server, const QString &program)
{
    const auto s = parseVersion(server);
    const auto p = parseVersion(program);
    if (!s || !p)
        return false;
    return p->major < s->major || (p->major == s->major && p->minor < s->minor);
}

Descriptor parseDescriptor(const QByteArray &data)
{
    Descriptor d;
    // The empty descriptor returned here has an empty version, which isNewer refuses.
    if (data.size() > MaxDescriptorBytes)
        return d;
    const QString text = QString::fromUtf8(data);
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';') || line.startsWith(u'['))
            continue;
        // Only the first '=' splits the line, so an address may contain more of them. A line
        // without one, or with nothing before it, is skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed();
        // The first value that is not empty wins; later entries with the same key are ignored.
        if (key == u"VERSION" && d.version.isEmpty())
            d.version = value;
        else if (key == u"URL" && d.url.isEmpty())
            d.url = value;
    }
    return d;
}

namespace {
bool isWebAddress(const QUrl &u)
{
    return u.isValid() && !u.host().isEmpty() && (u.scheme() == u"http" || u.scheme() == u"https");
}
} // namespace

QUrl downloadPage(const Descriptor &d)
{
    const QUrl u(d.url, QUrl::StrictMode);
    return isWebAddress(u) ? u : QUrl();
}

QUrl descriptorUrl(const QString &setting)
{
    QUrl u(setting.trimmed(), QUrl::StrictMode);
    if (!isWebAddress(u))
        return QUrl();
    if (u.path().isEmpty() || u.path() == u"/")
        u.setPath(QLatin1String(DescriptorPath));
    return u;
}

bool questionDue(TDateTime today, TDateTime lastCheck, TDateTime lastFailed, bool addressConfigured)
{
    if (!addressConfigured)
        return false;
    const int64_t day = today.dayNumber();
    if (!lastFailed.isZero() && lastFailed.dayNumber() == day)
        return false;
    // Calendar days are compared, not spans of 168 hours. A lastCheck of zero has day number 0, so
    // the difference is today's own number, such as 42400 for 2016-01-31, and the question is due.
    return day - lastCheck.dayNumber() >= 7;
}

} // namespace UpdateCheck
