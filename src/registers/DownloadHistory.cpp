/*
 * Supplies what a GridModel needs to show the download log (query, columns, flag pictures, row
 * colour) and carries out the deletion of log rows. The grid's columns are translated one by one
 * from DownloadLog::columns(), while the state text is calculated for each row as it is read.
 * elimina() chooses between the one-row and the many-row path, and both end in eliminaRecord().
 * The state read from the list only allows an early refusal: the result of eliminaRecord() decides
 * what is reported. Row numbers hold only until rebuild() is called, so the rows are read before
 * that.
 */
#include "registers/DownloadHistory.h"

#include "core/AppPaths.h"
#include "core/FileAccess.h"
#include "core/Interaction.h"
#include "core/Progress.h"
#include "reports/WaitCursor.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>

namespace DownloadHistory {

namespace {
constexpr int PictureSize = 16;

const QString TitleOne = QStringLiteral("Elimina record");

// A plain stand-in for a missing picture: a green box with a tick, a grey one with a dash.
QImage drawnFlag(bool yes)
{
    QImage img(PictureSize, PictureSize, QImage::Format_ARGB32_Premultiplied);
    // The pixels of a new QImage are uninitialised; without this fill the corners outside the
    // rounded box would show garbage.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(yes ? QColor(40, 120, 40) : QColor(130, 130, 130));
    p.setBrush(yes ? QColor(70, 170, 70) : QColor(225, 225, 225));
    // The half-pixel offset centres the one-pixel outline on whole pixels: with a size of 16 the
    // box runs from 0.5 to 15.5 and the outline covers pixels 0 and 15 sharply.
    p.drawRoundedRect(QRectF(0.5, 0.5, PictureSize - 1, PictureSize - 1), 3, 3);
    p.setPen(QPen(yes ? Qt::white : QColor(110, 110, 110), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (yes) {
        QPainterPath tick;
        tick.moveTo(4, 8.5);
        tick.lineTo(7, 11.5);
        tick.lineTo(12, 4.5);
        // drawPath fills even an open path, as if its ends were joined, so the brush of the box
        // has to be taken off first.
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
    }
    return img;
}

QImage loadFlag(const QString &file, bool yes)
{
    // Read bounded: a FIFO or a device in the picture's place must not stop the program.
    QByteArray bytes;
    QString why;
    // The result is not tested here: bytes that do not decode as a picture, or no bytes at all,
    // give a null image below, and the drawn flag takes its place.
    readRegularFile(QDir(workdir() + QStringLiteral("immagini")).filePath(file), MaxPictureBytes, bytes, why);
    QImage img = QImage::fromData(bytes);
    if (img.isNull())
        return drawnFlag(yes);
    // The proportions are kept, so a picture that is not square ends up smaller on one side: 32 x
    // 16 becomes 16 x 8.
    if (img.size() != QSize(PictureSize, PictureSize))
        img = img.scaled(PictureSize, PictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return img;
}

// The codes are those GridModel replaces itself: "mm" is the month and "nn" the minutes. An empty
// result leaves the choice to the format GridModel derives from the type of the field.
QString formatOf(DownloadLog::Column::Kind k)
{
    using K = DownloadLog::Column::Kind;
    switch (k) {
    case K::OperationTime:
    case K::DownloadTime: return QStringLiteral("dd/mm/yyyy hh:nn");
    case K::Day: return QStringLiteral("dd/mm/yyyy");
    default: return QString();
    }
}

// Keeps "no state" apart from state 0: a null value, an unknown field and a row out of range all
// come back as nullopt.
std::optional<int> stateOf(const GridModel &list, int row)
{
    const FieldValue v = list.value(row, QStringLiteral("DOWNLOAD_STATE"));
    if (v.index() == 0)
        return std::nullopt;
    return int(fieldValueNumber(v));
}

// One row: refused when protected, deleted after asking.
int eliminaUno(const GridModel &list, int row, const std::function<void()> &rebuild)
{
    const QString protectedText = QStringLiteral("Il record selezionato non può essere eliminato direttamente.\nOperazione annullata");
    // Tested before the question, so that the user is not asked to confirm a deletion that would
    // then be refused.
    if (!DownloadLog::isRefusedState(stateOf(list, row))) {
        userInteraction().warning(protectedText, TitleOne);
        return 0;
    }
    if (!userInteraction().question(QStringLiteral("Sei sicuro di voler eliminare il record selezionato ?"), TitleOne))
        return 0;
    // The archive judges the row again, because its state may have changed since the list was
    // read; Protected is therefore possible even after the test above.
    switch (eliminaRecord(int(list.keyOfRow(row)))) {
    // The list is rebuilt only here. After a refusal or an error it stays as it is, with its ticks
    // and its rows.
    case DownloadLog::Deletion::Deleted: rebuild(); return 1;
    case DownloadLog::Deletion::Protected: userInteraction().warning(protectedText, TitleOne); return 0;
    case DownloadLog::Deletion::Failed: break;
    }
    userInteraction().warning(QStringLiteral("Errore durante l'operazione di eliminazione del record.\nOperazione annullata"),
                              TitleOne);
    return 0;
}

// The ticked rows: asked once, deleted one by one under the progress window.
int eliminaMolti(const GridModel &list, const QList<int> &rows, const std::function<void()> &rebuild)
{
    const int total = int(rows.size());
    if (!userInteraction().question(QStringLiteral("Sei sicuro di voler eliminare i %1 record selezionati ?").arg(total),
                                    QStringLiteral("Elimina elementi")))
        return 0;
    // What the rows are is read before the first deletion changes the list.
    struct Target {
        int id;
        QString file;
        bool refused;
    };
    std::vector<Target> targets;
    for (int r : rows)
        targets.push_back({int(list.keyOfRow(r)), list.text(r, QStringLiteral("FNAME_SRC")), DownloadLog::isRefusedState(stateOf(list, r))});
    // Each row handled adds to exactly one of the three counts. Rows left over after a stop are in
    // none, so the sum can be below total.
    int deleted = 0, kept = 0, failed = 0;
    {
        // The inner block ends the life of the guard before the list is rebuilt and the outcome is
        // shown.
        ProgressGuard progress(QStringLiteral("Eliminazione elementi"), QString(), QString());
        ProgressSetLimits(0, total);
        for (int i = 0; i < total; ++i) {
            ProgressUpdateFileName(QStringLiteral("%1 di %2").arg(i + 1).arg(total));
            ProgressUpdateInfo(targets[size_t(i)].file);
            if (!targets[size_t(i)].refused) {
                ++kept;
            } else {
                switch (eliminaRecord(targets[size_t(i)].id)) {
                case DownloadLog::Deletion::Deleted: ++deleted; break;
                case DownloadLog::Deletion::Protected: ++kept; break;
                case DownloadLog::Deletion::Failed: ++failed; break;
                }
            }
            ProgressStepBy(1);
            // Tested after the row is done, so at least one row is always handled. A stop during
            // the second of 5 rows, both deleted, reports "Eliminati 2 di 5".
            if (ProgressStoppedByUser())
                break;
        }
    }
    // Runs even when nothing was deleted. From here on the row numbers in rows no longer count;
    // the messages below use only the totals.
    rebuild();
    // One deletion is enough for the closing message: 3 deleted, 1 kept and 1 failed out of 5
    // gives "Eliminati 3 di 5". The warnings are for runs that deleted nothing, and a single
    // failure selects the error text over the protected one.
    if (deleted > 0)
        userInteraction().information(
            QStringLiteral("Procedura di eliminazione terminata.\nEliminati %1 di %2 elementi").arg(deleted).arg(total),
            QStringLiteral("Elimina"));
    else if (kept > 0 && failed == 0)
        // Every row handled was a stored file's (all of them, unless the user stopped first).
        userInteraction().warning(QStringLiteral("I record selezionati non possono essere eliminati direttamente.\nOperazione annullata"),
                                  QStringLiteral("Elimina"));
    else
        userInteraction().warning(QStringLiteral("Errore durante l'operazione di eliminazione elementi.\nOperazione annullata"),
                                  QStringLiteral("Elimina"));
    return deleted;
}
} // namespace

DownloadLog::Deletion eliminaRecord(int id)
{
    WaitCursor busy;
    return DownloadLog::deleteRecord(id);
}

// Both files are read once, here; picture() then hands out copies that share the same pixels, so
// painting cells does not touch the disk.
FlagPictures::FlagPictures() : m_yes(loadFlag(QStringLiteral("flag_si.png"), true)), m_no(loadFlag(QStringLiteral("flag_no.png"), false))
{
}

QStringList FlagPictures::fileNames() { return {QStringLiteral("flag_si.png"), QStringLiteral("flag_no.png")}; }

QImage FlagPictures::picture(const FieldValue &v) const
{
    // A null image makes GridModel::data return no decoration, which leaves the cell empty.
    if (v.index() == 0)
        return QImage();
    // "1" and any other value but "0" (a VU counts its transfers) show the first picture.
    return fieldValueNumber(v) == 0 ? m_no : m_yes;
}

GridQuery query()
{
    GridQuery q;
    q.select = DownloadLog::selectStatement();
    // The alias D has to be the one used in the select statement; columns() puts the same prefix
    // before the fields it filters and sorts by.
    q.where = QStringLiteral("(D.DOWNLOAD_INFO_ID > 0)");
    q.defaultOrder = DownloadLog::defaultOrder();
    q.keyField = QStringLiteral("DOWNLOAD_INFO_ID");
    q.calcFields.push_back({QStringLiteral("STATE_TEXT"), MemTable::Type::Text});
    // The lambda remembers the two field numbers after the first row instead of looking them up by
    // name for each one; -1 means not looked up yet. They stay right over later refreshes because
    // the select and the calculated fields do not change.
    q.calc = [state = -1, text = -1](MemTable &rows, int row) mutable {
        if (state < 0) {
            state = rows.fieldIndex(QStringLiteral("DOWNLOAD_STATE"));
            text = rows.fieldIndex(QStringLiteral("STATE_TEXT"));
        }
        // For a null state STATE_TEXT is not written at all.
        if (!rows.isNull(row, state))
            rows.setValue(row, text, DownloadLog::stateText(rows.asInt(row, state)));
    };
    return q;
}

std::vector<GridColumn> columns(const FlagPictures &pictures)
{
    using K = DownloadLog::Column::Kind;
    std::vector<GridColumn> out;
    for (const DownloadLog::Column &c : DownloadLog::columns()) {
        GridColumn g;
        // The state column shows the calculated text, but its sql below still names the stored
        // field: STATE_TEXT does not exist in the database, so filter and sort have to work on the
        // state itself.
        g.field = c.kind == K::State ? QStringLiteral("STATE_TEXT") : c.field;
        g.title = c.title;
        g.band = c.band;
        g.filter = c.filter ? GridColumn::Filter::Contains : GridColumn::Filter::None;
        g.sql = QStringLiteral("D.") + c.field;
        // "-" is the mark by which GridModel::setSortMarker refuses a column.
        if (!c.sorts)
            g.sortKey = QStringLiteral("-");
        g.format = formatOf(c.kind);
        // Only the download time is converted to local time; the operation time is shown as it is
        // stored.
        g.localTime = c.kind == K::DownloadTime;
        g.width = c.width;
        g.exportTitle = c.exportTitle;
        // With a picture set, GridModel shows no text in the cell and gives the value in the
        // tooltip instead.
        if (c.kind == K::Flag)
            g.picture = [&pictures](const FieldValue &v) { return pictures.picture(v); };
        out.push_back(std::move(g));
    }
    return out;
}

QColor rowColor(const MemTable &rows, int row)
{
    const int f = rows.fieldIndex(QStringLiteral("DOWNLOAD_STATE"));
    // An invalid colour means no background of its own. A missing field and a null state are
    // treated like state 0.
    if (f < 0 || rows.isNull(row, f))
        return {};
    return rows.asInt(row, f) > 0 ? Refused : QColor();
}

int elimina(const GridModel &list, int row, const std::function<void()> &rebuild)
{
    if (list.rowCount() == 0)
        return 0;
    // Ticks win over the row passed in: with two or more ticked that row is ignored, with exactly
    // one ticked it is replaced. Only without ticks does it count.
    const QList<int> ticked = list.checkedRows();
    if (ticked.size() > 1)
        return eliminaMolti(list, ticked, rebuild);
    if (ticked.size() == 1)
        row = ticked.front();
    // Catches the -1 of "no current row" as well as a row number beyond the end of the list.
    if (row < 0 || row >= list.rowCount())
        return 0;
    return eliminaUno(list, row, rebuild);
}

} // namespace DownloadHistory
