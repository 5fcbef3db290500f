#pragma once
// Spreadsheet (.xlsx) outputs: a prepared report, and the rows of a grid's model. Each table
// is a sheet: a title row, one header row with the columns' captions (frozen, with a filter),
// one row per record, typed cells (numbers, dates with a date format, durations as times
// "[h]:mm", amounts in euro with the currency format, counts as whole numbers) and columns as
// wide as their contents.

#include "reports/PreparedReport.h"
#include "reports/ReportEngine.h"

#include <QList>
#include <QtGlobal>
#include <QString>

class QAbstractItemModel;

// A sheet "Riepilogo" with the label/value lines of the title and summary (columns "Voce" and
// "Valore"), then a sheet for each section printed, named after it, with its totals row last.
bool writeReportXlsx(const PreparedReport &report, const QString &path, QString *error = nullptr);
// The engine's report: one waiting in streaming mode is laid out first, its pages dropped as
// they are made (the spreadsheet needs the rows only).
bool writeReportXlsx(ReportEngine &rep, const QString &path, QString *error = nullptr);

// The header and every row of the given columns (all when empty) under the title, values typed
// from the model's edit role; the captions are the header's headerRole (a grid's titles as an
// export names them may differ from the ones on screen).
bool writeModelXlsx(const QAbstractItemModel &model, const QList<int> &columns, const QString &path,
                    const QString &title = QString(), QString *error = nullptr, int headerRole = Qt::DisplayRole);
