#pragma once
// A document written in Markdown (the user manual) as a PDF: A4 pages with the program's font,
// a table of contents of its sections with their pages, pictures fitted to the page width,
// page numbers at the foot. Used at build time to make manuale.pdf from docs/manuale.md.

#include <QString>
#include <QStringList>

// Pictures are read relative to pictureDir; one that cannot be read leaves a line naming it and
// is listed in missingPictures. False, with why, when the document cannot be read or the PDF
// cannot be written (written under a temporary name, then renamed).
bool markdownToPdf(const QString &markdownFile, const QString &pictureDir, const QString &pdfFile, QString *why = nullptr,
                   QStringList *missingPictures = nullptr);
