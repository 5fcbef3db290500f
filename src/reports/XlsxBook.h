#pragma once
// One .xlsx workbook of typed tables, each on its own sheet: a title row, one header row with
// the columns' captions (frozen, with a filter), one row per record, typed cells (numbers,
// dates with a date format, durations as times "[h]:mm", amounts in euro with the currency
// format) and columns as wide as their contents. No painting: the command line uses it too.

#include "reports/ExportTable.h"

#include <QString>
#include <functional>
#include <vector>

// The text a cell shows when it is neither a number, a date nor a duration.
using XlsxTextOf = std::function<QString(const FieldValue &)>;

// Written under a temporary name and renamed over path once complete, so that a file already
// there is replaced only by a whole one. False with the reason when it could not be written
// (or the program was asked to stop meanwhile).
bool writeXlsxTables(const std::vector<const ExportTable *> &tables, const QString &path, const XlsxTextOf &textOf,
                     QString *error = nullptr);
