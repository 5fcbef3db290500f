/*
 * Checks the signatures of a decoded card or vehicle unit download and lists every outcome in a
 * report. guarded() creates a ReportBuilder, hands it to the check for the card or unit, and turns
 * the result into a report. Each check first verifies the certificate chain in a local TTachoRSA
 * or TTachoEcc object, then passes the blocks one by one to ReportBuilder::block, whose callbacks
 * find the signed bytes and verify them with that same object. The chain must come first, since
 * its outcome decides whether blocks are verified at all.
 */
#include "tacho/sign/SignatureCheck.h"

#include "core/Codec.h"
#include "tacho/sign/TTachoEcc.h"
#include "tacho/TTachoFile.h"
#include "tacho/sign/TTachoRSA.h"
#include "tacho/card/CardEFs.h"
#include "tacho/vu/VuObjects.h"

#include <algorithm>
#include <set>

namespace {
// ---- signed card EFs, in the order they are checked ---------------------------------

struct SignedEf {
    // Compared with the fileId of the decoded signature: the signature counts as present only when
    // the two are equal.
    int signId;
    const char *name;
    bool driverCardNeeds; // every driver card download carries it, signed: cutting it out must fail
    // The data getters answer null for an absent EF. The signature getters return a reference in
    // either case, which is why presence of a signature is told by its fileId.
    const TSignedCardEF *(*data1)(const TTachoFile &);
    const TDriversSignature &(*sig1)(const TTachoFile &);
    const TSignedCardEF *(*data2)(const TTachoFile &);
    const TDriversSignature2 &(*sig2)(const TTachoFile &);
};

// Builds four member names from F: EF_Places gives EF_Places, EF_Places_Signature, EF_Places2 and
// EF_Places_Signature2. TTachoFile has to keep this naming pattern, and the text of F is also the
// block name in the report.
#define SIGNED_EF(ID, F, NEEDED)                                                              \
    SignedEf                                                                                  \
    {                                                                                         \
        ID, #F, NEEDED, [](const TTachoFile &t) -> const TSignedCardEF * { return t.F.get(); },       \
            [](const TTachoFile &t) -> const TDriversSignature & { return t.F##_Signature; }, \
            [](const TTachoFile &t) -> const TSignedCardEF * { return (t.F##2).get(); },        \
            [](const TTachoFile &t) -> const TDriversSignature2 & { return t.F##_Signature2; } \
    }

// One table serves both generations. Its order is also the order of the report and decides which
// blocks are skipped once one has failed.
const SignedEf signedEfs[] = {
    SIGNED_EF(EF_APPLICATION_IDENTIFICATION_SIGN_FID, EF_Application_Identification, false),
    SIGNED_EF(EF_IDENTIFICATION_SIGN_FID, EF_Identification, true),
    SIGNED_EF(EF_EVENTS_DATA_SIGN_FID, EF_Events_Data, true),
    SIGNED_EF(EF_FAULTS_DATA_SIGN_FID, EF_Faults_Data, true),
    SIGNED_EF(EF_DRIVER_ACTIVITY_DATA_SIGN_FID, EF_Driver_Activity_Data, true),
    SIGNED_EF(EF_VEHICLES_USED_SIGN_FID, EF_Vehicles_Used, true),
    SIGNED_EF(EF_PLACES_SIGN_FID, EF_Places, true),
    SIGNED_EF(EF_CONTROL_ACTIVITY_DATA_SIGN_FID, EF_Control_Activity_Data, false),
    SIGNED_EF(EF_SPECIFIC_CONDITIONS_SIGN_FID, EF_Specific_Conditions, false),
    SIGNED_EF(EF_CARD_DOWNLOAD_DC_SIGN_FID, EF_Card_Download, false),
    SIGNED_EF(EF_DRIVING_LECENCE_INFO_SIGN_FID, EF_Driving_Licence_Info, false),
    SIGNED_EF(EF_CURRENT_USAGE_SIGN_FID, EF_Current_Usage, false),
};
#undef SIGNED_EF

const QString noCertificate = QStringLiteral("certificate chain not verified");
const QString badSignature = QStringLiteral("signature does not verify");

// A view of the first size bytes, not a copy, so v must outlive it. The size is clamped to what v
// holds: with 10 bytes stored, 12 gives 10 and -1 gives an empty view.
Bytes bytesOf(const std::vector<uint8_t> &v, int size)
{
    return Bytes(v.data(), std::min(v.size(), size_t(std::max(size, 0))));
}

// Collects items in the order they are added, together with the overall result. Only an item added
// as not verified clears ok; unsigned items leave it alone, and skipped ones follow a failure that
// has already cleared it.
class ReportBuilder {
public:
    TSignatureReport report;
    bool ok = true;

    void add(TSignatureItem::Kind kind, int gen, const QString &name, const QString &key, bool verified,
             const QString &reason = {})
    {
        TSignatureItem it;
        it.kind = kind;
        it.generation = gen;
        it.name = name;
        it.key = key;
        it.state = verified ? TSignatureItem::Verified : TSignatureItem::Failed;
        // The reason is dropped for verified items, so callers can pass lastError or a default
        // text without testing the outcome first.
        if (!verified)
            it.reason = reason;
        report.items.push_back(it);
        ok = ok && verified;
    }
    // Does not touch ok: an optional EF without a signature shows up in the report but does not
    // change the answer.
    void addUnsigned(int gen, const QString &name)
    {
        TSignatureItem it;
        it.kind = TSignatureItem::Block;
        it.generation = gen;
        it.name = name;
        it.state = TSignatureItem::Unsigned;
        it.reason = QStringLiteral("no signature block");
        report.items.push_back(it);
    }
    // A signed block. prepare(data, signature, scratch, why) finds the signed bytes and the
    // signature; verify(data, signature) checks them. After the first block that failed the
    // rest are not checked: a failed file needs no more proof, and a crafted file of
    // countless transfers must not cost countless checks. A block identical to one
    // already verified (same bytes, same signature) is not checked again.
    template <class Prepare, class Verify>
    void block(int gen, const QString &name, bool chainOk, Prepare prepare, Verify verify)
    {
        // Tested before blockFailed, so with a broken chain each block is listed as failed rather
        // than skipped. No signature is computed here, and blockFailed stays as it was.
        if (!chainOk) {
            add(TSignatureItem::Block, gen, name, {}, false, noCertificate);
            return;
        }
        if (blockFailed) {
            TSignatureItem it;
            it.generation = gen;
            it.name = name;
            it.state = TSignatureItem::Skipped;
            it.reason = QStringLiteral("not checked after an earlier failure");
            report.items.push_back(it);
            return;
        }
        Bytes data, signature;
        // data may be a view into scratch, so scratch has to live here, beyond the return of
        // prepare, until verify is done.
        std::vector<uint8_t> scratch;
        // The default reason, which holds when verify refuses. prepare overwrites it when it gives
        // up for a reason of its own.
        QString why = badSignature;
        bool good = prepare(data, signature, scratch, why);
        if (good) {
            // The key is the 32-byte SHA-256 of the data followed by the signature, so a 64-byte
            // signature makes a key of 96 bytes. The digest has a fixed length, so the border
            // between the two parts is never ambiguous, and large transfers need not be stored.
            std::vector<uint8_t> key = shaForKeyBits(256, data);
            key.insert(key.end(), signature.begin(), signature.end());
            // A known key short-circuits verify. Only pairs that passed are inserted, so a failure
            // is never remembered as a success.
            good = verified.count(key) || verify(data, signature);
            if (good)
                verified.insert(std::move(key));
        }
        add(TSignatureItem::Block, gen, name, {}, good, why);
        blockFailed = blockFailed || !good;
    }

private:
    bool blockFailed = false;
    std::set<std::vector<uint8_t>> verified;

public:
    // The answer is 0 when no item failed and 1 otherwise. Call it last, since the report is
    // returned as a copy and later items would not reach it.
    TSignatureReport finish()
    {
        report.answer = ok ? 0 : 1;
        return report;
    }
};

QString hexOf(Bytes b) { return QString::fromStdString(toHex(b)); }

// ---- which signed EFs a card download must carry -------------------------------------

// A driver card download, as the card declares itself; a download without either
// identification is taken for one, as the decoder does.
bool isDriverCard(const TTachoFile &f)
{
    // The first identification present decides alone: application identification before card
    // identification, and within each the first generation before the second.
    if (f.EF_Application_Identification)
        return f.EF_Application_Identification->typeOfTachographCardId == DRIVER_CARD;
    if (f.EF_Application_Identification2)
        return f.EF_Application_Identification2->typeOfTachographCardId == DRIVER_CARD;
    if (f.EF_Identification)
        return f.EF_Identification->cardType == DRIVER_CARD;
    if (f.EF_Identification2)
        return f.EF_Identification2->cardType == DRIVER_CARD;
    return true;
}

// An EF and its signature block must come together. An EF that every driver card download
// carries may not be left out, nor come without its signature: otherwise whole signed blocks
// could be cut out of a genuine download and the rest would still pass. Optional EFs may
// come unsigned. Answers whether both are there, so that the signature is to be checked.
bool blockAndSignaturePresent(ReportBuilder &rb, int gen, const SignedEf &e, bool hasData, bool hasSignature,
                              bool driverCard)
{
    const QString name = QString::fromLatin1(e.name);
    const bool needed = driverCard && e.driverCardNeeds;
    if (hasData && hasSignature)
        return true;
    // A signature without its data fails even for an optional EF. On a driver card, an absent
    // EF_Places is reported as missing, an absent EF_Card_Download adds no item, and an
    // EF_Card_Download without signature is listed as unsigned. These failures go through add()
    // and not block(), so they clear the overall result but do not cause later blocks to be
    // skipped.
    if (!hasData && (hasSignature || needed))
        rb.add(TSignatureItem::Block, gen, name, {}, false, QStringLiteral("missing"));
    else if (hasData && needed)
        rb.add(TSignatureItem::Block, gen, name, {}, false, QStringLiteral("missing signature"));
    else if (hasData)
        rb.addUnsigned(gen, name);
    return false;
}

// ---- first generation ---------------------------------------------------------------

void rootKeyItem(ReportBuilder &rb, const TTachoRSA &rsa)
{
    // Reports the state rsa has right after construction; the callers load nothing in between. The
    // identifier is shown only when a root key is loaded.
    rb.add(TSignatureItem::RootKey, 1, QStringLiteral("root"),
           rsa.rootKeyIsLoaded() ? hexOf(Bytes(rsa.ercakeyIdentifier)) : QString(), rsa.rootKeyIsLoaded(),
           rsa.lastError);
}

// The Member State certificate (memberState) or the card or VU certificate (role).
void rsaCertificateItem(ReportBuilder &rb, TTachoRSA &rsa, bool memberState, const QString &role, const uint8_t *cert,
                        size_t size)
{
    // With no certificate neither init function is called, and size is not looked at, so callers
    // may pass any size along with null.
    if (!cert) {
        rb.add(TSignatureItem::Certificate, 1, role, {}, false, QStringLiteral("certificate missing"));
        return;
    }
    const Bytes raw(cert, size);
    // The init call must come before content is read, because it is what fills the certificate.
    // Callers handle the Member State certificate first, since its key is the one that signs the
    // device certificate.
    const bool v = memberState ? rsa.initCaCertificate(raw) : rsa.initDeviceCertificate(raw);
    const TCertificate &content = memberState ? rsa.caCertificate : rsa.deviceCertificate;
    rb.add(TSignatureItem::Certificate, 1, role, v ? hexOf(Bytes(content.keyIdentifier)) : QString(), v, rsa.lastError);
}

void checkCardGen1(const TTachoFile &f, ReportBuilder &rb)
{
    TTachoRSA rsa;
    rootKeyItem(rb, rsa);
    // sizeof does not evaluate its operand, so taking the size through EF_CA_Certificate is fine
    // even when that pointer is null. The same holds for the card certificate below.
    rsaCertificateItem(rb, rsa, true, QStringLiteral("member-state"),
                       f.EF_CA_Certificate ? f.EF_CA_Certificate->MemberStateCertificate : nullptr,
                       sizeof f.EF_CA_Certificate->MemberStateCertificate);
    rsaCertificateItem(rb, rsa, false, QStringLiteral("card"),
                       f.EF_Card_Certificate ? f.EF_Card_Certificate->cardCertificate : nullptr,
                       sizeof f.EF_Card_Certificate->cardCertificate);
    // Read after both certificates have been tried; the value then applies to all blocks of this
    // generation.
    const bool chainOk = rsa.deviceCertificateIsVerified();
    const bool driverCard = isDriverCard(f);
    for (const SignedEf &e : signedEfs) {
        const TSignedCardEF *ef = e.data1(f);
        const TDriversSignature &sig = e.sig1(f);
        if (!blockAndSignaturePresent(rb, 1, e, ef, sig.fileId == e.signId, driverCard))
            continue;
        // The callbacks capture ef and sig by reference, which works because block() calls them
        // before it returns. Both views point into the file, so scratch is not needed.
        rb.block(
            1, QString::fromLatin1(e.name), chainOk,
            [&](Bytes &data, Bytes &signature, std::vector<uint8_t> &, QString &) {
                data = bytesOf(ef->rawData, ef->rawSize);
                signature = Bytes(sig.buf);
                return true;
            },
            [&](Bytes data, Bytes signature) { return rsa.checkSignature(data, signature); });
    }
}

// ---- second generation --------------------------------------------------------------

// The chain of a second-generation download: root, Member State and device certificates.
void eccChain(ReportBuilder &rb, TTachoEcc &ecc, const QString &role, const std::vector<uint8_t> *caCert,
              const std::vector<uint8_t> *deviceCert)
{
    if (!caCert || caCert->empty()) {
        rb.add(TSignatureItem::Certificate, 2, QStringLiteral("member-state"), {}, false,
               QStringLiteral("certificate missing"));
    } else {
        // Must run before the root item is added: the root is found through the reference in this
        // certificate, and the call also sets rootFileName. This is why the root comes after the
        // certificate here, unlike in the first generation, where it is reported on its own.
        const bool v = ecc.initCaCertificate(Bytes(*caCert));
        // The references are used only when the profile identifier is not negative. Otherwise no
        // root item is added and the certificate is listed with an empty key.
        if (ecc.caCertificate.certificateProfileIdentifier >= 0)
            rb.add(TSignatureItem::RootKey, 2, QStringLiteral("root"),
                   keyReferenceText(ecc.caCertificate.certificateAuthorityReference), !ecc.rootFileName.isEmpty(),
                   QStringLiteral("no root certificate with this reference"));
        rb.add(TSignatureItem::Certificate, 2, QStringLiteral("member-state"),
               ecc.caCertificate.certificateProfileIdentifier >= 0
                   ? keyReferenceText(ecc.caCertificate.certificateHolderReference)
                   : QString(),
               v, ecc.lastError);
    }
    if (!deviceCert || deviceCert->empty()) {
        rb.add(TSignatureItem::Certificate, 2, role, {}, false, QStringLiteral("certificate missing"));
        return;
    }
    // Tried even when the Member State certificate is missing or failed, so the report has an
    // entry for both certificates.
    const bool v = ecc.initDeviceCertificate(Bytes(*deviceCert));
    rb.add(TSignatureItem::Certificate, 2, role,
           ecc.deviceCertificate.certificateProfileIdentifier >= 0
               ? keyReferenceText(ecc.deviceCertificate.certificateHolderReference)
               : QString(),
           v, ecc.lastError);
}

// Whether the file holds anything of the second-generation application.
bool hasGen2Application(const TTachoFile &f)
{
    // One piece is enough. A file with a single second-generation EF and no certificates answers
    // true, and eccChain then reports both certificates as missing.
    if (f.EF_CA_Certificate2 || f.EF_Card_Certificate2)
        return true;
    return std::any_of(std::begin(signedEfs), std::end(signedEfs), [&](const SignedEf &e) { return e.data2(f); });
}

void checkCardGen2(const TTachoFile &f, ReportBuilder &rb)
{
    TTachoEcc ecc;
    eccChain(rb, ecc, QStringLiteral("card"), f.EF_CA_Certificate2 ? &f.EF_CA_Certificate2->MemberStateCertificate : nullptr,
             f.EF_Card_Certificate2 ? &f.EF_Card_Certificate2->cardCertificate : nullptr);
    const bool chainOk = ecc.deviceCertificateIsVerified();
    const bool driverCard = isDriverCard(f);
    for (const SignedEf &e : signedEfs) {
        const TSignedCardEF *ef = e.data2(f);
        const TDriversSignature2 &sig = e.sig2(f);
        if (!blockAndSignaturePresent(rb, 2, e, ef, sig.fileId == e.signId, driverCard))
            continue;
        rb.block(
            2, QString::fromLatin1(e.name), chainOk,
            [&](Bytes &data, Bytes &signature, std::vector<uint8_t> &, QString &why) {
                // ssize is the stated length while buf has a fixed size. Without this test a
                // longer signature would give a view running past the end of buf.
                if (sig.ssize > sizeof sig.buf) {
                    why = QStringLiteral("signature of %1 bytes not kept whole").arg(sig.ssize);
                    return false;
                }
                data = bytesOf(ef->rawData, ef->rawSize);
                signature = Bytes(sig.buf, sig.ssize);
                return true;
            },
            [&](Bytes data, Bytes signature) { return ecc.checkSignature(data, signature); });
    }
}

// ---- VU downloads -------------------------------------------------------------------

constexpr size_t VU_CERTIFICATES_SIZE = 2 * CERTIFICATE_SIZE;

QString dayName(const TVehicle_Activities &a)
{
    // Keeps the first ten characters of the ISO text, the date without the time of day. Two
    // transfers of the same day therefore share a name.
    return QStringLiteral("vu-activities-%1").arg(UnixToDateTime(a.downloadedDayDate).toIso().left(10));
}

// Each transfer with its name and whether it is the overview.
template <class F>
void forEachTransfer(const TTachoFile &f, F fn)
{
    // Passed on even when null, so that the callers can report a missing overview. The other
    // transfers are optional and are left out when absent, so fn sees null for the overview only.
    fn(QStringLiteral("vu-overview"), static_cast<const TVuSignedData *>(f.VuOverview.get()), true);
    for (const auto &day : f.VuActivities)
        if (day)
            fn(dayName(*day), static_cast<const TVuSignedData *>(day.get()), false);
    if (f.VuEventFault)
        fn(QStringLiteral("vu-events-faults"), static_cast<const TVuSignedData *>(f.VuEventFault.get()), false);
    if (f.VuDetailedSpeedData)
        fn(QStringLiteral("vu-detailed-speed"), static_cast<const TVuSignedData *>(f.VuDetailedSpeedData.get()),
           false);
    if (f.VuTechnicalData)
        fn(QStringLiteral("vu-technical-data"), static_cast<const TVuSignedData *>(f.VuTechnicalData.get()), false);
}

// First generation: the transfer's bytes after its tag, without the signature at the end
// and, for the overview, without the two certificates at the start.
bool gen1SignedBytes(const TVuSignedData &t, bool overview, Bytes &out, QString &why)
{
    const Bytes raw = bytesOf(t.rawData, t.rawSize);
    const size_t skip = overview ? VU_CERTIFICATES_SIZE : 0;
    // Keeps the unsigned subtraction below from wrapping. With a 128-byte signature, a 1000-byte
    // activities transfer yields its first 872 bytes; the overview also loses the certificates at
    // its start.
    if (raw.size() < skip + RSA_SIGNATURE_SIZE) {
        why = QStringLiteral("transfer too short");
        return false;
    }
    out = raw.subspan(skip, raw.size() - skip - RSA_SIGNATURE_SIZE);
    return true;
}

// Second generation, overview: the signature covers the record arrays from the vehicle
// identification number to the control activities, headers included, as the VU sent them.
// The decoder keeps the arrays' headers and records in the overview descriptors.
std::vector<uint8_t> gen2OverviewSignedBytes(const TTachoFile &f)
{
    std::vector<uint8_t> out;
    // The order of this list is part of what was signed: moving, adding or dropping an array
    // changes the bytes and the signature no longer verifies. An array without records still
    // contributes its header.
    for (const TRecordArray *ra :
         {&f.VehicleIdentificationNumberRA, &f.VehicleRegistrationNumberRA, &f.CurrentDateTimeRA,
          &f.VuDownloadablePeriodRA, &f.CardSlotsStatusRA, &f.VuDownloadActivityDataRA, &f.VuCompanyLocksRA,
          &f.VuControlActivityRA}) {
        // Writes the five header bytes back, numbers big-endian: one record of 17 bytes gives the
        // type, then 00 11 and 00 01, then the 17 bytes.
        out.push_back(uint8_t(ra->recordType));
        out.push_back(uint8_t(ra->recordSize >> 8));
        out.push_back(uint8_t(ra->recordSize));
        out.push_back(uint8_t(ra->noOfRecords >> 8));
        out.push_back(uint8_t(ra->noOfRecords));
        out.insert(out.end(), ra->records.begin(), ra->records.end());
    }
    return out;
}

// Second generation, other transfers: all their bytes but the signature array at the end.
bool gen2SignedBytes(const TVuSignedData &t, Bytes &out, QString &why)
{
    const Bytes raw = bytesOf(t.rawData, t.rawSize);
    constexpr size_t header = 5; // recordType, recordSize, noOfRecords
    const size_t sigSize = size_t(std::max(t.ssize, 0));
    // Must precede the subtraction, which would wrap around for a transfer shorter than its
    // signature array.
    if (raw.size() < header + sigSize) {
        why = QStringLiteral("transfer too short");
        return false;
    }
    // Start of the signature array, counted from the end. For 1000 bytes and a 64-byte signature
    // it is 931: the type is at 931, the record size at 932, the count at 934 and the signature
    // from 936 to 999.
    const size_t at = raw.size() - header - sigSize;
    // Confirms that the decoded signature size fits the raw layout: the header found there must
    // state that size and exactly one record. Otherwise the cut would fall in the wrong place.
    if (readBigEndianUInt2(raw.subspan(at + 1)) != sigSize || readBigEndianUInt2(raw.subspan(at + 3)) != 1) {
        why = QStringLiteral("signature array not at the end of the transfer");
        return false;
    }
    out = raw.first(at);
    return true;
}

Bytes signatureOf(const TVuSignedData &t) { return bytesOf(t.signature, t.ssize); }

void checkVuGen1(const TTachoFile &f, ReportBuilder &rb)
{
    TTachoRSA rsa;
    rootKeyItem(rb, rsa);
    const TVuOverview *o = f.VuOverview.get();
    // The certificates travel in the overview. Without one, both are reported as missing, the
    // chain stays unverified, and the loop below adds a missing transfer as well.
    rsaCertificateItem(rb, rsa, true, QStringLiteral("member-state"), o ? o->memberStateCertificate.data() : nullptr,
                       o ? o->memberStateCertificate.size() : 0);
    rsaCertificateItem(rb, rsa, false, QStringLiteral("vu"), o ? o->vuCertificate.data() : nullptr,
                       o ? o->vuCertificate.size() : 0);
    const bool chainOk = rsa.deviceCertificateIsVerified();
    forEachTransfer(f, [&](const QString &name, const TVuSignedData *t, bool overview) {
        if (!t) {
            rb.add(TSignatureItem::Block, 1, name, {}, false, QStringLiteral("transfer missing"));
            return;
        }
        rb.block(
            1, name, chainOk,
            [&](Bytes &data, Bytes &signature, std::vector<uint8_t> &, QString &why) {
                // The signature comes from the decoded field, while the signed bytes are cut from
                // the raw transfer.
                signature = signatureOf(*t);
                return gen1SignedBytes(*t, overview, data, why);
            },
            [&](Bytes data, Bytes signature) { return rsa.checkSignature(data, signature); });
    });
}

void checkVuGen2(const TTachoFile &f, ReportBuilder &rb)
{
    TTachoEcc ecc;
    const TVuOverview *o = f.VuOverview.get();
    eccChain(rb, ecc, QStringLiteral("vu"), o ? &o->memberStateCertificate : nullptr, o ? &o->vuCertificate : nullptr);
    const bool chainOk = ecc.deviceCertificateIsVerified();
    forEachTransfer(f, [&](const QString &name, const TVuSignedData *t, bool overview) {
        if (!t) {
            rb.add(TSignatureItem::Block, 2, name, {}, false, QStringLiteral("transfer missing"));
            return;
        }
        rb.block(
            2, name, chainOk,
            [&](Bytes &data, Bytes &signature, std::vector<uint8_t> &scratch, QString &why) {
                // Tested first because the helpers clamp a negative size to zero, which would hide
                // the real reason behind a layout error.
                if (t->ssize <= 0) {
                    why = QStringLiteral("no signature");
                    return false;
                }
                signature = signatureOf(*t);
                if (!overview)
                    return gen2SignedBytes(*t, data, why);
                // The overview is rebuilt from its decoded arrays instead of being cut from the
                // raw bytes. The result goes into the scratch buffer owned by block(), so data
                // remains valid after this callback has returned.
                scratch = gen2OverviewSignedBytes(f);
                data = Bytes(scratch);
                return true;
            },
            [&](Bytes data, Bytes signature) { return ecc.checkSignature(data, signature); });
    });
}

template <class Fn>
TSignatureReport guarded(Fn fn)
{
    // Declared outside the try block, so the items gathered before an exception stay in the
    // report. The item added by the handler, with generation 0, turns the answer into 1.
    ReportBuilder rb;
    try {
        fn(rb);
    } catch (const std::exception &e) {
        // Any error while checking (a short read, memory) counts as a failed check.
        rb.add(TSignatureItem::Block, 0, QStringLiteral("check"), {}, false, QString::fromLocal8Bit(e.what()));
    }
    return rb.finish();
}
} // namespace

TSignatureReport checkDriverCardSignatures(const TTachoFile &file)
{
    return guarded([&](ReportBuilder &rb) {
        // Both generations write to the same builder. A first-generation block that fails
        // verification therefore causes second-generation blocks to be skipped if their chain
        // holds, while the certificates of that chain are still checked and listed.
        checkCardGen1(file, rb);
        // A second-generation card also carries the first-generation application, and both
        // are archived: each is judged along its own chain. Second-generation data without
        // their certificates cannot be authentic.
        if (hasGen2Application(file))
            checkCardGen2(file, rb);
    });
}

TSignatureReport checkVehicleUnitSignatures(const TTachoFile &file, int genType)
{
    return guarded([&](ReportBuilder &rb) {
        // Any value other than 2 is handled as first generation.
        if (genType == 2)
            checkVuGen2(file, rb);
        else
            checkVuGen1(file, rb);
    });
}

QString signatureItemLine(const TSignatureItem &item)
{
    // Both arrays are indexed by enum values, so their order must follow the declarations in
    // TSignatureItem, and a new enumerator needs a text here.
    static const char *const kinds[] = {"root", "certificate", "block"};
    static const char *const states[] = {"verified", "failed", "unsigned", "skipped"};
    // Tab-separated fields: kind, generation, name, key, state and, unless verified, the reason. A
    // root or certificate without a key gets "-", which keeps the columns aligned.
    QStringList fields{QString::fromLatin1(kinds[item.kind]), QString::number(item.generation), item.name,
                       item.kind == TSignatureItem::Block ? QString() : (item.key.isEmpty() ? QStringLiteral("-") : item.key),
                       QString::fromLatin1(states[item.state])};
    // Blocks have no key column, so the empty placeholder at index 3 is taken out: a verified
    // EF_Places of the first generation gives block, 1, EF_Places, verified.
    if (item.kind == TSignatureItem::Block)
        fields.removeAt(3);
    if (!item.reason.isEmpty() && item.state != TSignatureItem::Verified)
        fields << item.reason;
    return fields.join(u'\t');
}
