#pragma once
// Readers of the field types that card EFs share. All reads go through ByteReader.

#include "core/ByteReader.h"
#include "tacho/card/CardRecords.h"

#include <array>
#include <vector>

namespace cardfields {

// Fixed-layout fields of an EF: a block shorter than its layout leaves the missing
// fields zero, so they are read from a zero-padded copy. Blocks long enough are read
// in place.
class FixedLayout {
public:
    static constexpr size_t MaxLayout = 256;
    FixedLayout(Bytes block, size_t layoutSize);
    FixedLayout(const FixedLayout &) = delete;
    FixedLayout &operator=(const FixedLayout &) = delete;
    ByteReader reader() const { return ByteReader(m_view); }

private:
    std::array<uint8_t, MaxLayout> m_buf;
    Bytes m_view;
};

inline unsigned bcdByte(uint8_t b) { return unsigned(b >> 4) * 10 + (b & 0x0F); }

inline uint32_t readTimeReal(ByteReader &r) { return r.u32(); }
TDatef readDatef(ByteReader &r);
void readExtendedSerialNumber(ByteReader &r, TExtendedSerialNumber &rec);
void readName(ByteReader &r, TName &rec);
void readAddress(ByteReader &r, TAddress &rec);
void readHolderName(ByteReader &r, THolderName &rec);
void readVehicleRegistration(ByteReader &r, TVehicleRegistrationIdentification &rec);
void readCardNumber(ByteReader &r, int cardType, TCardNumber &rec);
// Card type, issuing member state and a card number split by that card type.
void readFullCardNumber(ByteReader &r, TFullCardNumber &rec);
// Four BCD digits as a number.
inline uint16_t readBcdCounter(ByteReader &r)
{
    Bytes b = r.take(2);
    return uint16_t(bcdByte(b[0]) * 100 + bcdByte(b[1]));
}

// The record area of an EF that starts at `offset` (empty when the block is shorter).
inline ByteReader recordsFrom(Bytes data, size_t offset)
{
    return ByteReader(data.size() > offset ? data.subspan(offset) : Bytes());
}

// The 46-byte layout of a control record (driver card EF_Control_Activity_Data and
// the records of a control card).
void readControlActivityRecord(ByteReader &r, TControlActivityRecord &rec);

// Reads `count` records of recSize bytes each, keeping those that `decode` fills and
// accepts (empty slots are refused). The records must lie inside the block: a count
// that runs past it is a decoding error, so a wrong count never reads foreign bytes.
template <class Rec, class Decode>
void readRecords(ByteReader &r, size_t count, size_t recSize, std::vector<Rec> &out, Decode decode)
{
    if (count > r.remaining() / recSize)
        throw DecodeError("record count runs past the block");
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        ByteReader one = r.sub(recSize);
        Rec item;
        if (decode(one, item))
            out.push_back(std::move(item));
    }
}

} // namespace cardfields
