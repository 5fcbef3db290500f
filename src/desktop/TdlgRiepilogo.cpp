/*
 * Shows the outcome of an import as coloured lines in a read-only box and can save them as text.
 * showSummary builds a new dialog for each call, fills it through setLines and waits in exec until
 * it is closed. salvaReport handles the questions and messages, while saveTo only writes and hands
 * back the reason of a failure.
 */
#include "desktop/TdlgRiepilogo.h"

#include "core/UserSettings.h"

#include "core/Codec.h"
#include "core/FileAccess.h"
#include "core/Interaction.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TdlgRiepilogo::TdlgRiepilogo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgRiepilogo"));
    setWindowTitle(QStringLiteral("Riepilogo Importazione File..."));
    resize(760, 480);
    auto *layout = new QVBoxLayout(this);
    memoRiepilogo = new QTextEdit(this);
    memoRiepilogo->setObjectName(QStringLiteral("memoRiepilogo"));
    memoRiepilogo->setReadOnly(true);
    memoRiepilogo->setLineWrapMode(QTextEdit::NoWrap);
    layout->addWidget(memoRiepilogo);
    auto *buttons = new QHBoxLayout();
    btnSalva = new QPushButton(QStringLiteral("Salva il report in un file"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    buttons->addWidget(btnSalva);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSalva, &QPushButton::clicked, this, &TdlgRiepilogo::salvaReport);
}

void TdlgRiepilogo::addLine(const QString &text, bool red)
{
    // The colour is set before the text is appended, and for black lines too: it stays in force,
    // so lines after a red one would otherwise be red as well.
    memoRiepilogo->setTextColor(red ? QColor(Qt::red) : QColor(Qt::black));
    memoRiepilogo->append(text);
}

void TdlgRiepilogo::setLines(const std::vector<SummaryLine> &lines)
{
    memoRiepilogo->clear();
    for (const SummaryLine &l : lines)
        addLine(l.text, l.red);
}

bool TdlgRiepilogo::saveTo(const QString &path, QString *error) const
{
    // Through a temporary file: a summary saved over an older one never leaves half of each.
    QString why;
    // Plain text drops the colours, so failures are not marked in the file. The added newline ends
    // the last line.
    if (!replaceFileWith(path, memoRiepilogo->toPlainText().toUtf8() + '\n', why)) {
        if (error)
            *error = why;
        return false;
    }
    return true;
}

void TdlgRiepilogo::salvaReport()
{
    QString path = userInteraction().chooseSaveFile(QStringLiteral("Salva il report in un file txt"),
                                                    lastFolder(FolderPurpose::Export), QStringLiteral("Text file (*.txt)"));
    if (path.isEmpty())
        return;
    // Remembered before writing, so the next dialog opens there even when the save fails.
    rememberFolder(FolderPurpose::Export, path);
    // "report" becomes "report.txt", while "report.csv" already has a suffix and is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    QString why;
    if (!saveTo(path, &why))
        userInteraction().warning(QStringLiteral("Impossibile salvare il file %1: %2").arg(path, why));
}

void WidgetImportSummaryView::showSummary(const QString &caption, const std::vector<SummaryLine> &lines)
{
    TdlgRiepilogo dlg;
    dlg.setWindowTitle(caption);
    dlg.setLines(lines);
    dlg.exec();
}
