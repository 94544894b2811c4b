#pragma once
#include "services/serialization/Archives/Binary/LittleEndian.h"

#include <cstdint>
#include <cstring>
#include <vector>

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

    void saveBinary(const void* data, int n)
    {
        if (n <= 0) {
            return;
        }
        if (m_target != nullptr) {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            m_target->insert(m_target->end(), bytes, bytes + n);
        } else {
            writeToStream(data, static_cast<std::size_t>(n));
        }
    }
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
        if (m_target != nullptr) {
            const std::size_t size = m_target->size();
            m_target->resize(size + sizeof(T));
            std::memcpy(m_target->data() + size, bytes, sizeof(T));
        } else {
            writeToStream(bytes, sizeof(T));
        }
    }

    // The object's reference value; new objects get the next number. The map holds no
    // reference: every object written must stay alive, at its address, while the archive lives.
    Numbered numberObject(const void* object);
    // Numbers an object that lives outside the archive: its references are written as the
    // import value and its body never. Register before the first reference is written.
    void registerImport(const void* object);

private:
    // Object addresses to their reference values: open addressing with linear probing, never
    // more than half full.
    class ReferenceTable {
    public:
        ReferenceTable();
        // The value stored for the address; a new address gets a slot holding 0.
        std::uint32_t& slot(const void* object);

    private:
        struct Entry {
            const void* object = nullptr;
            std::uint32_t value = 0;
        };
        std::size_t home(const void* object) const;
        void grow();

        std::vector<Entry> m_entries;
        std::size_t m_used = 0;
        unsigned m_shift; // 64 - log2 of the table size
    };

    void writeToStream(const void* data, std::size_t size);

    kit::StreamWriter& m_stream;
    std::vector<std::uint8_t>* m_target; // the stream's array, appended to directly
    std::uint32_t m_objectCount = 0;
    std::uint32_t m_importCount = 0;
    ReferenceTable m_references;
};

} // namespace Serialization
