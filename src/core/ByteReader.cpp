/*
 * Turns a failed bounds check into a DecodeError naming both sizes.
 */
#include "core/ByteReader.h"

void throwOverrun(size_t want, size_t have)
{
    throw DecodeError("read of " + std::to_string(want) + " bytes with only " + std::to_string(have) + " left");
}
