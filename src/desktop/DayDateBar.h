#pragma once
// The date bar of the day details: "Attività data:", "<" (one day more before), the first day
// with "+" and "-" (the next or previous single day), the last day, ">" (one day more after)
// and "Stampa"; a dialog may add buttons of its own. Every change of the days shown is told
// through rangeChanged, after the bar already shows the new days.
//
// The days are typed whole (gg/mm/aaaa) or chosen in the calendar pop-up; Enter applies the
// day typed and presses no button of the dialog. A day that cannot be read is not applied: the
// field shows the days shown again (after a warning when Enter was pressed).

#include "core/TDateTime.h"

#include <QWidget>

class DateField;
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
    // Whether leaving the last day's field applies what was typed there (on by default; the
    // vehicle detail applies it on Enter and on a calendar choice only).
    void setLastAppliedOnLeave(bool on) { m_lastOnLeave = on; }

    void prior();     // "<"
    void next();      // ">"
    void dayAfter();  // "+"
    void dayBefore(); // "-"

    QLabel *lblData;
    QToolButton *btnPrior, *btnNext, *btnPiu, *btnMeno;
    DateField *edData1, *edData2;
    QPushButton *btnStampa;

signals:
    void rangeChanged(TDateTime first, TDateTime last);
    void stampa();

private:
    void change(TDateTime first, TDateTime last);
    // What the field holds becomes its day; confirmed: Enter or the calendar (a day that cannot
    // be read is then told).
    void dateEdited(DateField *field, bool confirmed);

    TDateTime m_first, m_last;
    QHBoxLayout *m_layout;
    bool m_lastOnLeave = true;
};
