#pragma once

namespace Serialization {

class BinaryInArchive;

// Reads a text in the interned-string form (u32 byte count, the bytes, no terminator) and
// returns the one stored copy of it in the string database. A failed checked archive gives the
// interned empty text.
const char* readInternedString(BinaryInArchive& archive);

} // namespace Serialization
