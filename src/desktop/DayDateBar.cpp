/*
 * Keeps a range of days and shows it in two date fields with step buttons around them. Clicks and
 * edited dates both end in change(), which stores and shows the new range through setRange and
 * then emits rangeChanged. m_showing marks the time when the code itself fills the fields, so that
 * their signals are not taken for edits by the user.
 */
#include "desktop/DayDateBar.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {
QToolButton *toolButton(const QString &text, const QString &name, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoRaise(false);
    b->setMinimumWidth(26);
    return b;
}

QDateEdit *dateEdit(const QString &name, QWidget *parent)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(name);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    e->setCalendarPopup(true);
    // Typing does not rebuild at each key: the date counts once chosen, left or confirmed.
    e->setKeyboardTracking(false);
    return e;
}
} // namespace

DayDateBar::DayDateBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DayDateBar"));
    lblData = new QLabel(QStringLiteral("Attività data:"), this);
    btnPrior = toolButton(QStringLiteral("<"), QStringLiteral("btnPrior"), QString(), this);
    edData1 = dateEdit(QStringLiteral("edData1"), this);
    btnPiu = toolButton(QStringLiteral("+"), QStringLiteral("btnPiu"), QStringLiteral("Giorno successivo"), this);
    btnMeno = toolButton(QStringLiteral("-"), QStringLiteral("btnMeno"), QStringLiteral("Giorno precedente"), this);
    edData2 = dateEdit(QStringLiteral("edData2"), this);
    btnNext = toolButton(QStringLiteral(">"), QStringLiteral("btnNext"), QString(), this);
    btnStampa = new QPushButton(QStringLiteral("Stampa"), this);
    btnStampa->setObjectName(QStringLiteral("btnStampa"));

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{lblData, btnPrior, edData1, btnPiu, btnMeno, edData2, btnNext})
        m_layout->addWidget(w);
    // The stretch pushes "Stampa" to the right edge; buttons from addButton follow after it.
    m_layout->addStretch(1);
    m_layout->addWidget(btnStampa);

    connect(btnPrior, &QToolButton::clicked, this, &DayDateBar::prior);
    connect(btnNext, &QToolButton::clicked, this, &DayDateBar::next);
    connect(btnPiu, &QToolButton::clicked, this, &DayDateBar::dayAfter);
    connect(btnMeno, &QToolButton::clicked, this, &DayDateBar::dayBefore);
    connect(btnStampa, &QPushButton::clicked, this, &DayDateBar::stampa);
    // dateChanged also fires when code sets the date, which is why dateEdited looks at m_showing
    // first.
    connect(edData1, &QDateEdit::dateChanged, this, [this] { dateEdited(edData1); });
    connect(edData2, &QDateEdit::dateChanged, this, [this] { dateEdited(edData2); });
}

void DayDateBar::addButton(QPushButton *button) { m_layout->addWidget(button); }

void DayDateBar::setRange(TDateTime first, TDateTime last)
{
    // The time of day is cut off, so dateEdited compares whole days with whole days.
    m_first = first.date();
    m_last = last.date();
    // Without the flag, filling the first field would call dateEdited while the second still shows
    // the old day, and rangeChanged would be emitted from a call meant to be silent.
    m_showing = true;
    edData1->setDate(m_first.toQDate());
    edData2->setDate(m_last.toQDate());
    m_showing = false;
}

QString DayDateBar::firstText() const { return m_first.toItalianDate(); }
QString DayDateBar::lastText() const { return m_last.toItalianDate(); }

void DayDateBar::setBuilding(bool building)
{
    // The last day and its ">" button stay enabled, so the range can still change at its end while
    // the lines are built.
    for (QWidget *w : std::initializer_list<QWidget *>{edData1, btnPrior, btnPiu, btnMeno})
        w->setEnabled(!building);
}

void DayDateBar::change(TDateTime first, TDateTime last)
{
    // The range is stored before the signal, so a receiver that calls first() or last() already
    // gets the new days.
    setRange(first, last);
    emit rangeChanged(m_first, m_last);
}

void DayDateBar::prior()
{
    // These step methods are public and can be called without a click, so each checks for itself
    // whether its date field is enabled.
    if (edData1->isEnabled())
        change(m_first.addDays(-1), m_last);
}

void DayDateBar::next()
{
    if (edData2->isEnabled())
        change(m_first, m_last.addDays(1));
}

// Both ends are taken from the first day, so a longer range shrinks to one day: from 3 to 7 March,
// "+" shows only 4 March.
void DayDateBar::dayAfter()
{
    if (edData1->isEnabled())
        change(m_first.addDays(1), m_first.addDays(1));
}

// Counts from the first day as well: from 3 to 7 March, "-" shows only 2 March.
void DayDateBar::dayBefore()
{
    if (edData1->isEnabled())
        change(m_first.addDays(-1), m_first.addDays(-1));
}

void DayDateBar::dateEdited(QDateEdit *edit)
{
    if (m_showing || !edit->date().isValid())
        return;
    // A first day chosen after the last one takes the last along, and the other way round:
    // the days shown are never an empty range.
    const TDateTime d = TDateTime::fromQDate(edit->date());
    // With 3 to 7 March shown, choosing 10 as first day gives 10 to 10, and choosing 1 as last day
    // gives 1 to 1. A date equal to the stored one emits nothing.
    if (edit == edData1 && d != m_first)
        change(d, std::max(d, m_last));
    else if (edit == edData2 && d != m_last)
        change(std::min(m_first, d), d);
}
