#include "cli/Cli.h"
#include "cli/CliArchive.h"

#include "archive/Tdm.h"
#include "core/Interrupt.h"

// cronarca settings [KEY[=VALUE]]...: prints every setting, or the ones named, as KEY=VALUE;
// KEY=VALUE changes a setting. Values are checked first: one refused value changes nothing.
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
    for (const auto &[key, value] : changes) {
        const QString why = Tdm::setSettingText(key, value);
        if (!why.isEmpty()) {
            ActiveUser = before;
            printLine(c.err, QStringLiteral("cronarca settings: %1; nothing was changed").arg(why));
            archive.closeWithoutSaving();
            return ExitFailed;
        }
    }
    if (interruptRequested()) {
        ActiveUser = before;
        archive.closeWithoutSaving();
        return stoppedBySignal(c, "settings", QStringLiteral("nothing was changed"));
    }
    if (!changes.isEmpty() && !archive.data().SaveSettings()) {
        printLine(c.err, QStringLiteral("cronarca settings: the settings could not be written"));
        archive.closeWithoutSaving();
        return ExitFailed;
    }
    c.answered = !changes.isEmpty(); // the change is stored: a signal now cannot take it back
    for (const QString &key : keys.isEmpty() ? Tdm::settingKeys() : keys)
        printLine(c.out, key + u'=' + Tdm::settingText(key).value_or(QString()));
    archive.closeWithoutSaving();
    return ExitOk;
}
