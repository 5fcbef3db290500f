/*
 * Decodes a second-generation certificate in one forward pass, each element read in its fixed
 * place. The helpers report trouble by throwing, Malformed for a wrong structure and DecodeError
 * for data that ends too soon, and parse turns both into false plus a reason. No signature is
 * checked here: a certificate that parses is well formed and nothing more.
 */
#include "tacho/sign/TEccCertificate.h"

#include "core/Codec.h"

#include <algorithm>

namespace {
struct Tlv {
    uint32_t tag = 0;
    Bytes value;
    Bytes whole; // tag, length and value
};

// One BER-TLV element with a one- or two-byte tag; throws DecodeError when it runs past the data.
Tlv readTlv(ByteReader &r)
{
    // The start is kept so that whole can include the tag and length bytes, which the certificate
    // signature covers for the body.
    const size_t start = r.pos();
    Tlv t;
    t.tag = r.u8();
    // Five low bits set mean that the tag goes on in the next byte: 7F 4E becomes 0x7F4E, while 42
    // stays a one-byte tag.
    if ((t.tag & 0x1F) == 0x1F)
        t.tag = (t.tag << 8) | r.u8();
    uint32_t len = r.u8();
    // A first byte below 0x80 is the length itself; 81 C8 gives 200 and 82 01 2C gives 300.
    if (len == 0x81)
        len = r.u8();
    else if (len == 0x82)
        len = r.u16();
    else if (len > 0x80)
        throw DecodeError("unsupported length form");
    t.value = r.take(len);
    t.whole = r.data().subspan(start, r.pos() - start);
    return t;
}

struct Malformed {
    QString why;
};

Tlv expect(ByteReader &r, uint32_t tag, const char *element)
{
    // Tested before reading, so an absent element is reported by name and not as data that runs
    // out.
    if (r.atEnd())
        throw Malformed{QStringLiteral("%1 missing").arg(QLatin1String(element))};
    const Tlv t = readTlv(r);
    if (t.tag != tag)
        throw Malformed{QStringLiteral("%1 not found where expected").arg(QLatin1String(element))};
    return t;
}

template <size_t N>
void fixed(const Tlv &t, std::array<uint8_t, N> &dst, const char *element)
{
    // The target array has a fixed size, so a shorter or longer value is refused, never padded or
    // cut.
    if (t.value.size() != N)
        throw Malformed{QStringLiteral("%1 has length %2, not %3").arg(QLatin1String(element)).arg(t.value.size()).arg(N)};
    std::copy(t.value.begin(), t.value.end(), dst.begin());
}

uint32_t date(const Tlv &t, const char *element)
{
    std::array<uint8_t, 4> b{};
    fixed(t, b, element);
    return readBigEndianUInt4(Bytes(b));
}

void parseBody(Bytes contents, TEccCertificate &c)
{
    ByteReader r(contents);
    const Tlv cpi = expect(r, 0x5F29, "profile identifier");
    if (cpi.value.size() != 1 || cpi.value[0] != 0x00)
        throw Malformed{QStringLiteral("unknown certificate profile")};
    c.certificateProfileIdentifier = cpi.value[0];
    fixed(expect(r, 0x42, "authority reference"), c.certificateAuthorityReference, "authority reference");
    fixed(expect(r, 0x5F4C, "holder authorisation"), c.certificateHolderAuthorization, "holder authorisation");

    const Tlv key = expect(r, 0x7F49, "public key");
    // The value of the key element is itself a run of elements, so it gets its own reader and its
    // own check for leftovers.
    ByteReader k(key.value);
    const Tlv oid = expect(k, 0x06, "domain parameters");
    const Tlv point = expect(k, 0x86, "public point");
    if (!k.atEnd())
        throw Malformed{QStringLiteral("unexpected data in the public key")};
    c.domainParameters.assign(oid.value.begin(), oid.value.end());
    c.publicPoint.assign(point.value.begin(), point.value.end());
    // An unknown curve does not fail the parse; the pointer stays null and TTachoEcc refuses the
    // certificate later.
    c.curve = curveForOid(oid.value);

    fixed(expect(r, 0x5F20, "holder reference"), c.certificateHolderReference, "holder reference");
    c.effectiveDate = date(expect(r, 0x5F25, "effective date"), "effective date");
    c.expirationDate = date(expect(r, 0x5F24, "expiration date"), "expiration date");
    if (!r.atEnd())
        throw Malformed{QStringLiteral("unexpected data after the expiration date")};
}
} // namespace

bool TEccCertificate::parse(Bytes raw, TEccCertificate &out, QString *why)
{
    out = TEccCertificate();
    try {
        ByteReader outer(raw);
        ByteReader inner(raw);
        // Without the 7F21 wrapper, inner still reads from the start of raw, where the body is
        // then expected.
        if (raw.size() >= 2 && raw[0] == 0x7F && raw[1] == 0x21) {
            const Tlv wrapper = readTlv(outer);
            inner = ByteReader(wrapper.value);
        }
        const Tlv body = expect(inner, 0x7F4E, "certificate body");
        const Tlv sig = expect(inner, 0x5F37, "signature");
        parseBody(body.value, out);
        // The elements are views into raw; copying them lets the certificate outlive the caller's
        // buffer.
        out.body.assign(body.whole.begin(), body.whole.end());
        out.signature.assign(sig.value.begin(), sig.value.end());
        return true;
    } catch (const Malformed &m) {
        if (why)
            *why = m.why;
    } catch (const DecodeError &) {
        if (why)
            *why = QStringLiteral("certificate runs past its data");
    }
    // Clears what parseBody had filled in before it threw, so a failed parse leaves no partial
    // certificate.
    out = TEccCertificate();
    return false;
}

QString keyReferenceText(const KeyReference &ref) { return QString::fromStdString(toHex(Bytes(ref))); }
