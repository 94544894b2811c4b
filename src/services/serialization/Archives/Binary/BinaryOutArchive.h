#pragma once
#include "services/serialization/Archives/Binary/LittleEndian.h"

#include <cstdint>
#include <unordered_map>

namespace kit {
class StreamWriter;
}

namespace Serialization {

// Writes primitive values in their fixed binary form and numbers the objects of a graph, so
// that every object's body is written once, at its first reference. Lives for one save.
class BinaryOutArchive {
public:
    struct Numbered {
        std::uint32_t reference;
        bool isNew; // the caller writes the body after the reference
    };

    explicit BinaryOutArchive(kit::StreamWriter& stream);
    BinaryOutArchive(const BinaryOutArchive&) = delete;
    BinaryOutArchive& operator=(const BinaryOutArchive&) = delete;

    void saveBinary(const void* data, int n);
    void writeDouble(double value) { saveScalar(value); }
    void writeFloat(float value) { saveScalar(value); }
    void writeInt64(std::int64_t value) { saveScalar(value); }
    void writeUInt64(std::uint64_t value) { saveScalar(value); }
    void writeInt32(std::int32_t value) { saveScalar(value); }
    void writeUInt32(std::uint32_t value) { saveScalar(value); }
    void writeInt16(std::int16_t value) { saveScalar(value); }
    void writeUInt16(std::uint16_t value) { saveScalar(value); }
    void writeInt8(std::int8_t value) { saveScalar(value); }
    void writeUInt8(std::uint8_t value) { saveScalar(value); }

    // saveBinary of a scalar in its own width, little-endian.
    template <ArchiveScalar T>
    void saveScalar(T value)
    {
        unsigned char bytes[sizeof(T)];
        encodeLittleEndian(value, bytes);
        saveBinary(bytes, sizeof(T));
    }

    // The object's reference value; new objects get the next number. The map holds no
    // reference: every object written must stay alive, at its address, while the archive lives.
    Numbered numberObject(const void* object);
    // Numbers an object that lives outside the archive: its references are written as the
    // import value and its body never. Register before the first reference is written.
    void registerImport(const void* object);

private:
    kit::StreamWriter& m_stream;
    std::uint32_t m_objectCount = 0;
    std::uint32_t m_importCount = 0;
    std::unordered_map<const void*, std::uint32_t> m_references;
};

} // namespace Serialization
