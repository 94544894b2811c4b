/*
 * Writes and reads a ByteTriple byte by byte; both loops follow the array order, so each byte
 * returns to the place it came from.
 */
#pragma once
#include "database/ByteTriple.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

// Three bytes on the wire, in order.
inline void writeTriple(ActionWriter& out, const Database::ByteTriple& triple)
{
    for (const std::uint8_t byte : triple.bytes) {
        out.u8(byte);
    }
}

inline void readTriple(ActionReader& in, Database::ByteTriple& triple)
{
    for (std::uint8_t& byte : triple.bytes) {
        byte = in.u8();
    }
}

} // namespace Shared
