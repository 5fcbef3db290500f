// Signature check time of a decoded card download, the whole chain included (root key
// file read, both certificates opened, every signed EF checked), and of one ECDSA
// verification of the second generation. One figure per line.
//
// The second-generation card is made with the test chain builder (test keys, three signed
// EFs in each application); its sources are compiled in here.

#include "core/AppPaths.h"
#include "tacho/TTachoFile.h"
#include "tacho/sign/SignatureCheck.h"
#include "tacho/sign/TEccCertificate.h"
#include "tacho/sign/TTachoEcc.h"

#include "../tests/tacho/sign/DownloadBuilder.cpp"
#include "../tests/tacho/sign/TestChain.cpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

template <class Fn>
double medianMicroseconds(int runs, Fn fn)
{
    std::vector<double> t;
    t.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        t.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(t.begin(), t.begin() + long(t.size() / 2), t.end());
    return t[t.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // workdir(): the folder of this program, where the root keys are copied
    // The real files are named by their card numbers: they are reported by label only.
    const struct {
        const char *label, *file;
    } cards[] = {{"real_gen1_a", "real_gen1_ru_2016.DDD"}, {"real_gen1_b", "C_E22396565Q000000_E_20070220_1759.TGD"}};
    for (const auto &c : cards) {
        const QByteArray data = readAll(QStringLiteral(CRONARCA_SAMPLES_DIR "/cards/") + QLatin1String(c.file));
        if (data.isEmpty()) {
            std::printf("sign verify %s skipped (no samples)\n", c.label);
            continue;
        }
        const Bytes bytes(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
        TTachoFile f;
        f.detect(bytes);
        if (!f.DriversParse(bytes) || checkDriverCardSignatures(f).answer != 0) {
            std::printf("sign verify %s not_verified\n", c.label);
            continue;
        }
        const double us = medianMicroseconds(300, [&] { (void)f.DriversSignatureCheck(false); });
        std::printf("sign verify card %s median_us %.1f\n", c.label, us);
    }

    {
        // Test roots in a program folder of their own.
        QTemporaryDir dir;
        const Gen1Chain chain1;
        const Gen2Chain chain2;
        auto write = [](const QString &path, const ByteVec &b) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char *>(b.data()), qint64(b.size())) == qint64(b.size());
        };
        QDir().mkpath(dir.path() + QStringLiteral("/certificati"));
        const QString previous = workdir();
        setWorkdir(dir.path());
        const ByteVec file = makeCardDownload(chain1, {.gen2Application = true, .gen2 = &chain2});
        TTachoFile f;
        const Bytes bytes(file.data(), file.size());
        f.detect(bytes);
        if (write(dir.path() + QStringLiteral("/EC_PK.bin"), chain1.rootKeyFile)
            && write(dir.path() + QStringLiteral("/certificati/root.bin"), chain2.rootCertificate) && f.DriversParse(bytes)
            && f.DriversSignatureCheck(false) == 0) {
            const double us = medianMicroseconds(100, [&] { (void)f.DriversSignatureCheck(false); });
            std::printf("sign verify card test_gen2_3efs median_us %.1f\n", us);
        }
        // A second-generation VU download of 1000 identical signed days: each copy is judged,
        // the signature is computed once.
        const VuBuild vu = makeGen2VuDownload(chain2);
        ByteVec big(vu.bytes.begin(), vu.bytes.begin() + long(vu.transfers[2]) - 2);
        const ByteVec day(vu.bytes.begin() + long(vu.transfers[1]) - 2, vu.bytes.begin() + long(vu.transfers[2]) - 2);
        for (int i = 1; i < 1000; ++i)
            big.insert(big.end(), day.begin(), day.end());
        big.insert(big.end(), vu.bytes.begin() + long(vu.transfers[2]) - 2, vu.bytes.end());
        TTachoFile v;
        const Bytes vb(big.data(), big.size());
        v.detect(vb);
        if (v.VehiclesParse(vb) && v.VehiclesSignatureCheck(v.genType, false) == 0) {
            const double us = medianMicroseconds(20, [&] { (void)v.VehiclesSignatureCheck(v.genType, false); });
            std::printf("sign verify vu test_gen2_1000_days median_us %.1f\n", us);
        }
        setWorkdir(previous);
    }

    const QByteArray root = readAll(workdir() + QStringLiteral("certificati/ERCA_Gen2_Root_1.bin"));
    TEccCertificate cert;
    EcPublicKey key;
    if (TEccCertificate::parse(Bytes(reinterpret_cast<const uint8_t *>(root.constData()), size_t(root.size())), cert)
        && cert.curve && key.load(*cert.curve, Bytes(cert.publicPoint))) {
        const double us = medianMicroseconds(300, [&] { (void)key.verify(Bytes(cert.body), Bytes(cert.signature)); });
        std::printf("sign verify ecdsa %s median_us %.1f\n", cert.curve->name, us);
    }
    return 0;
}
