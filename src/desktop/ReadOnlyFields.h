#pragma once
// Captions with read-only fields in a grid, found again by caption: the data panels and totals
// of the day details.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <utility>

class QGridLayout;
class QLineEdit;
class QWidget;

// The i-th caption goes to (row, column) and its field to the column after; the fields go
// into fields under keyPrefix + caption. Totals are narrow and right-aligned.
void addReadOnlyFields(QGridLayout *grid, QWidget *parent, const QStringList &captions,
                       const std::function<std::pair<int, int>(int)> &place, std::map<QString, QLineEdit *> &fields,
                       const QString &keyPrefix = QString(), bool totals = false);
