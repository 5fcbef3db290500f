#pragma once
// Spreadsheet (.xlsx) outputs: a prepared report, one row per printed band with its texts in
// columns by their position on the page; and the rows of a grid's model.

#include "reports/PreparedReport.h"
#include "reports/ReportEngine.h"

#include <QList>
#include <QString>

class QAbstractItemModel;

// Numbers are written as numbers and dates as dates, with the text's format where it has one.
bool writeReportXlsx(const PreparedReport &report, const QString &path, QString *error = nullptr);
// The engine's report: one waiting in streaming mode is laid out first, its pages dropped as
// they are made (the spreadsheet needs the rows only).
bool writeReportXlsx(ReportEngine &rep, const QString &path, QString *error = nullptr);

// The header and every row of the given columns (all when empty), values typed from the
// model's edit role.
bool writeModelXlsx(const QAbstractItemModel &model, const QList<int> &columns, const QString &path,
                    QString *error = nullptr);
