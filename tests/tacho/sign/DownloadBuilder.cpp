/*
 * Builds card and VU downloads in memory from fixed contents and the keys of a test chain. A card
 * download is a run of blocks, each with a five-byte header (file identifier, appendix, length)
 * before its data, so the search, removal and replacement helpers step from header to header. A VU
 * download is a run of transfers that start with 0x76 and a type byte and carry no overall length,
 * so their offsets are recorded while the bytes are written.
 */
#include "DownloadBuilder.h"

#include <stdexcept>

namespace {
// Big-endian; the low 16 bits are kept, so values must not exceed 65535. A size of 194 becomes 00
// C2.
void put16(ByteVec &v, size_t n)
{
    v.push_back(uint8_t(n >> 8));
    v.push_back(uint8_t(n));
}

void append(ByteVec &v, const ByteVec &more) { v.insert(v.end(), more.begin(), more.end()); }

// The length counts the data without the five header bytes: the 25-byte block 0x0002 starts 00 02
// 00 00 19.
void cardBlock(ByteVec &file, uint16_t fid, uint8_t appendix, const ByteVec &data)
{
    put16(file, fid);
    file.push_back(appendix);
    put16(file, data.size());
    append(file, data);
}

ByteVec filled(size_t n, uint8_t c) { return ByteVec(n, c); }

// EF contents: small, but each decodes as its EF.
ByteVec applicationIdentification(int generation, uint8_t cardType)
{
    ByteVec v{cardType, 0x00, 0x01, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00}; // driver card, no events or faults, 64-byte activity buffer
    v.push_back(0x00);                                                // places (one byte)
    if (generation == 2)
        append(v, ByteVec(7, 0x00));                                  // two-byte places, GNSS, conditions, VU records
    return v;
}

// The seed shifts the digits so that the two generations differ: seed 1 gives 23456789012345, seed
// 2 starts at 3.
ByteVec identification(uint8_t seed)
{
    ByteVec v = filled(143, 0x20);
    v[0] = 0x1A; // issuing nation
    for (size_t i = 1; i < 15; ++i)
        v[i] = uint8_t('0' + (i + seed) % 10);
    return v;
}

// Yields 68 bytes: 4 bytes of pointers and a 64-byte buffer, the size that
// applicationIdentification declares. The 16-byte day is padded with 48 zeros and must not outgrow
// 64.
ByteVec driverActivity(uint8_t seed)
{
    ByteVec v{0x00, 0x00, 0x00, 0x00};           // oldest and newest day at 0
    ByteVec day{0x00, 0x00, 0x00, 0x10,           // previous and own length
                0x5B, 0x21, 0xB0, 0x00,           // date
                0x00, 0x01, 0x00, 0x2A,           // presence counter, distance
                0x18, seed, 0x02, 0x3C};          // two activity changes
    append(v, day);
    append(v, ByteVec(64 - day.size(), 0x00));
    return v;
}

// Events, faults, vehicles used and places: no records (the application identification
// declares none), only their newest-record pointers and a byte that makes each block differ.
ByteVec emptyCyclicEf(size_t pointerSize, uint8_t seed)
{
    ByteVec v(pointerSize, 0x00);
    v.push_back(seed);
    return v;
}

struct SignedEfData {
    uint16_t fid;
    ByteVec gen1, gen2;
};
} // namespace

// Appendix 0x00 marks first-generation data and 0x01 its signature; 0x02 and 0x03 do the same for
// the second generation. Asking for the second application with a null opt.gen2 throws, so no
// partial file is returned.
ByteVec makeCardDownload(const Gen1Chain &chain, const CardBuildOptions &opt)
{
    // Both generations' contents are built whatever the options say. Places (0x0506) has a
    // one-byte pointer in the first and a two-byte one in the second, matching
    // applicationIdentification.
    const SignedEfData efs[] = {
        {0x0501, applicationIdentification(1, opt.cardType), applicationIdentification(2, opt.cardType)},
        {0x0520, identification(1), identification(2)},
        {0x0502, emptyCyclicEf(0, 0x31), emptyCyclicEf(0, 0x32)},
        {0x0503, emptyCyclicEf(0, 0x41), emptyCyclicEf(0, 0x42)},
        {0x0504, driverActivity(1), driverActivity(2)},
        {0x0505, emptyCyclicEf(2, 0x51), emptyCyclicEf(2, 0x52)},
        {0x0506, emptyCyclicEf(1, 0x61), emptyCyclicEf(2, 0x62)},
    };
    ByteVec file;
    cardBlock(file, 0x0002, 0x00, filled(25, 0x11));
    cardBlock(file, 0x0005, 0x00, filled(8, 0x22));
    cardBlock(file, 0xC100, 0x00, chain.deviceCertificate);
    cardBlock(file, 0xC108, 0x00, chain.msCertificate);
    for (const SignedEfData &e : efs) {
        cardBlock(file, e.fid, 0x00, e.gen1);
        // The signature covers the data without the block header and directly follows its data
        // block.
        if (opt.signatures)
            cardBlock(file, e.fid, 0x01, chain.device.sign(e.gen1));
    }
    if (opt.gen2Application) {
        if (!opt.gen2)
            throw std::logic_error("second-generation application without its chain");
        // Independent of opt.signatures, so a file can hold second-generation signatures without
        // certificates. 0xC108 occurs in both generations and differs by appendix.
        if (opt.gen2Certificates) {
            cardBlock(file, 0xC101, 0x02, opt.gen2->deviceCertificate);
            cardBlock(file, 0xC108, 0x02, opt.gen2->msCertificate);
        }
        for (const SignedEfData &e : efs) {
            cardBlock(file, e.fid, 0x02, e.gen2);
            if (opt.signatures)
                cardBlock(file, e.fid, 0x03, opt.gen2->device.sign(e.gen2));
        }
    }
    return file;
}

// In a file from makeCardDownload the headers start at 0 (length 25), 30 (length 8) and 43, so the
// data of block 0x0005 is at 35.
size_t cardBlockData(const ByteVec &file, uint16_t fid, uint8_t appendix)
{
    size_t p = 0;
    while (p + 5 <= file.size()) {
        const uint16_t f = uint16_t((file[p] << 8) | file[p + 1]);
        const size_t len = size_t((file[p + 3] << 8) | file[p + 4]);
        if (f == fid && file[p + 2] == appendix)
            return p + 5;
        p += 5 + len;
    }
    throw std::runtime_error("block not found");
}

// Blocks behind the cut move down by 5 + len bytes, so offsets taken for them earlier no longer
// hold.
void removeCardBlock(ByteVec &file, uint16_t fid, uint8_t appendix)
{
    const size_t at = cardBlockData(file, fid, appendix);
    const size_t len = size_t((file[at - 2] << 8) | file[at - 1]);
    file.erase(file.begin() + long(at - 5), file.begin() + long(at + len));
}

// Another length throws before a byte is changed. The signature block is not renewed, so changed
// data no longer matches it.
void replaceCardBlock(ByteVec &file, uint16_t fid, uint8_t appendix, const ByteVec &data)
{
    const size_t at = cardBlockData(file, fid, appendix);
    const size_t len = size_t((file[at - 2] << 8) | file[at - 1]);
    if (len != data.size())
        throw std::logic_error("replacement of another length");
    std::copy(data.begin(), data.end(), file.begin() + long(at));
}

// ---- VU downloads -------------------------------------------------------------------

namespace {
// The certificates take 2 x 194 = 388 bytes and the fields after them 105, so 493 bytes are
// returned, unsigned.
ByteVec gen1OverviewBody(const Gen1Chain &chain)
{
    ByteVec b = chain.msCertificate;
    append(b, chain.deviceCertificate);
    append(b, ByteVec(17, 'V'));                               // VIN
    ByteVec vrn{0x1A, 0x01};                                    // nation, code page
    append(vrn, ByteVec(13, 'R'));
    append(b, vrn);
    append(b, {0x5B, 0x21, 0xB0, 0x00});                        // current time
    append(b, {0x5B, 0x00, 0x00, 0x00, 0x5B, 0x21, 0x00, 0x00}); // downloadable period
    b.push_back(0x00);                                          // card slots
    append(b, ByteVec(4 + 18 + 36, 0x00));                      // previous download
    b.push_back(0x00);                                          // no locks
    b.push_back(0x00);                                          // no controls
    return b;
}

// The offset is taken between tag and body. In makeGen1VuDownload the first is 2; a default-signed
// overview has 493 + 128 = 621 bytes, so the second is 625.
void transfer(VuBuild &vu, uint8_t trep, const ByteVec &body)
{
    vu.bytes.push_back(0x76);
    vu.bytes.push_back(trep);
    vu.transfers.push_back(vu.bytes.size());
    append(vu.bytes, body);
}

ByteVec signedGen1(const RsaTestKey &key, ByteVec body)
{
    append(body, key.sign(body));
    return body;
}
} // namespace

VuBuild makeGen1VuDownload(const Gen1Chain &chain, const OverviewSigner &overviewSigner)
{
    VuBuild vu;
    ByteVec overview = gen1OverviewBody(chain);
    // An empty overviewSigner selects the default, which skips both certificates (388 bytes); a
    // given one receives the whole body and decides what to cover.
    const ByteVec sig = overviewSigner ? overviewSigner(chain.device, overview)
                                       : chain.device.sign(ByteVec(overview.begin() + 388, overview.end()));
    append(overview, sig);
    transfer(vu, 0x01, overview);

    ByteVec day{0x5B, 0x21, 0xB0, 0x00, 0x00, 0x10, 0x00}; // day, odometer
    append(day, {0x00, 0x00});                               // no card insertions
    append(day, {0x00, 0x02, 0x18, 0x00, 0x02, 0x3C});       // two activity changes
    day.push_back(0x00);                                     // no places
    append(day, {0x00, 0x00});                               // no specific conditions
    transfer(vu, 0x02, signedGen1(chain.device, day));

    ByteVec events{0x00, 0x00};    // no faults, no events
    append(events, ByteVec(9, 0)); // overspeeding control
    append(events, {0x00, 0x00});  // no overspeeding events, no time adjustments
    transfer(vu, 0x03, signedGen1(chain.device, events));

    ByteVec speed{0x00, 0x01};
    append(speed, ByteVec(64, 0x32)); // one block of speeds
    transfer(vu, 0x04, signedGen1(chain.device, speed));

    ByteVec technical(116 + 20, 0x41); // identification, paired sensor
    technical.push_back(0x00);         // no calibrations
    transfer(vu, 0x05, signedGen1(chain.device, technical));
    return vu;
}

namespace {
// Five header bytes (type, record size, count), then the records: the two activity changes become
// 01 00 02 00 02 18 00 02 3C.
ByteVec recordArray(uint8_t type, size_t recordSize, const std::vector<ByteVec> &records)
{
    ByteVec a{type};
    put16(a, recordSize);
    put16(a, records.size());
    for (const ByteVec &r : records) {
        if (r.size() != recordSize)
            throw std::logic_error("record of the wrong size");
        append(a, r);
    }
    return a;
}

ByteVec one(uint8_t type, const ByteVec &record) { return recordArray(type, record.size(), {record}); }
// The header keeps the record size although no record follows: none(0x0E, 99) gives 0E 00 63 00
// 00.
ByteVec none(uint8_t type, size_t recordSize) { return recordArray(type, recordSize, {}); }

// The signature covers the arrays with their headers but not its own array. Without sign, an empty
// 0x08 array remains: 08 00 00 00 00.
ByteVec signedGen2(const EcTestKey &key, ByteVec arrays, bool sign = true)
{
    const ByteVec sig = sign ? key.sign(arrays) : ByteVec();
    append(arrays, sign ? one(0x08, sig) : none(0x08, 0));
    return arrays;
}
} // namespace

// signActivities affects transfer 0x22 alone; the other four are signed regardless.
VuBuild makeGen2VuDownload(const Gen2Chain &chain, bool signActivities)
{
    VuBuild vu;
    // Kept apart from the certificates because the overview signature covers these eight arrays
    // and not the certificates.
    ByteVec signedPart;
    append(signedPart, one(0x0A, ByteVec(17, 'V')));                                   // VIN
    ByteVec vrn{0x1A, 0x01};
    append(vrn, ByteVec(13, 'R'));
    append(signedPart, one(0x0B, vrn));                                                // registration
    append(signedPart, one(0x03, {0x5B, 0x21, 0xB0, 0x00}));                           // current time
    append(signedPart, one(0x0C, {0x5B, 0x00, 0x00, 0x00, 0x5B, 0x21, 0x00, 0x00}));   // period
    append(signedPart, one(0x02, {0x00}));                                             // card slots
    append(signedPart, one(0x0D, ByteVec(4 + 19 + 36, 0x00)));                         // previous download
    append(signedPart, none(0x0E, 99));                                                // locks
    append(signedPart, none(0x0F, 32));                                                // controls
    ByteVec overview = one(0x04, chain.msCertificate);
    append(overview, one(0x04, chain.deviceCertificate));
    append(overview, signedPart);
    append(overview, one(0x08, chain.device.sign(signedPart)));
    transfer(vu, 0x21, overview);

    ByteVec day = one(0x06, {0x5B, 0x21, 0xB0, 0x00});
    append(day, one(0x05, {0x00, 0x10, 0x00}));
    append(day, none(0x0D, 131));
    append(day, recordArray(0x01, 2, {{0x18, 0x00}, {0x02, 0x3C}}));
    append(day, none(0x1C, 40));
    append(day, none(0x1D, 56));
    append(day, none(0x09, 5));
    transfer(vu, 0x22, signedGen2(chain.device, day, signActivities));

    // Empty arrays are written too, so the transfer shows five types although only 0x1A has a
    // record.
    ByteVec events = none(0x18, 86);
    append(events, none(0x19, 87));
    append(events, one(0x1A, ByteVec(9, 0x00)));
    append(events, none(0x1B, 32));
    append(events, none(0x1F, 99));
    transfer(vu, 0x23, signedGen2(chain.device, events));

    ByteVec speed = recordArray(0x11, 64, {ByteVec(64, 0x32)});
    transfer(vu, 0x24, signedGen2(chain.device, speed));

    ByteVec technical = one(0x20, ByteVec(118, 0x41));
    append(technical, none(0x21, 20));
    append(technical, none(0x22, 20));
    append(technical, none(0x23, 168));
    transfer(vu, 0x25, signedGen2(chain.device, technical));
    return vu;
}
