#include "cli/Cli.h"
#include "cli/CliArchive.h"

#include "archive/Tdm.h"
#include "core/FileAccess.h"
#include "core/Interrupt.h"

// cronarca settings [KEY[=VALUE]]...: prints every setting, or the ones named, as KEY=VALUE;
// KEY=VALUE changes a setting. Values are checked first: one refused value changes nothing.
// A value stored by an older version with a control character in it is printed escaped, so
// that every setting stays one line.
int cmdSettings(CliContext &c)
{
    QStringList keys;
    QList<QPair<QString, QString>> changes;
    for (const QString &a : c.args) {
        const qsizetype eq = a.indexOf(u'=');
        const QString key = (eq < 0 ? a : a.left(eq)).trimmed().toUpper();
        if (!Tdm::settingKeys().contains(key)) {
            printLine(c.err, QStringLiteral("cronarca settings: unknown setting %1 (known: %2)")
                                 .arg(key, Tdm::settingKeys().join(QStringLiteral(", "))));
            return ExitUsage;
        }
        keys << key;
        if (eq >= 0)
            changes.append({key, a.mid(eq + 1)});
    }
    CliArchive archive(c);
    if (!archive.ok())
        return ExitFailed;
    const TUser before = ActiveUser;
    QStringList changed;
    for (const auto &[key, value] : changes) {
        const QString why = Tdm::setSettingText(key, value);
        if (!why.isEmpty()) {
            ActiveUser = before;
            printLine(c.err, QStringLiteral("cronarca settings: %1; nessuna impostazione modificata").arg(why));
            archive.closeWithoutSaving();
            return ExitFailed;
        }
        changed << key;
    }
    if (interruptRequested()) {
        ActiveUser = before;
        archive.closeWithoutSaving();
        return stoppedBySignal(c, "settings", QStringLiteral("nessuna impostazione modificata"));
    }
    // Only the keys given are written: every other setting stays as the archive holds it, also
    // when another seat changes it at this moment.
    if (!changed.isEmpty() && !archive.data().SaveSettings(changed)) {
        ActiveUser = before;
        printLine(c.err, QStringLiteral("cronarca settings: impossibile salvare le impostazioni nell'archivio"));
        archive.closeWithoutSaving();
        return ExitFailed;
    }
    c.answered = !changed.isEmpty(); // the change is stored: a signal now cannot take it back
    for (const QString &key : keys.isEmpty() ? Tdm::settingKeys() : keys)
        printLine(c.out, key + u'=' + printableLine(Tdm::settingText(key).value_or(QString())));
    archive.closeWithoutSaving();
    return ExitOk;
}
