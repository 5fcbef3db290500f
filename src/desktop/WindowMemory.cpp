/*
 * Saves and restores window layouts from an application-wide event filter. The first Show of a
 * window leads to restore, and each later Hide to save; keyOf decides for both whether a window
 * takes part and under which settings group. Both walk splitters and tables in the same way, so
 * names and numbering must stay alike on the two sides. m_restored holds the windows already
 * restored.
 */
#include "desktop/WindowMemory.h"

#include "core/UserSettings.h"

#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QMainWindow>
#include <QSettings>
#include <QSplitter>
#include <QTableView>

namespace {
// The lists of a window under stable names: their object names, else their place.
QList<std::pair<QString, QTableView *>> tablesOf(QWidget *window)
{
    QList<std::pair<QString, QTableView *>> out;
    // Counts named tables too: a named table followed by an unnamed one gives the latter
    // "tabella1". Adding or moving tables can therefore shift the kept names.
    int n = 0;
    for (QTableView *t : window->findChildren<QTableView *>()) {
        const QString name = t->objectName().isEmpty() ? QStringLiteral("tabella%1").arg(n) : t->objectName();
        out.append({name, t});
        ++n;
    }
    return out;
}

// Widths go by logical column, not by the order on screen; a hidden column yields 0, which restore
// skips.
QVariantList columnWidths(const QHeaderView *h)
{
    QVariantList widths;
    for (int c = 0; c < h->count(); ++c)
        widths << h->sectionSize(c);
    return widths;
}
} // namespace

QString WindowMemory::keyOf(const QWidget *window)
{
    if (!window || !window->isWindow() || window->property("rememberLayout") == QVariant(false))
        return QString();
    if (!qobject_cast<const QDialog *>(window) && !qobject_cast<const QMainWindow *>(window))
        return QString();
    // The class name is tested even when an object name is set, so a plain QDialog is never kept.
    const QString cls = QString::fromLatin1(window->metaObject()->className());
    // Qt's own dialogs size themselves.
    if (cls.startsWith(u'Q'))
        return QString();
    // Windows of one class without object names share a single entry, and the last one hidden
    // wins.
    return window->objectName().isEmpty() ? cls : window->objectName();
}

void WindowMemory::restore(QWidget *window)
{
    const QString key = keyOf(window);
    auto s = userSettings();
    if (key.isEmpty() || !s)
        return;
    s->beginGroup(key);
    if (qobject_cast<QMainWindow *>(window)) {
        window->restoreGeometry(s->value(QStringLiteral("geometria")).toByteArray());
    } else {
        // A dialog opens where the program places it, at the size last given to it.
        const QSize size = s->value(QStringLiteral("dimensione")).toSize();
        // Nothing stored gives an invalid size, and the dialog keeps its own.
        if (size.isValid()) {
            // Growing about the centre: a 400x300 dialog at (100, 100) has its centre at (299,
            // 249); at 600x400 it is moved to (0, 50).
            const QPoint centre = window->geometry().center();
            window->resize(size.expandedTo(window->minimumSizeHint()));
            window->move(centre - window->rect().center());
        }
    }
    const auto splitters = window->findChildren<QSplitter *>();
    for (int i = 0; i < splitters.size(); ++i)
        splitters[i]->restoreState(s->value(QStringLiteral("divisore%1").arg(i)).toByteArray());
    for (const auto &[name, table] : tablesOf(window)) {
        const QVariantList widths = s->value(QStringLiteral("colonne/") + name).toList();
        QHeaderView *h = table->horizontalHeader();
        // Kept widths count only for the same columns.
        if (widths.size() != h->count())
            continue;
        // Stretched, fixed or content-sized columns are left to their resize mode.
        for (int c = 0; c < h->count(); ++c)
            if (widths[c].toInt() > 0 && h->sectionResizeMode(c) == QHeaderView::Interactive)
                h->resizeSection(c, widths[c].toInt());
    }
}

void WindowMemory::save(const QWidget *window)
{
    const QString key = keyOf(window);
    auto s = userSettings();
    if (key.isEmpty() || !s)
        return;
    s->beginGroup(key);
    if (qobject_cast<const QMainWindow *>(window))
        s->setValue(QStringLiteral("geometria"), window->saveGeometry());
    else
        s->setValue(QStringLiteral("dimensione"), window->size());
    const auto splitters = window->findChildren<QSplitter *>();
    for (int i = 0; i < splitters.size(); ++i)
        s->setValue(QStringLiteral("divisore%1").arg(i), splitters[i]->saveState());
    for (const auto &[name, table] : tablesOf(const_cast<QWidget *>(window)))
        s->setValue(QStringLiteral("colonne/") + name, columnWidths(table->horizontalHeader()));
}

bool WindowMemory::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    if ((t == QEvent::Show || t == QEvent::Hide) && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->isWindow() && !keyOf(w).isEmpty()) {
            // Restoring once per window object keeps a reopened window as the user left it.
            if (t == QEvent::Show && !m_restored.contains(w)) {
                m_restored.insert(w);
                // A later window may get the same address; without this it would pass for one
                // already restored.
                connect(w, &QObject::destroyed, this, [this, w] { m_restored.remove(w); });
                restore(w);
            } else if (t == QEvent::Hide && m_restored.contains(w)) {
                save(w);
            }
        }
    }
    // The event is only observed and goes on to its window.
    return QObject::eventFilter(watched, event);
}
