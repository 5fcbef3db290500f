// `cronarca-manpage it|en FILE`: writes the manual page cronarca(1) in Italian or English, from
// the same tables as --help (cli/CliManual.h).
#include "cli/CliManual.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "it") != 0 && std::strcmp(argv[1], "en") != 0)) {
        std::fputs("usage: cronarca-manpage it|en FILE\n", stderr);
        return 2;
    }
    const ManualLanguage language = std::strcmp(argv[1], "it") == 0 ? ManualLanguage::Italian : ManualLanguage::English;
    const QByteArray page = manualPage(language, QStringLiteral(CRONARCA_VERSION)).toUtf8();
    QFile f(QString::fromLocal8Bit(argv[2]));
    if (!f.open(QIODevice::WriteOnly) || f.write(page) != page.size()) {
        std::fprintf(stderr, "cronarca-manpage: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
