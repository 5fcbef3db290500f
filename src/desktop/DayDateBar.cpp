/*
 * Lets the user move or type a range of days and reports each change through one signal. Buttons
 * and fields all end in change, which stores and shows the range before emitting rangeChanged;
 * setRange alone stays silent. Typed days pass through dateEdited, which keeps the first day from
 * lying after the last. The enabled state of the fields also serves as a lock, checked by the
 * handlers themselves.
 */
#include "desktop/DayDateBar.h"

#include "core/Interaction.h"
#include "desktop/PeriodBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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
} // namespace

DayDateBar::DayDateBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DayDateBar"));
    lblData = new QLabel(QStringLiteral("Attività data:"), this);
    btnPrior = toolButton(QStringLiteral("<"), QStringLiteral("btnPrior"), QStringLiteral("Un giorno in più prima"), this);
    edData1 = new DateField(this);
    edData1->setObjectName(QStringLiteral("edData1"));
    btnPiu = toolButton(QStringLiteral("+"), QStringLiteral("btnPiu"), QStringLiteral("Giorno successivo"), this);
    btnMeno = toolButton(QStringLiteral("-"), QStringLiteral("btnMeno"), QStringLiteral("Giorno precedente"), this);
    edData2 = new DateField(this);
    edData2->setObjectName(QStringLiteral("edData2"));
    btnNext = toolButton(QStringLiteral(">"), QStringLiteral("btnNext"), QStringLiteral("Un giorno in più dopo"), this);
    btnStampa = new QPushButton(QStringLiteral("Stampa"), this);
    btnStampa->setObjectName(QStringLiteral("btnStampa"));
    // Enter belongs to the date fields: printing is asked for by the button alone.
    btnStampa->setAutoDefault(false);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{lblData, btnPrior, edData1, btnPiu, btnMeno, edData2, btnNext})
        m_layout->addWidget(w);
    // The stretch pushes the print button, and the buttons added later after it, to the right
    // edge.
    m_layout->addStretch(1);
    m_layout->addWidget(btnStampa);

    connect(btnPrior, &QToolButton::clicked, this, &DayDateBar::prior);
    connect(btnNext, &QToolButton::clicked, this, &DayDateBar::next);
    connect(btnPiu, &QToolButton::clicked, this, &DayDateBar::dayAfter);
    connect(btnMeno, &QToolButton::clicked, this, &DayDateBar::dayBefore);
    connect(btnStampa, &QPushButton::clicked, this, &DayDateBar::stampa);
    for (DateField *f : {edData1, edData2}) {
        connect(f, &DateField::applied, this, [this, f] { dateEdited(f, true); });
        // Leaving a field also ends the editing, so this applies the day without a warning. The
        // last day's field follows m_lastOnLeave, read at that moment, so the setting may change
        // after construction.
        connect(f->edit, &QLineEdit::editingFinished, this, [this, f] {
            if (f == edData1 || m_lastOnLeave)
                dateEdited(f, false);
        });
    }
}

void DayDateBar::addButton(QPushButton *button)
{
    button->setAutoDefault(false);
    m_layout->addWidget(button);
}

void DayDateBar::setRange(TDateTime first, TDateTime last)
{
    // The time of day is cut off, so stepping and comparing work on whole days.
    m_first = first.date();
    m_last = last.date();
    edData1->setDate(m_first);
    edData2->setDate(m_last);
}

QString DayDateBar::firstText() const { return m_first.toItalianDate(); }
QString DayDateBar::lastText() const { return m_last.toItalianDate(); }

void DayDateBar::setBuilding(bool building)
{
    // The last day and its button stay usable, so the range can still be extended at its end while
    // lines are built.
    for (QWidget *w : std::initializer_list<QWidget *>{edData1, btnPrior, btnPiu, btnMeno})
        w->setEnabled(!building);
}

void DayDateBar::change(TDateTime first, TDateTime last)
{
    // The bar is updated first, so a receiver that asks it for first() or firstText() gets the new
    // days.
    setRange(first, last);
    emit rangeChanged(m_first, m_last);
}

void DayDateBar::prior()
{
    // The method is public and can be called without the button, so the lock is tested here too.
    if (edData1->isEnabled())
        change(m_first.addDays(-1), m_last);
}

void DayDateBar::next()
{
    if (edData2->isEnabled())
        change(m_first, m_last.addDays(1));
}

void DayDateBar::dayAfter()
{
    // Both ends are set from the first day, which shrinks a longer range to one day: 1 to 5 March
    // becomes 2 March.
    if (edData1->isEnabled())
        change(m_first.addDays(1), m_first.addDays(1));
}

void DayDateBar::dayBefore()
{
    if (edData1->isEnabled())
        change(m_first.addDays(-1), m_first.addDays(-1));
}

// An unchanged day emits nothing, so an editingFinished that follows an applied day does not
// report the same range twice.
void DayDateBar::dateEdited(DateField *field, bool confirmed)
{
    if (!field->isEnabled())
        return;
    const TDateTime shown = field == edData1 ? m_first : m_last;
    const TDateTime d = field->date();
    // The typed text is copied before setDate replaces it, because the warning quotes it. The
    // field is restored before the warning, so it already holds a valid day if the message takes
    // the focus.
    if (d.isZero()) {
        // Empty or no date: the days shown stay.
        const QString typed = field->text();
        field->setDate(shown);
        if (confirmed && !typed.isEmpty())
            userInteraction().warning(QStringLiteral("La data \"%1\" non è valida: scriverla come gg/mm/aaaa.").arg(typed));
        return;
    }
    // A first day chosen after the last one takes the last along, and the other way round:
    // the days shown are never an empty range.
    if (field == edData1 && d != m_first)
        change(d, std::max(d, m_last));
    else if (field == edData2 && d != m_last)
        change(std::min(m_first, d), d);
}
