#pragma once
// The download-due legend under the lists that colour their rows (registers, cross-checks):
// "()Tempo del download scaduto" in bold red, "()Richiesta download scaduto da meno di 5 gg" in
// bold orange. The colours are the rows' (RegisterWork::Overdue, RegisterWork::DueSoon).

#include <QColor>
#include <QString>

class QLabel;
class QLayout;
class QWidget;

// A bold label in a colour.
QLabel *coloredLegend(const QString &text, const QColor &color, QWidget *parent);
// The two labels side by side, left-aligned.
QLayout *downloadDueLegend(QWidget *parent);
