#pragma once
// The date bar of the day details: "Attività data:", "<" (one day more before), the first day
// with "+" and "-" (the next or previous single day), the last day, ">" (one day more after)
// and "Stampa"; a dialog may add buttons of its own. Every change of the days shown is told
// through rangeChanged, after the bar already shows the new days.

#include "core/TDateTime.h"

#include <QWidget>

class QDateEdit;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

class DayDateBar : public QWidget {
    Q_OBJECT
public:
    explicit DayDateBar(QWidget *parent = nullptr);

    // Shows the days without telling anyone.
    void setRange(TDateTime first, TDateTime last);
    TDateTime first() const { return m_first; }
    TDateTime last() const { return m_last; }
    // The date fields as typed (dd/mm/yyyy), for the prints.
    QString firstText() const;
    QString lastText() const;
    // Off while the lines are built: the first day and its buttons wait.
    void setBuilding(bool building);
    void addButton(QPushButton *button);

    void prior();     // "<"
    void next();      // ">"
    void dayAfter();  // "+"
    void dayBefore(); // "-"

    QLabel *lblData;
    QToolButton *btnPrior, *btnNext, *btnPiu, *btnMeno;
    QDateEdit *edData1, *edData2;
    QPushButton *btnStampa;

signals:
    void rangeChanged(TDateTime first, TDateTime last);
    void stampa();

private:
    void change(TDateTime first, TDateTime last);
    void dateEdited(QDateEdit *edit);

    TDateTime m_first, m_last;
    QHBoxLayout *m_layout;
    bool m_showing = false;
};
