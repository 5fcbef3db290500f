// `cronarca-manuale MANUAL.md PICTURES-FOLDER OUT.pdf`: the user manual as a PDF, made at build
// time from the Markdown in the sources (docs/manuale.md) and the README's pictures.
#include "reports/MarkdownPdf.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        fprintf(stderr, "usage: cronarca-manuale MANUAL.md PICTURES-FOLDER OUT.pdf\n");
        return 2;
    }
    QString why;
    QStringList missing;
    if (!markdownToPdf(args[1], args[2], args[3], &why, &missing)) {
        fprintf(stderr, "cronarca-manuale: %s was not written: %s\n", qPrintable(args[3]), qPrintable(why));
        return 1;
    }
    // Written all the same, so that a build goes on; scripts/pictures makes the pictures.
    for (const QString &m : missing)
        fprintf(stderr, "cronarca-manuale: warning: picture %s is missing\n", qPrintable(m));
    return 0;
}
