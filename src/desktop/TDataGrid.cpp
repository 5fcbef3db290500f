/*
 * Shows a GridModel as a table whose header holds the titles, the sort markers and a row of filter
 * fields. Typing in a filter or clicking a title leads to TDataGrid::rebuild, which copies the
 * filter texts into the model, has it read its rows again and looks for the former current row by
 * its key. The header gets its titles, bands, markers and filters from the model through
 * headerData roles, and after a model reset syncFilters brings the fields in line with it.
 * m_lastRow holds the row last told, so that moving to another cell of the same row is not
 * announced again.
 */
#include "desktop/TDataGrid.h"

#include "core/Interaction.h"
#include "reports/ReportOutputs.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {
constexpr int FilterRowHeight = 24;
constexpr int MaxFilterChars = 50;
constexpr int KeptRowSearch = 10000;
// The sort marker: a light badge with a turquoise arrow (and the place in the order), readable
// on the dark titles of the program's style and on light ones alike.
constexpr int MarkerHeight = 14, ArrowWidth = 12, NumberWidth = 9;
const QColor MarkerFill(0xe9, 0xf6, 0xf5), MarkerInk(0x12, 0x6b, 0x67);

// One column with a band is enough to give the whole header two title levels.
bool hasBands(const QAbstractItemModel *m)
{
    if (!m)
        return false;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (!m->headerData(c, Qt::Horizontal, GridModel::BandRole).toString().isEmpty())
            return true;
    }
    return false;
}
// Cells that show a picture alone (a flag) have it in their middle, as a check box would be.
class TGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariant picture = index.data(Qt::DecorationRole);
        // The drawing below is for a QImage without text; every other cell goes to the base class.
        if (picture.typeId() != QMetaType::QImage || !index.data(Qt::DisplayRole).toString().isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The style draws the item without its picture, so the background and selection still
        // appear and the picture is not painted a second time at its usual place.
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        opt.icon = QIcon();
        const QWidget *w = opt.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        const QImage image = picture.value<QImage>();
        // The image's size is divided by its pixel ratio: 32 pixels at ratio 2 take up 16 in the
        // cell.
        const QRect target = QStyle::alignedRect(opt.direction, Qt::AlignCenter, image.size() / image.devicePixelRatio(), opt.rect);
        painter->drawImage(target, image);
    }
};
} // namespace

void popupOn(QAbstractItemView *view, QMenu *menu)
{
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the context of the connection, which therefore ends when the menu is deleted. An
    // item view reports the point in coordinates of its viewport, hence the mapping from there.
    QObject::connect(view, &QWidget::customContextMenuRequested, menu,
                     [view, menu](const QPoint &p) { menu->popup(view->viewport()->mapToGlobal(p)); });
}

TGridHeader::TGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Each key typed starts this single-shot timer again, so filterApplied comes once,
    // TypingPauseMs after the last key, and the list is not read for every letter.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(TypingPauseMs);
    connect(m_typing, &QTimer::timeout, this, &TGridHeader::filterApplied);
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    // The filter fields are child widgets of the viewport and no part of the sections, so they
    // must be moved along whenever a section changes its width or place.
    connect(this, &QHeaderView::sectionResized, this, [this] { placeEditors(); });
    connect(this, &QHeaderView::sectionMoved, this, [this] { placeEditors(); });
}

void TGridHeader::setModel(QAbstractItemModel *model)
{
    QHeaderView::setModel(model);
    rebuildEditors();
}

int TGridHeader::titleHeight() const
{
    // With a font 16 pixels high one level is 22 and two levels are 44; sizeHint adds 24 for the
    // filter row, 68 in all.
    const int line = fontMetrics().height() + 6;
    return hasBands(model()) ? 2 * line : line;
}

QSize TGridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(titleHeight() + FilterRowHeight);
    return s;
}

// Null for a column out of range and for one without a filter, so callers must test the result.
QLineEdit *TGridHeader::filterEdit(int column) const
{
    return column >= 0 && column < int(m_edits.size()) ? m_edits[size_t(column)] : nullptr;
}

// Makes one entry for each model column, null where the column has no filter, so that a column
// number indexes m_edits directly.
void TGridHeader::rebuildEditors()
{
    for (QLineEdit *e : m_edits)
        delete e;
    m_edits.clear();
    if (!model())
        return;
    for (int c = 0; c < model()->columnCount(); ++c) {
        QLineEdit *edit = nullptr;
        if (model()->headerData(c, Qt::Horizontal, GridModel::FilterableRole).toBool()) {
            edit = new QLineEdit(viewport());
            edit->setObjectName(QStringLiteral("filter%1").arg(c));
            edit->setMaxLength(MaxFilterChars);
            edit->setFrame(false);
            edit->setPlaceholderText(QStringLiteral("filtro"));
            // textEdited reports the user's typing and not setText, so syncFilters can fill the
            // fields without starting the timer.
            connect(edit, &QLineEdit::textEdited, m_typing, qOverload<>(&QTimer::start));
            connect(edit, &QLineEdit::returnPressed, this, &TGridHeader::applyFilter);
            // This signal also comes when the focus leaves the field. The comparison with the
            // model's text avoids reading the list again when nothing is left to apply, for
            // instance after the timer has already done it.
            connect(edit, &QLineEdit::editingFinished, this, [this, edit, c] {
                if (edit->text() != model()->headerData(c, Qt::Horizontal, GridModel::FilterTextRole).toString())
                    applyFilter();
            });
            edit->show();
        }
        m_edits.push_back(edit);
    }
    syncFilters();
    placeEditors();
}

void TGridHeader::applyFilter()
{
    // A pending pause would otherwise apply the same text a second time.
    m_typing->stop();
    emit filterApplied();
}

void TGridHeader::syncFilters()
{
    for (int c = 0; c < int(m_edits.size()); ++c) {
        QLineEdit *e = m_edits[size_t(c)];
        const QString text = model()->headerData(c, Qt::Horizontal, GridModel::FilterTextRole).toString();
        // Only a cell whose text differs is set: the one being typed in keeps its cursor.
        if (e && e->text() != text)
            e->setText(text);
    }
}

// The count decides whether the markers carry a number: a single sorted column has no place in an
// order to show.
int TGridHeader::sortedColumns() const
{
    int n = 0;
    for (int c = 0; model() && c < model()->columnCount(); ++c)
        n += model()->headerData(c, Qt::Horizontal, GridModel::SortRole).toInt() != int(GridModel::Sort::None);
    return n;
}

// With titles 44 high, a title under a band starts at 22 and is 22 high, while a title without a
// band takes the full 44.
QRect TGridHeader::titleRectOf(const QRect &section, int logicalIndex) const
{
    const int titles = titleHeight();
    const bool band = !model()->headerData(logicalIndex, Qt::Horizontal, GridModel::BandRole).toString().isEmpty();
    return band ? QRect(section.left(), section.top() + titles / 2, section.width(), titles - titles / 2)
                : QRect(section.left(), section.top(), section.width(), titles);
}

void TGridHeader::fitSortedTitles()
{
    // A marked title keeps its whole text beside the marker: its column widens when needed.
    const int markerWidth = ArrowWidth + (sortedColumns() > 1 ? NumberWidth : 0);
    for (int c = 0; c < count(); ++c) {
        if (model()->headerData(c, Qt::Horizontal, GridModel::SortRole).toInt() == int(GridModel::Sort::None))
            continue;
        const QString title = model()->headerData(c, Qt::Horizontal, GridModel::TitleRole).toString();
        // A title 60 wide with two columns sorted needs 60 + 12 + 9 + 18 = 99. The section is
        // widened and never narrowed here, so a greater width set by the user stays.
        const int needed = fontMetrics().horizontalAdvance(title) + markerWidth + 18;
        if (sectionSize(c) < needed)
            resizeSection(c, needed);
    }
}

// An unsorted column gives an empty rectangle, which paintSection takes as the sign to use the
// full width for the title. The rectangle counts from the top of the header, and paintSection
// shifts it to the section's own top.
QRect TGridHeader::sortMarkerRect(int logicalIndex) const
{
    if (!model() || logicalIndex < 0 || logicalIndex >= count() ||
        model()->headerData(logicalIndex, Qt::Horizontal, GridModel::SortRole).toInt() == int(GridModel::Sort::None))
        return QRect();
    const QRect section(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height());
    const QRect title = titleRectOf(section, logicalIndex);
    const int w = ArrowWidth + (sortedColumns() > 1 ? NumberWidth : 0);
    return QRect(title.right() - w - 2, title.center().y() - MarkerHeight / 2 + 1, w, MarkerHeight);
}

void TGridHeader::placeEditors()
{
    const int top = titleHeight();
    for (int c = 0; c < int(m_edits.size()); ++c) {
        QLineEdit *e = m_edits[size_t(c)];
        if (!e)
            continue;
        // Hiding a section does not hide its field, which would stay visible over the neighbouring
        // cells.
        if (isSectionHidden(c)) {
            e->hide();
            continue;
        }
        // One pixel is left free on each side so that the frame drawn by paintSection stays
        // visible around the field.
        e->setGeometry(sectionViewportPosition(c) + 1, top + 1, sectionSize(c) - 2, FilterRowHeight - 2);
        e->show();
    }
}

void TGridHeader::updateGeometries()
{
    QHeaderView::updateGeometries();
    placeEditors();
}

bool TGridHeader::viewportEvent(QEvent *e)
{
    // The titles scroll with the grid; the filter cells follow them.
    const bool r = QHeaderView::viewportEvent(e);
    if (e->type() == QEvent::Paint || e->type() == QEvent::Resize)
        placeEditors();
    return r;
}

// Draws a section from the top down: its part of the band, the title, the sort marker and the
// frame of the filter cell. The outer save and restore hand the painter back as it came, since
// pen, brush, font and clip are changed on the way.
void TGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!model())
        return;
    painter->save();
    const int titles = titleHeight();
    const QString band = model()->headerData(logicalIndex, Qt::Horizontal, GridModel::BandRole).toString();
    const QString title = model()->headerData(logicalIndex, Qt::Horizontal, GridModel::TitleRole).toString();
    const auto sort = GridModel::Sort(model()->headerData(logicalIndex, Qt::Horizontal, GridModel::SortRole).toInt());
    const int sortPos = model()->headerData(logicalIndex, Qt::Horizontal, GridModel::SortPositionRole).toInt();

    // labelRight: where the label ends (the sort marker after it). wrapped: the text is laid
    // out on as many lines as the cell's width asks (a title without a band, over both levels).
    auto drawCell = [&](const QRect &r, const QString &text, int labelRight, bool wrapped = false) {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = r;
        opt.section = logicalIndex;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::Middle;
        // The style puts back the clip it found as a region: an empty one when there was none,
        // which would hide everything drawn after it (the wrapped title, the sort marker).
        painter->save();
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        painter->restore();
        const QRect label(r.left(), r.top(), labelRight - r.left(), r.height());
        if (wrapped) {
            painter->setPen(palette().color(QPalette::ButtonText));
            painter->drawText(label.adjusted(3, 1, -3, -1), Qt::AlignCenter | Qt::TextWordWrap, text);
            return;
        }
        // The background above filled the whole cell; the label gets the narrower rectangle, so
        // its text is centred beside the marker and not under it.
        opt.rect = label;
        opt.text = text;
        painter->save();
        style()->drawControl(QStyle::CE_HeaderLabel, &opt, painter, this);
        painter->restore();
    };

    const QRect titleRect = titleRectOf(rect, logicalIndex);
    const bool twoLevels = hasBands(model());
    if (!band.isEmpty()) {
        // The band spans its neighbours with the same band: each draws its own part of it.
        int first = logicalIndex, last = logicalIndex;
        while (first > 0 && model()->headerData(first - 1, Qt::Horizontal, GridModel::BandRole).toString() == band)
            --first;
        while (last + 1 < count() && model()->headerData(last + 1, Qt::Horizontal, GridModel::BandRole).toString() == band)
            ++last;
        // Its text stays in the part of the band on screen.
        const int left = std::max(0, sectionViewportPosition(first));
        const int right = std::min(viewport()->width(), sectionViewportPosition(last) + sectionSize(last));
        // A band from -30 to 200 in a viewport 150 wide gives 0 to 150. The neighbours reach the
        // same rectangle, so their parts join into one centred text.
        const QRect bandRect(left, rect.top(), right - left, titles / 2);
        // Without the clip each section would draw the whole band over its neighbours.
        painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), titles / 2));
        drawCell(bandRect, band, bandRect.right() + 1);
        painter->setClipping(false);
    }
    const QRect marker = sortMarkerRect(logicalIndex).translated(0, rect.top());
    // right() is the last pixel inside a QRect, so the end of the label is one further. Wrapping
    // is for a title without a band in a two-level header, which has the height for a second line.
    drawCell(titleRect, title, marker.isEmpty() ? titleRect.right() + 1 : marker.left() - 1, band.isEmpty() && twoLevels);

    if (sort != GridModel::Sort::None) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(MarkerInk, 1));
        painter->setBrush(MarkerFill);
        // The inset of half a pixel puts the one-pixel outline on pixel centres, which keeps it
        // sharp with antialiasing.
        painter->drawRoundedRect(QRectF(marker).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        const QPointF c(marker.left() + ArrowWidth / 2.0, marker.center().y() + 0.5);
        const double h = 3.5;
        QPolygonF tri;
        // y grows downwards, so a tip at c.y() - h makes the arrow point up.
        if (sort == GridModel::Sort::Up)
            tri << QPointF(c.x() - h, c.y() + h - 1) << QPointF(c.x() + h, c.y() + h - 1) << QPointF(c.x(), c.y() - h);
        else
            tri << QPointF(c.x() - h, c.y() - h + 1) << QPointF(c.x() + h, c.y() - h + 1) << QPointF(c.x(), c.y() + h);
        painter->setPen(Qt::NoPen);
        painter->setBrush(MarkerInk);
        painter->drawPolygon(tri);
        if (sortedColumns() > 1 && sortPos > 0) {
            QFont f = font();
            f.setBold(true);
            f.setPixelSize(MarkerHeight - 4);
            painter->setFont(f);
            painter->setPen(MarkerInk);
            painter->drawText(QRect(marker.left() + ArrowWidth - 2, marker.top(), NumberWidth, marker.height()),
                              Qt::AlignCenter, QString::number(sortPos));
        }
    }

    // The filter row: the cell of a column without a filter is left plain.
    const QRect filterRect(rect.left(), rect.top() + titles, rect.width(), rect.height() - titles);
    painter->setPen(QApplication::palette().color(QPalette::Mid));
    painter->setBrush(model()->headerData(logicalIndex, Qt::Horizontal, GridModel::FilterableRole).toBool()
                          ? QApplication::palette().color(QPalette::Base)
                          : QApplication::palette().color(QPalette::Window));
    painter->drawRect(filterRect.adjusted(0, 0, -1, -1));
    painter->restore();
}

TDataGrid::TDataGrid(GridModel *model, QWidget *parent) : QTableView(parent), m_model(model)
{
    m_header = new TGridHeader(this);
    // The header replaces the default one before the model is set, so that the widths and
    // connections below apply to it.
    setHorizontalHeader(m_header);
    setModel(model);
    m_header->setModel(model); // editors for the model's columns
    setItemDelegate(new TGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumWidth(14);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setStretchLastSection(true);
    // A column whose width role is 0 or missing keeps the header's default width.
    for (int c = 0; c < model->columnCount(); ++c) {
        const int w = model->headerData(c, Qt::Horizontal, GridModel::WidthRole).toInt();
        if (w > 0)
            m_header->resizeSection(c, w);
    }
    // Comes after the loop, so the column of check boxes gets 24 pixels whatever width the model
    // gave it.
    if (model->isCheckable())
        m_header->resizeSection(0, 24);

    // A plain click starts a new order with this column; with Ctrl held the column joins the order
    // already there.
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int c) {
        toggleSort(c, QApplication::keyboardModifiers() & Qt::ControlModifier);
    });
    connect(m_header, &TGridHeader::filterApplied, this, [this] { rebuild(); });
    // setModel creates the selection model, so this connection has to come after it; another
    // setModel on the grid would leave the connection on the old one.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &cur) {
        const int row = cur.isValid() ? cur.row() : -1;
        if (row != m_lastRow) {
            m_lastRow = row;
            emit currentRowChanged(row);
        }
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // After a reset the same row number can be another record. -2 is neither a row nor the -1
        // for no row, so the next current row is announced even when its number has not changed.
        m_lastRow = -2;
        m_header->syncFilters();
    });
}

void TDataGrid::toggleSort(int column, bool add)
{
    const GridColumn *c = m_model->gridColumn(column);
    // A column without a GridColumn, or with the sort key "-", ignores the click.
    if (!c || c->sortKey == u"-")
        return;
    // The marker must be read before the others are cleared, or a second click would find None and
    // give Up again. Clicks on one column go Up, Down, Up; none of them leads back to None.
    const GridModel::Sort now = m_model->sortMarker(column);
    const GridModel::Sort next = now == GridModel::Sort::Up ? GridModel::Sort::Down : GridModel::Sort::Up;
    if (!add)
        m_model->clearSortMarkers();
    m_model->setSortMarker(column, next);
    // Comes after the markers are set, because the width needed depends on how many columns are
    // sorted.
    m_header->fitSortedTitles();
    rebuild();
}

bool TDataGrid::rebuild()
{
    // The texts go to the model before it reads, so a rebuild started by a sort also applies a
    // filter still waiting for its typing pause.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (QLineEdit *e = filterEdit(c))
            m_model->setFilterText(c, e->text());
    }
    // The current row is looked for among the first rows only: finding it further down would
    // read a long list whole (a log of 100,000 downloads sorted again), a wait the user sees;
    // beyond them the list starts at its first row.
    const int64_t key = currentKey();
    // The key was taken before this call because row numbers lose their meaning once the rows are
    // read again.
    const int row = m_model->refreshKeeping(key, KeptRowSearch);
    if (!m_model->isOpen()) {
        userInteraction().warning(QStringLiteral("Impossibile leggere l'elenco.\n%1").arg(m_model->lastError()));
        emit currentRowChanged(-1);
        return false;
    }
    // A negative row means the key was not found: the first row becomes current, or none in an
    // empty list.
    setCurrentDataRow(row >= 0 ? row : (m_model->rowCount() > 0 ? 0 : -1));
    emit rebuilt();
    return true;
}

int TDataGrid::currentDataRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

int64_t TDataGrid::currentKey() const { return m_model->keyOfRow(currentDataRow()); }

// Makes a row current and brings it into view; a row out of range clears the current one. Either
// way currentRowChanged is emitted if the row differs from the last one told.
void TDataGrid::setCurrentDataRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        setCurrentIndex(QModelIndex());
        if (m_lastRow != -1) {
            m_lastRow = -1;
            emit currentRowChanged(-1);
        }
        return;
    }
    // With a column of check boxes the current cell is placed in the column after it, if there is
    // one.
    const int col = m_model->isCheckable() && m_model->columnCount() > 1 ? 1 : 0;
    setCurrentIndex(m_model->index(row, col));
    scrollTo(m_model->index(row, col));
    // Setting the index usually reaches the connection made in the constructor, which has then
    // updated m_lastRow. This covers the case where the view reported no change, as when the row
    // was already current.
    if (m_lastRow != row) {
        m_lastRow = row;
        emit currentRowChanged(row);
    }
}

bool TDataGrid::exportToXls()
{
    // Rows not loaded so far are fetched first, so that the export holds the whole list and not
    // just the part scrolled through.
    m_model->fetchAll();
    return saveToXls(*m_model, m_model->dataColumns(), window()->windowTitle(), GridModel::ExportTitleRole);
}

void TDataGrid::setEmptyTexts(const QString &noRows, const QString &noMatch)
{
    m_noRows = noRows;
    m_noMatch = noMatch;
    viewport()->update();
}

// Tells a list without rows from one whose filters match nothing. A list that is not open gives no
// text, as rebuild has already warned about a failed read.
QString TDataGrid::emptyText() const
{
    if (!m_model->isOpen() || m_model->rowCount() > 0)
        return QString();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString f = m_model->filterText(c);
        const GridColumn *col = m_model->gridColumn(c);
        // A filter of blanks alone does not count, except in a column with blankMeansEmpty, where
        // even a single space is a filter.
        if (!f.trimmed().isEmpty() || (col && col->blankMeansEmpty && !f.isEmpty()))
            return m_noMatch;
    }
    return m_noRows;
}

void TDataGrid::paintEvent(QPaintEvent *e)
{
    QTableView::paintEvent(e);
    const QString text = emptyText();
    if (text.isEmpty())
        return;
    // Painted on the viewport after the base class, which would otherwise draw the empty table
    // over the text.
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::PlaceholderText));
    QFont f = font();
    f.setItalic(true);
    p.setFont(f);
    p.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

void TDataGrid::keyPressEvent(QKeyEvent *e)
{
    // Space checks the current row, as a click on its box.
    if (e->key() == Qt::Key_Space && m_model->isCheckable() && currentDataRow() >= 0) {
        const int r = currentDataRow();
        m_model->setChecked(r, !m_model->isChecked(r));
        // The key ends here and is not passed on to the table view; without a current row or check
        // boxes Space goes to the base class below.
        return;
    }
    QTableView::keyPressEvent(e);
}
