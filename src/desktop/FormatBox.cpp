/*
 * Builds the group for choosing PDF or Excel and hands both buttons back to the caller.
 */
#include "desktop/FormatBox.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

QGroupBox *formatBox(QWidget *parent, QRadioButton *&pdf, QRadioButton *&excel)
{
    auto *box = new QGroupBox(QStringLiteral("Formato file"), parent);
    box->setObjectName(QStringLiteral("rgFormato"));
    // With box as their common parent the two buttons exclude each other.
    pdf = new QRadioButton(QStringLiteral("PDF"), box);
    excel = new QRadioButton(QStringLiteral("Excel"), box);
    pdf->setChecked(true);
    auto *l = new QVBoxLayout(box);
    l->addWidget(pdf);
    l->addWidget(excel);
    l->addStretch(1);
    return box;
}
