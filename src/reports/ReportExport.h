#pragma once
// Gathers the spreadsheet form of a report (ExportBook) from its bands as they are printed:
//
//   - each section printed becomes a table: the data band's texts are its columns, left to
//     right, captioned by the header text above each; a group header's single value becomes a
//     leading column; the first other text of the section header is the table's title (the
//     report's title when it has none); the
//     footer's texts go under their columns as the totals row;
//   - the title and summary bands become label/value lines: a value pairs with the nearest
//     label to its left on the same line, and a caption above a value (a grid of totals) is
//     added to the label;
//   - texts that stand for one value keep it typed: numbers, dates, HM(minutes) as a duration,
//     FORMAT(value, 'pattern') as the value with that format, and a column whose texts all read
//     "07:56" or "04/03/2024" as durations or dates.

#include "reports/PreparedReport.h"

#include <optional>
#include <vector>

// A text of a band as printed: its object, the text shown and the value behind it.
struct BandText {
    const ReportObject *object = nullptr;
    QString text;
    ExportCell cell;      // typed when the text is one expression alone, else the text itself
    bool literal = false; // no expression: a caption or a label
};

// The expression whose value a text shows: the argument of HM and HMRR (minutes; HMRR shows
// nothing for 0) and of FORMAT (with its pattern), the expression itself otherwise.
struct ShownValue {
    const Expr *value = nullptr;
    const Expr *format = nullptr;
    bool minutes = false;
    bool blankZero = false;
};
ShownValue shownValue(const Expr &e);

// The minutes of a duration text "07:56" (hours may be more than two digits); nullopt otherwise.
std::optional<int> durationText(const QString &s);
// A date text "04/03/2024" or "04/03/2024 07:56"; nullopt otherwise.
std::optional<TDateTime> dateText(const QString &s);
// A number text as the reports print one: "-12", "16,39" (a decimal comma, no thousands
// separator, no leading zero but the units'); an integer or a double, nullopt otherwise. A
// code made of digits ("0012") or longer than a spreadsheet keeps exact stays a text.
std::optional<FieldValue> numberText(const QString &s);

class ExportCollector {
public:
    explicit ExportCollector(ExportBook &book) : m_book(book) {}

    void titleBand(const std::vector<BandText> &texts);
    void summaryBand(const std::vector<BandText> &texts);

    void beginSection(const Section &s);
    void sectionHeader(const std::vector<BandText> &texts);
    void groupHeader(int level, const std::vector<BandText> &texts);
    // A row of the first data band: its texts in order, one a column. A further data band
    // (another layout for some rows) puts each text under the column it stands under.
    void record(const std::vector<BandText> &texts, bool byPosition = false);
    void sectionFooter(const std::vector<BandText> &texts);
    void endSection();

private:
    struct Column {
        int level = -1; // group level; -1 for a column of the data band
        int text = 0;   // index among the band's texts
        QRectF rect;
        QString caption; // until the header gives one
    };

    void addPairs(const std::vector<BandText> &texts);
    void finishColumn(int column);

    ExportBook &m_book;
    bool m_inSection = false;
    ExportTable m_table;
    std::vector<Column> m_columns; // group columns first, then the data band's
    std::vector<QRectF> m_pictures; // the data band's pictures: their captions name no column
    bool m_titled = false;          // the header gave the table its title
    std::vector<ExportCell> m_groupValues;
};
