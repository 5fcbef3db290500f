/*
 * Makes the captions that explain the due colours. The colours come from RegisterWork, so a change
 * there reaches the legend too.
 */
#include "desktop/DueLegend.h"

#include "registers/RegisterWork.h"

#include <QHBoxLayout>
#include <QLabel>

QLabel *coloredLegend(const QString &text, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QLayout *downloadDueLegend(QWidget *parent)
{
    // The layout has no parent yet: the caller must put it into its own, while the labels already
    // belong to parent.
    auto *legends = new QHBoxLayout;
    legends->addWidget(coloredLegend(QStringLiteral("()Tempo del download scaduto"), RegisterWork::Overdue, parent));
    legends->addSpacing(24);
    legends->addWidget(coloredLegend(QStringLiteral("()Richiesta download scaduto da meno di 5 gg"), RegisterWork::DueSoon, parent));
    legends->addStretch(1);
    return legends;
}
