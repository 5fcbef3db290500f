#pragma once
// The grid layer of the registers and lists: a table model fed by one archive query, rebuilt
// from the filter row and the sort markers of its columns. The widget over it is TDataGrid
// (desktop/TDataGrid.h); this part has no widgets, so tests and tools use it directly.
//
//   GridQuery q;
//   q.select = "SELECT D.DRIVERS_ID, D.SURNAME, ... FROM DRIVERS D INNER JOIN ...";
//   q.where = "(D.DRIVERS_ID > 0)";            // fixed condition, program constant
//   q.defaultOrder = "D.SURNAME, D.FIRST_NAME"; // when no column is marked
//   q.keyField = "DRIVERS_ID";                  // rows are found again by it
//   GridModel m(q, {
//       {.field = "SURNAME", .title = "Cognome", .filter = GridColumn::Filter::StartsWith, .sql = "D.SURNAME"},
//       {.field = "CARD_NUMBER", .title = "Numero", .band = "Carta", .filter = GridColumn::Filter::Contains},
//       {.field = "ULTIMO_DOWNLOAD", .title = "Data ultimo Download", .format = "dd/mm/yyyy hh:nn"},
//   });
//   m.setCheckable(true);                       // column 0: check boxes of the rows
//   m.setFilterText(m.columnOfField("SURNAME"), "ros");
//   m.setSortMarker(m.columnOfField("ULTIMO_DOWNLOAD"), GridModel::Sort::Down);
//   if (!m.refresh()) ... m.lastError() ...
//
// Filters: the text typed in a column's filter cell, trimmed and in upper case, is bound as a
// parameter of a LIKE on UPPER(column) with its wildcards escaped, never written into the
// statement. Sorting: the marked columns, in the order of the columns, each by its sort key.
// Rows are read a page at a time (canFetchMore/fetchMore) so that a long list opens at once;
// fetchAll() reads the rest, as exporting, selecting all and finding a row need.
// Checks are kept by key and cleared by every rebuild, so a command never acts on a row the
// user no longer sees.

#include "core/MemTable.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QImage>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Statement;

struct GridColumn {
    enum class Filter { None, StartsWith, Contains };
    QString field{};                  // field of the row (a column of the query, or a calculated one)
    QString title{};                  // the title, or the lower title under a band
    QString band{};                   // upper title shared by neighbouring columns ("Carta"); empty: none
    Filter filter = Filter::None;   // what the column's filter cell does
    QString sql{};                    // the column in the statement (e.g. "D.SURNAME"); empty: field
    QString sortKey{};                // what "order by" uses; empty: sql; "-": the column does not sort
    QString format{};                 // dates: "dd/mm/yyyy", "dd/mm/yyyy hh:nn"; empty: by the column's
                                      // kind (a timestamp always with its time, midnight too; a date without)
    bool localTime = false;         // a UTC instant shown in local time
    bool blankMeansEmpty = false;   // a filter of one blank lists the rows whose value is null or blank
    int width = 0;                  // preferred width in pixels (0: the view's default)
    QString sortKeyDown{};            // what "order by" uses for "down"; empty: the sort key + " DESC"
    // A picture in place of the text, chosen from the value (a null image: none); the value is
    // still what the tooltip shows and an export writes.
    std::function<QImage(const FieldValue &)> picture{};
    QString exportTitle{};            // the caption in an export; empty: band and title as shown
};

struct GridQuery {
    QString select;       // "SELECT ... FROM ..." without WHERE or ORDER BY
    QString where;        // fixed condition (program constant); empty: none
    QString defaultOrder; // order when no column carries a sort marker
    QString tieBreak;     // appended to every order so that equal rows keep one order (e.g. "D.DRIVERS_ID")
    QString keyField;     // integer field identifying a row
    // Text values of the fixed condition's parameters (":IDENT" -> {"IDENT", value}).
    std::vector<std::pair<QString, QString>> params;
    // Calculated fields, added after the query's columns and filled for each row read.
    std::vector<MemTable::Field> calcFields;
    std::function<void(MemTable &rows, int row)> calc;
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Sort { None, Up, Down };
    enum Role {
        BandRole = Qt::UserRole + 1, // header: the upper title (empty: the title fills both levels)
        TitleRole,                   // header: the title alone
        SortRole,                    // header: int(Sort)
        SortPositionRole,            // header: 1-based place in the order, 0 when not sorted
        FilterableRole,              // header: the column has a filter cell
        FilterTextRole,              // header: the text of the filter cell
        WidthRole,                   // header: preferred width
        ExportTitleRole,             // header: the caption in an export
    };

    // A statement with its parameters: what refresh() runs.
    struct Built {
        QString sql;
        std::vector<std::pair<QString, QString>> texts; // parameter name, value
    };

    GridModel(GridQuery query, std::vector<GridColumn> columns, QObject *parent = nullptr);
    ~GridModel() override;

    // Column 0 becomes a check column (no title) and the data columns follow.
    void setCheckable(bool on);
    bool isCheckable() const { return m_checkable; }
    // A parameter of the fixed condition; takes effect at the next refresh.
    void setParameter(const QString &name, const QString &value);
    // Rows read per page; 0 reads all at once.
    void setPageSize(int rows) { m_pageSize = rows; }
    // Background of a row (invalid colour: none), from its fields.
    void setRowColor(std::function<QColor(const MemTable &rows, int row)> f) { m_rowColor = std::move(f); }

    // Model column of a data column, of a field (-1 when absent), and the data column of a model column.
    int columnOfField(const QString &field) const;
    const GridColumn *gridColumn(int column) const;
    // The data columns, for an export of the visible rows.
    QList<int> dataColumns() const;

    void setFilterText(int column, const QString &text);
    QString filterText(int column) const;
    void clearFilters();
    void setSortMarker(int column, Sort sort);
    Sort sortMarker(int column) const;
    void clearSortMarkers();

    // The statement for the current filters and markers.
    Built buildStatement() const;
    // Runs it and reads the first page; false when the archive refused it (lastError says why;
    // the rows are then empty). Checks are cleared.
    bool refresh();
    // refresh(), then the row of that key, reading on until it is found; -1 when it is gone or,
    // with searchRows above 0, not among the first searchRows rows.
    int refreshKeeping(int64_t key, int searchRows = 0);
    QString lastError() const { return m_error; }
    bool isOpen() const { return m_open; }

    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;
    void fetchAll();
    // Row of a key, reading further pages as needed; -1 when absent (or, with searchRows above
    // 0, not among the first searchRows rows).
    int rowOfKey(int64_t key, int searchRows = 0);
    int64_t keyOfRow(int row) const;
    // First row (from `from` on) whose field begins with the text, ignoring case; reads on as needed.
    int findStartingWith(const QString &field, const QString &text, int from = 0);

    const MemTable &rows() const { return m_rows; }
    FieldValue value(int row, const QString &field) const;
    QString text(int row, const QString &field) const;

    bool isChecked(int row) const;
    void setChecked(int row, bool on);
    // Checks every row (all read first) or none.
    void checkAll(bool on);
    QList<int> checkedRows() const;
    int checkedCount() const { return int(m_checked.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // A value as a column shows it; defaultFormat stands in for an empty column format.
    static QString formatValue(const FieldValue &v, const GridColumn &column, const QString &defaultFormat = QString());

signals:
    void checksChanged();

private:
    // The first row from `from` on (and before `end` when it is above 0) for which match(row)
    // holds, reading further pages as needed; -1 if none.
    template <class Match>
    int firstRow(int from, Match match, int end = 0);
    int dataColumn(int column) const { return m_checkable ? column - 1 : column; }
    // Reads up to limit rows (all when 0) from the cursor, closing it at the end.
    std::vector<std::vector<FieldValue>> readRows(int limit);
    void appendRows(std::vector<std::vector<FieldValue>> &&staged);
    void closeCursor();
    FieldValue shown(int row, int dataCol) const;

    GridQuery m_query;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_fieldOf; // data column -> field of m_rows (-1 when absent)
    std::vector<QString> m_kindFormat; // data column -> the format of its kind of date ("" for others)
    std::vector<QString> m_filters;
    std::vector<Sort> m_sorts;
    bool m_checkable = false;
    int m_pageSize = 500;
    std::function<QColor(const MemTable &, int)> m_rowColor;

    MemTable m_rows;
    std::vector<MemTable::Type> m_types; // of the query's columns
    int m_queryColumns = 0;
    int m_keyField = -1;
    std::unique_ptr<Statement> m_cursor;
    QSet<int64_t> m_checked;
    QString m_error;
    bool m_open = false;
    bool m_inReset = false;
    bool m_fetching = false;
};
