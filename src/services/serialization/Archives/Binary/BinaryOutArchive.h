#pragma once
#include "services/serialization/Archives/Binary/LittleEndian.h"

#include <cstdint>
#include <cstring>
#include <memory>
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

    // How the bytes reach the stream. Direct: at once, so that the stream holds every byte
    // written so far while the archive lives (callers reading it in between). Staged: gathered
    // in the archive's own block and handed over a block at a time; the stream is complete once
    // finish() has run or the archive is gone.
    enum class Delivery { Direct, Staged };

    explicit BinaryOutArchive(kit::StreamWriter& stream, Delivery delivery = Delivery::Direct);
    ~BinaryOutArchive();
    BinaryOutArchive(const BinaryOutArchive&) = delete;
    BinaryOutArchive& operator=(const BinaryOutArchive&) = delete;

    // Hands the staged bytes to the stream. Nothing to do for a direct archive.
    void finish();

    void saveBinary(const void* data, int n)
    {
        if (n <= 0) {
            return;
        }
        const auto size = static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(m_stageEnd - m_cursor) >= size) {
            std::memcpy(m_cursor, data, size);
            m_cursor += size;
        } else {
            saveOutsideStage(data, size);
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
        if (static_cast<std::size_t>(m_stageEnd - m_cursor) >= sizeof(T)) [[likely]] {
            std::memcpy(m_cursor, bytes, sizeof(T));
            m_cursor += sizeof(T);
        } else {
            saveOutsideStage(bytes, sizeof(T));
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
    // more than half full. Empty, without any storage, until the first object is numbered.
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

    // The bytes that do not fit in the stage's room (all of them for a direct archive).
    void saveOutsideStage(const void* data, std::size_t size);
    void flushStage();

    kit::StreamWriter& m_stream;
    std::vector<std::uint8_t>* m_target; // the stream's array, appended to directly
    std::unique_ptr<unsigned char[]> m_stage; // staged delivery only
    unsigned char* m_cursor = nullptr;        // next free byte of the stage
    unsigned char* m_stageEnd = nullptr;
    std::uint32_t m_objectCount = 0;
    std::uint32_t m_importCount = 0;
    ReferenceTable m_references;
};

} // namespace Serialization
