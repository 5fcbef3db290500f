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

namespace {
constexpr int FilterRowHeight = 24;
constexpr int MaxFilterChars = 50;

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
} // namespace

void popupOn(QAbstractItemView *view, QMenu *menu)
{
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, menu,
                     [view, menu](const QPoint &p) { menu->popup(view->viewport()->mapToGlobal(p)); });
}

TGridHeader::TGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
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
    const int line = fontMetrics().height() + 6;
    return hasBands(model()) ? 2 * line : line;
}

QSize TGridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(titleHeight() + FilterRowHeight);
    return s;
}

QLineEdit *TGridHeader::filterEdit(int column) const
{
    return column >= 0 && column < int(m_edits.size()) ? m_edits[size_t(column)] : nullptr;
}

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
            connect(edit, &QLineEdit::returnPressed, this, &TGridHeader::filterApplied);
            connect(edit, &QLineEdit::editingFinished, this, [this, edit, c] {
                if (edit->text() != model()->headerData(c, Qt::Horizontal, GridModel::FilterTextRole).toString())
                    emit filterApplied();
            });
            edit->show();
        }
        m_edits.push_back(edit);
    }
    syncFilters();
    placeEditors();
}

void TGridHeader::syncFilters()
{
    for (int c = 0; c < int(m_edits.size()); ++c) {
        if (m_edits[size_t(c)])
            m_edits[size_t(c)]->setText(model()->headerData(c, Qt::Horizontal, GridModel::FilterTextRole).toString());
    }
}

void TGridHeader::placeEditors()
{
    const int top = titleHeight();
    for (int c = 0; c < int(m_edits.size()); ++c) {
        QLineEdit *e = m_edits[size_t(c)];
        if (!e)
            continue;
        if (isSectionHidden(c)) {
            e->hide();
            continue;
        }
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

    auto drawCell = [&](const QRect &r, const QString &text) {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = r;
        opt.section = logicalIndex;
        opt.text = text;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    };

    QRect titleRect(rect.left(), rect.top(), rect.width(), titles);
    if (!band.isEmpty()) {
        // The band spans its neighbours with the same band: each draws its own part of it.
        int first = logicalIndex, last = logicalIndex;
        while (first > 0 && model()->headerData(first - 1, Qt::Horizontal, GridModel::BandRole).toString() == band)
            --first;
        while (last + 1 < count() && model()->headerData(last + 1, Qt::Horizontal, GridModel::BandRole).toString() == band)
            ++last;
        const int left = sectionViewportPosition(first);
        const int right = sectionViewportPosition(last) + sectionSize(last);
        const QRect bandRect(left, rect.top(), right - left, titles / 2);
        painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), titles / 2));
        drawCell(bandRect, band);
        painter->setClipping(false);
        titleRect = QRect(rect.left(), rect.top() + titles / 2, rect.width(), titles - titles / 2);
    }
    drawCell(titleRect, title);

    if (sort != GridModel::Sort::None) {
        // A small triangle at the right of the title, with its place in the order.
        const int s = 7;
        const QPoint c(titleRect.right() - s - 2, titleRect.center().y());
        QPolygon tri;
        if (sort == GridModel::Sort::Up)
            tri << QPoint(c.x() - s / 2, c.y() + s / 2) << QPoint(c.x() + s / 2, c.y() + s / 2) << QPoint(c.x(), c.y() - s / 2);
        else
            tri << QPoint(c.x() - s / 2, c.y() - s / 2) << QPoint(c.x() + s / 2, c.y() - s / 2) << QPoint(c.x(), c.y() + s / 2);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::Text));
        painter->drawPolygon(tri);
        if (sortPos > 0) {
            QFont f = font();
            f.setPointSizeF(f.pointSizeF() * 0.75);
            painter->setFont(f);
            painter->setPen(palette().color(QPalette::Text));
            painter->drawText(QRect(c.x() - s - 10, titleRect.top(), 10, titleRect.height()), Qt::AlignVCenter | Qt::AlignRight,
                              QString::number(sortPos));
        }
    }

    // The filter row: the cell of a column without a filter is left plain.
    const QRect filterRect(rect.left(), rect.top() + titles, rect.width(), rect.height() - titles);
    painter->setPen(palette().color(QPalette::Mid));
    painter->setBrush(model()->headerData(logicalIndex, Qt::Horizontal, GridModel::FilterableRole).toBool()
                          ? palette().color(QPalette::Base)
                          : palette().color(QPalette::Window));
    painter->drawRect(filterRect.adjusted(0, 0, -1, -1));
    painter->restore();
}

TDataGrid::TDataGrid(GridModel *model, QWidget *parent) : QTableView(parent), m_model(model)
{
    m_header = new TGridHeader(this);
    setHorizontalHeader(m_header);
    setModel(model);
    m_header->setModel(model); // editors for the model's columns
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
    for (int c = 0; c < model->columnCount(); ++c) {
        const int w = model->headerData(c, Qt::Horizontal, GridModel::WidthRole).toInt();
        if (w > 0)
            m_header->resizeSection(c, w);
    }
    if (model->isCheckable())
        m_header->resizeSection(0, 24);

    connect(m_header, &QHeaderView::sectionClicked, this, [this](int c) {
        toggleSort(c, QApplication::keyboardModifiers() & Qt::ControlModifier);
    });
    connect(m_header, &TGridHeader::filterApplied, this, [this] { rebuild(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &cur) {
        const int row = cur.isValid() ? cur.row() : -1;
        if (row != m_lastRow) {
            m_lastRow = row;
            emit currentRowChanged(row);
        }
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_lastRow = -2;
        m_header->syncFilters();
    });
}

void TDataGrid::toggleSort(int column, bool add)
{
    const GridColumn *c = m_model->gridColumn(column);
    if (!c || c->sortKey == u"-")
        return;
    const GridModel::Sort now = m_model->sortMarker(column);
    const GridModel::Sort next = now == GridModel::Sort::Up ? GridModel::Sort::Down : GridModel::Sort::Up;
    if (!add)
        m_model->clearSortMarkers();
    m_model->setSortMarker(column, next);
    rebuild();
}

bool TDataGrid::rebuild()
{
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (QLineEdit *e = filterEdit(c))
            m_model->setFilterText(c, e->text());
    }
    const int64_t key = currentKey();
    const int row = m_model->refreshKeeping(key);
    if (!m_model->isOpen()) {
        userInteraction().warning(QStringLiteral("Impossibile leggere l'elenco.\n%1").arg(m_model->lastError()));
        emit currentRowChanged(-1);
        return false;
    }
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
    const int col = m_model->isCheckable() && m_model->columnCount() > 1 ? 1 : 0;
    setCurrentIndex(m_model->index(row, col));
    scrollTo(m_model->index(row, col));
    if (m_lastRow != row) {
        m_lastRow = row;
        emit currentRowChanged(row);
    }
}

bool TDataGrid::exportToXls()
{
    m_model->fetchAll();
    return saveToXls(*m_model, m_model->dataColumns(), window()->windowTitle());
}

void TDataGrid::keyPressEvent(QKeyEvent *e)
{
    // Space checks the current row, as a click on its box.
    if (e->key() == Qt::Key_Space && m_model->isCheckable() && currentDataRow() >= 0) {
        const int r = currentDataRow();
        m_model->setChecked(r, !m_model->isChecked(r));
        return;
    }
    QTableView::keyPressEvent(e);
}
