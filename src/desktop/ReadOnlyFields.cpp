/*
 * Builds a label and a read-only edit for each caption and records the edit in the map, so that
 * callers can fill it later by key.
 */
#include "desktop/ReadOnlyFields.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

void addReadOnlyFields(QGridLayout *grid, QWidget *parent, const QStringList &captions,
                       const std::function<std::pair<int, int>(int)> &place, std::map<QString, QLineEdit *> &fields,
                       const QString &keyPrefix, bool totals)
{
    for (int i = 0; i < captions.size(); ++i) {
        auto *e = new QLineEdit(parent);
        e->setReadOnly(true);
        if (totals) {
            e->setAlignment(Qt::AlignRight);
            e->setMaximumWidth(70);
        }
        // A key already in the map is overwritten, so groups with equal captions need different
        // prefixes.
        fields[keyPrefix + captions[i]] = e;
        const auto [row, col] = place(i);
        grid->addWidget(new QLabel(captions[i], parent), row, col);
        grid->addWidget(e, row, col + 1);
    }
}
