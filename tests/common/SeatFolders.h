#pragma once
// Folders for several seats that import into one archive at once: small card downloads of a
// few drivers (several cards each, overlapping days) and small first-generation VU downloads
// of a few vehicles (overlapping days), every file of its own content, each file laid out
// under the same name in two or three of the seats' folders. The tests of shared archives
// and the seat benchmark import them.

#include "SmallCard.h"
#include "../tacho/vu/VuFixture.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <cstring>
#include <string>

namespace seatfolders {

// A VU download of vehicle `vehicle` (its own VIN and registration number) made on day
// `taken` after kDay, holding the days first..last.
inline QByteArray vuDownload(int vehicle, int taken, int first, int last)
{
    Buf overview = overview1(1, 1, kDay + 86400u * uint32_t(taken) + 3600);
    // The VIN follows the tag and two 194-byte certificates; then nation, code page and the
    // 13 characters of the registration number.
    const std::string vin = "WDB9634031L" + std::to_string(100000 + vehicle);
    const std::string vrn = "AB" + std::to_string(100 + vehicle) + "CD";
    constexpr size_t VinAt = 2 + 194 + 194;
    std::memcpy(overview.data() + VinAt, vin.data(), 17);
    for (size_t i = 0; i < 13; ++i)
        overview[VinAt + 17 + 2 + i] = i < vrn.size() ? uint8_t(vrn[i]) : uint8_t(' ');
    Buf all = overview;
    for (int d = first; d <= last; ++d) {
        std::vector<uint16_t> changes;
        for (uint16_t m = 0; m < 1440; m += 120)
            changes.push_back(uint16_t(((m / 120 % 4) << 11) | m));
        const Buf a = activities1(kDay + 86400u * uint32_t(d) + 43200, 100000 + 100 * uint32_t(d), changes, 2, 2, 2);
        all.insert(all.end(), a.begin(), a.end());
    }
    const Buf whole = cat({all, eventsFaults1(2, 3, 2, 1), detailedSpeed1(4), technical1()});
    return QByteArray(reinterpret_cast<const char *>(whole.data()), qsizetype(whole.size()));
}

// The content and name of file i of count: four in five are card downloads of one of
// count / 10 drivers, the others VU downloads of one of count / 40 vehicles.
inline QByteArray fileContent(int i, int count, QString *name)
{
    if (i % 5 != 4) {
        const int drivers = std::max(1, count / 10);
        *name = QStringLiteral("carta_%1.DDD").arg(i, 4, 10, QChar(u'0'));
        return smallcard::card(i, QByteArrayLiteral("ROSSI") + char('A' + i % drivers % 26) +
                                      QByteArray::number(i % drivers / 26));
    }
    const int j = i / 5;
    const int vehicles = std::max(1, count / 40);
    const int k = j / vehicles; // the vehicle's k-th download: five days, two shared with the next
    *name = QStringLiteral("veicolo_%1.DDD").arg(i, 4, 10, QChar(u'0'));
    return vuDownload(j % vehicles, 3 * k + 5, 3 * k, 3 * k + 4);
}

// Writes count files into `seats` folders root/posto1... : file i goes to the folders of seats
// i, i + 1 and, for every third file, i + 2 (modulo seats). Returns the folders; empty when a
// file could not be written.
inline QStringList write(const QString &root, int count, int seats)
{
    QStringList folders;
    for (int s = 0; s < seats; ++s) {
        folders << root + QStringLiteral("/posto%1").arg(s + 1);
        if (!QDir().mkpath(folders.back()))
            return {};
    }
    for (int i = 0; i < count; ++i) {
        QString name;
        const QByteArray bytes = fileContent(i, count, &name);
        const int copies = i % 3 == 0 ? 3 : 2;
        for (int c = 0; c < std::min(copies, seats); ++c)
            if (smallcard::write(folders[(i + c) % seats] + u'/' + name, bytes).isEmpty())
                return {};
    }
    return folders;
}

} // namespace seatfolders
