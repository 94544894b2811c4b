#pragma once
#include "core/ReferencedObject.h"
#include "services/serialization/Archives/Binary/ArchiveReference.h"
#include "services/serialization/Archives/Binary/LittleEndian.h"
#include "services/serialization/Archives/Binary/LoadResult.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace kit {
class StreamReader;
}

namespace Serialization {

class IBaseTypeInfo;

// How an input archive meets damaged data.
enum class ReadMode : std::uint8_t {
    Fatal,   // the game's own data files: an error is a fatal report and ends the process
    Checked, // save games and peers: the first error refuses the whole load (see result())
};

// Reads what a BinaryOutArchive wrote and resolves its references. Owns the first reference of
// every object it constructs until it is destroyed; whoever keeps a loaded object takes its own.
//
// In checked mode an error is recorded instead of reported; from then on every read delivers
// zeros, every count 0 and every reference null, so the bodies run out quickly, and the
// archive takes apart what it constructed when it is destroyed.
class BinaryInArchive {
public:
    // A plain structure read through a structure pointer: shared, not counted.
    struct Structure {
        std::shared_ptr<void> object;
        const std::type_info* type;
    };

    // Deepest nesting of object bodies a checked load accepts: far above what the game writes,
    // far below what exhausts a thread's stack.
    static constexpr int kMaxCheckedDepth = 2048;

    explicit BinaryInArchive(kit::StreamReader& stream, ReadMode mode = ReadMode::Fatal);
    ~BinaryInArchive();
    BinaryInArchive(const BinaryInArchive&) = delete;
    BinaryInArchive& operator=(const BinaryInArchive&) = delete;

    // Reads n bytes whole, or fails (a fatal report or a refusal, by the mode).
    void loadBinary(void* data, int n);
    // The typed reads deliver 0 past the end; only a checked archive counts that as an error.
    [[gnu::always_inline]] void readDouble(double& value) { value = readScalar<double>(); }
    [[gnu::always_inline]] void readFloat(float& value) { value = readScalar<float>(); }
    [[gnu::always_inline]] void readInt64(std::int64_t& value) { value = readScalar<std::int64_t>(); }
    [[gnu::always_inline]] void readUInt64(std::uint64_t& value) { value = readScalar<std::uint64_t>(); }
    [[gnu::always_inline]] void readInt32(std::int32_t& value) { value = readScalar<std::int32_t>(); }
    [[gnu::always_inline]] void readUInt32(std::uint32_t& value) { value = readScalar<std::uint32_t>(); }
    [[gnu::always_inline]] void readInt16(std::int16_t& value) { value = readScalar<std::int16_t>(); }
    [[gnu::always_inline]] void readUInt16(std::uint16_t& value) { value = readScalar<std::uint16_t>(); }
    [[gnu::always_inline]] void readInt8(std::int8_t& value) { value = readScalar<std::int8_t>(); }
    [[gnu::always_inline]] void readUInt8(std::uint8_t& value) { value = readScalar<std::uint8_t>(); }

    // loadBinary of a scalar in its own width, little-endian.
    template <ArchiveScalar T>
    [[gnu::always_inline]] T loadScalar()
    {
        unsigned char bytes[sizeof(T)];
        if (static_cast<std::size_t>(m_window - m_cursor) >= sizeof(T)) {
            std::memcpy(bytes, m_cursor, sizeof(T));
            m_cursor += sizeof(T);
        } else {
            loadBinary(bytes, sizeof(T));
        }
        return decodeLittleEndian<T>(bytes);
    }

    // The next n bytes where they lie, when the window holds them all (so nothing has failed);
    // null otherwise. Nothing is consumed: a reader that takes them calls consume(n).
    [[gnu::always_inline]] const unsigned char* peek(std::size_t n) const
    {
        return static_cast<std::size_t>(m_window - m_cursor) >= n ? m_cursor : nullptr;
    }
    // Consumes n bytes that peek(n) delivered.
    [[gnu::always_inline]] void consume(std::size_t n) { m_cursor += n; }

    // A u32 count of elements that take at least minElementBytes each. A checked archive
    // refuses a count that the bytes left cannot hold and returns 0.
    std::uint32_t readCount(std::uint32_t minElementBytes) { return admitCount(loadScalar<std::uint32_t>(), minElementBytes); }
    // The same check for a count already read.
    [[gnu::always_inline]] std::uint32_t admitCount(std::uint32_t count, std::uint32_t minElementBytes)
    {
        const auto open = static_cast<std::size_t>(m_window - m_cursor);
        if (open != 0 && static_cast<std::uint64_t>(count) * minElementBytes <= open) {
            return count; // fits in the bytes in place, and nothing failed
        }
        return admitCountSlowly(count, minElementBytes);
    }
    // How many elements of the count to reserve room for: never more than the bytes left
    // can hold, so a damaged count cannot ask for a huge allocation.
    std::size_t capacityFor(std::uint32_t count, std::uint32_t minElementBytes) const;
    std::uint64_t remaining() const;

    // Objects (records and imports) by reference value.
    [[gnu::always_inline]] Core::ReferencedObject* findObject(std::uint32_t reference) const
    {
        if (const NumberedSlot* slot = numberedSlot(reference)) {
            return slot->object;
        }
        return m_objects.empty() ? nullptr : findObjectInMap(reference);
    }
    // Enters a newly constructed object under its reference and takes over its initial
    // reference.
    [[gnu::always_inline]] void enterLoadedObject(std::uint32_t reference, Core::ReferencedObject* object,
                                                  const IBaseTypeInfo& type)
    {
        if (m_loaded.capacity() == 0) {
            reserveTables();
        }
        enterReference(reference, object);
        m_loaded.push_back(LoadedObject{object, &type});
    }
    // Registers the next import number for an outside object, in the writer's order, before
    // the first reference is read. The archive takes no reference to it.
    void registerImport(Core::ReferencedObject* object);

    // Plain structures by reference value (they share the numbering with the objects).
    [[gnu::always_inline]] const Structure* findStructure(std::uint32_t reference) const
    {
        if (const NumberedSlot* slot = numberedSlot(reference)) {
            return slot->structure != 0 ? &m_numberedStructures[slot->structure - 1] : nullptr;
        }
        return m_structures.empty() ? nullptr : findStructureInMap(reference);
    }
    void registerStructure(std::uint32_t reference, std::shared_ptr<void> object, const std::type_info& type);

    // The object as a T (null when it is none): dynamic_cast, remembered per class, since
    // the offset from an object's counted base to its T part is the same for every object of
    // its class.
    template <class T>
    T* castObject(Core::ReferencedObject* object)
    {
        const std::type_info* from = &typeid(*object);
        CastSeen& seen = m_casts[(reinterpret_cast<std::uintptr_t>(from) ^ reinterpret_cast<std::uintptr_t>(&typeid(T))) /
                                 sizeof(void*) % m_casts.size()];
        if (seen.from != from || seen.to != &typeid(T)) {
            T* cast = dynamic_cast<T*>(object);
            seen = CastSeen{from, &typeid(T),
                            cast != nullptr ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(object) : 0,
                            cast != nullptr};
        }
        return seen.isTarget ? reinterpret_cast<T*>(reinterpret_cast<char*>(object) + seen.offset) : nullptr;
    }

    // Brackets the body of one object; a checked archive refuses bodies nested too deeply.
    class BodyScope {
    public:
        [[gnu::always_inline]] explicit BodyScope(BinaryInArchive& archive) : m_archive(archive), m_entered(false)
        {
            if (archive.m_mode == ReadMode::Checked && archive.m_depth >= kMaxCheckedDepth) {
                archive.refuseTooDeep();
                return;
            }
            ++archive.m_depth;
            m_entered = true;
        }
        [[gnu::always_inline]] ~BodyScope()
        {
            if (m_entered) {
                --m_archive.m_depth;
            }
        }
        BodyScope(const BodyScope&) = delete;
        BodyScope& operator=(const BodyScope&) = delete;
        // False when the body must not be read.
        bool entered() const { return m_entered; }

    private:
        BinaryInArchive& m_archive;
        bool m_entered;
    };

    ReadMode mode() const { return m_mode; }
    bool failed() const { return !m_result.ok(); }
    const LoadResult& result() const { return m_result; }
    // Meets an error: a fatal report (code, function, text) for game data, a refusal with the
    // reason for checked input. The first refusal stays.
    void refuse(LoadError reason, std::uint32_t code, const char* function, const char* text);

private:
    struct CastSeen {
        const std::type_info* from;
        const std::type_info* to;
        std::ptrdiff_t offset;
        bool isTarget;
    };

    struct LoadedObject {
        Core::ReferencedObject* object;
        const IBaseTypeInfo* type;
    };

    template <ArchiveScalar T>
    [[gnu::always_inline]] T readScalar()
    {
        unsigned char bytes[sizeof(T)] = {};
        if (static_cast<std::size_t>(m_window - m_cursor) >= sizeof(T)) {
            std::memcpy(bytes, m_cursor, sizeof(T));
            m_cursor += sizeof(T);
        } else if (!readTyped(bytes, sizeof(T))) {
            return T{};
        }
        return decodeLittleEndian<T>(bytes);
    }
    // False past the end: a checked archive then refuses, game data just gets zeros.
    bool readTyped(void* data, std::size_t size);
    // Up to size bytes from the stream (or the bytes in place), consumed; the count delivered.
    std::size_t readStream(void* data, std::size_t size);
    // Bytes consumed from where the archive began.
    std::uint64_t position() const;
    // Records the first failure; from then on no read is served from the window.
    void fail(LoadError reason);
    void releaseLoadedObjects();
    // An object number met in order: its object, or the structure that holds the number
    // (index + 1 into m_numberedStructures; 0 for none).
    struct NumberedSlot {
        Core::ReferencedObject* object;
        std::uint32_t structure;
    };

    // The slot of an object number the archive has numbered in order (1, 2, 3, ...), or null.
    [[gnu::always_inline]] const NumberedSlot* numberedSlot(std::uint32_t reference) const
    {
        const std::uint32_t number = reference - ArchiveReference::kObjectBase;
        return number - 1 < m_numbered.size() ? &m_numbered[number - 1] : nullptr;
    }
    NumberedSlot* numberedSlot(std::uint32_t reference)
    {
        return const_cast<NumberedSlot*>(static_cast<const BinaryInArchive&>(*this).numberedSlot(reference));
    }
    // Enters a reference: in order into the numbered slots, otherwise into the map.
    [[gnu::always_inline]] void enterReference(std::uint32_t reference, Core::ReferencedObject* object)
    {
        if (reference - ArchiveReference::kObjectBase == m_numbered.size() + 1 &&
            m_numbered.size() < ArchiveReference::kMaxNumber) {
            m_numbered.push_back(NumberedSlot{object, 0u});
        } else {
            enterReferenceOutOfOrder(reference, object);
        }
    }
    void enterReferenceOutOfOrder(std::uint32_t reference, Core::ReferencedObject* object);
    Core::ReferencedObject* findObjectInMap(std::uint32_t reference) const;
    const Structure* findStructureInMap(std::uint32_t reference) const;
    void refuseTooDeep();
    // Room in the object tables for as many objects as the bytes in place likely hold.
    void reserveTables();
    std::uint32_t admitCountSlowly(std::uint32_t count, std::uint32_t minElementBytes);

    kit::StreamReader& m_stream;
    ReadMode m_mode;
    LoadResult m_result;
    // The stream's bytes when it holds them in memory (else all null). Scalars are read
    // straight from [m_cursor, m_window): the window ends where the bytes do, and closes at
    // the first failure, so one comparison per read checks both.
    const std::uint8_t* m_inPlace;
    const std::uint8_t* m_cursor;
    const std::uint8_t* m_window;
    const std::uint8_t* m_inPlaceEnd;
    std::uint64_t m_position = 0; // bytes consumed from a stream not in memory
    int m_depth = 0;
    std::uint32_t m_importCount = 0;
    std::vector<LoadedObject> m_loaded;
    std::array<CastSeen, 16> m_casts{};
    // Objects and structures of numbers met in order, index number - 1; any other reference
    // (imports, numbers out of order) goes into the maps.
    std::vector<NumberedSlot> m_numbered;
    std::deque<Structure> m_numberedStructures;
    std::unordered_map<std::uint32_t, Core::ReferencedObject*> m_objects;
    std::unordered_map<std::uint32_t, Structure> m_structures;
};

} // namespace Serialization
