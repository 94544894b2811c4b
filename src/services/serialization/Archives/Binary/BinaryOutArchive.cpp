/*
 * Turns values and object references into bytes for a stream. Small writes gather in an optional
 * stage; what does not fit goes through saveOutsideStage, which empties the stage first so that
 * the stream keeps the order of the writes. Written objects and imports share one hash table from
 * address to reference value, so meeting an address again yields its stored value instead of a new
 * number.
 */
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"

#include "core/Report.h"
#include "platform/kit/StreamWriter.h"
#include "services/serialization/Archives/Binary/ArchiveReference.h"
#include "services/serialization/ErrorCodes.h"

#include <cstdint>
#include <cstring>

namespace Serialization {

namespace {

constexpr unsigned kInitialTableBits = 12;
// A staged archive hands its bytes over in blocks of this size.
constexpr std::size_t kStageSize = 64 * 1024;

} // namespace

BinaryOutArchive::ReferenceTable::ReferenceTable() : m_shift(64 - kInitialTableBits) {}

std::size_t BinaryOutArchive::ReferenceTable::home(const void* object) const
{
    // Addresses within one 4 KiB page keep their order in one block of 512 slots (objects
    // allocated one after another are looked up in neighbouring slots); pages are spread over
    // the table by Fibonacci hashing.
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
    const std::uint64_t page = ((address >> 12) * 0x9E3779B97F4A7C15ull) >> m_shift;
    // The mask needs a power-of-two table size. With 4096 slots it leaves eight blocks of 512; an
    // object at 0x5018 takes place 3 in its block, since (0x5018 >> 3) & 511 is 3.
    return static_cast<std::size_t>((page << 9) ^ ((address >> 3) & 511)) & (m_entries.size() - 1);
}

std::uint32_t& BinaryOutArchive::ReferenceTable::slot(const void* object)
{
    // Growing before the probe gives an empty table its storage and keeps the returned reference
    // valid until the next call. With 4096 slots, a call that finds 2048 used grows the table, as
    // 2049 * 2 exceeds 4096. The empty half guarantees that the probe ends.
    if ((m_used + 1) * 2 > m_entries.size()) {
        grow();
    }
    const std::size_t mask = m_entries.size() - 1;
    for (std::size_t i = home(object);; i = (i + 1) & mask) {
        Entry& entry = m_entries[i];
        if (entry.object == object) {
            return entry.value;
        }
        if (entry.object == nullptr) {
            entry.object = object;
            ++m_used;
            return entry.value;
        }
    }
}

void BinaryOutArchive::ReferenceTable::grow()
{
    if (m_entries.empty()) {
        // Made at the first object: most archives (an action stream flush) number none.
        m_entries.resize(std::size_t{1} << kInitialTableBits);
        return;
    }
    std::vector<Entry> old(m_entries.size() * 4);
    old.swap(m_entries);
    // Four times the slots means two more bits: 52 becomes 50 for 16384 slots. This must precede
    // the loop, because home() uses the new shift.
    m_shift -= 2;
    const std::size_t mask = m_entries.size() - 1;
    for (const Entry& entry : old) {
        if (entry.object == nullptr) {
            continue;
        }
        std::size_t i = home(entry.object);
        while (m_entries[i].object != nullptr) {
            i = (i + 1) & mask;
        }
        m_entries[i] = entry;
    }
}

BinaryOutArchive::BinaryOutArchive(kit::StreamWriter& stream, Delivery delivery)
    : m_stream(stream), m_target(stream.appendTarget())
{
    // A direct archive keeps both stage pointers null, so its room is 0 and each non-empty write
    // goes to saveOutsideStage.
    if (delivery == Delivery::Staged) {
        m_stage = std::make_unique_for_overwrite<unsigned char[]>(kStageSize);
        m_cursor = m_stage.get();
        m_stageEnd = m_cursor + kStageSize;
    }
}

// The last staged bytes leave here, so the stream must outlive the archive. After an explicit
// finish() the stage is empty and nothing is written twice.
BinaryOutArchive::~BinaryOutArchive() { finish(); }

void BinaryOutArchive::finish() { flushStage(); }

void BinaryOutArchive::flushStage()
{
    if (m_stage == nullptr || m_cursor == m_stage.get()) {
        return;
    }
    const auto size = static_cast<std::size_t>(m_cursor - m_stage.get());
    if (m_target != nullptr) {
        m_target->insert(m_target->end(), m_stage.get(), m_cursor);
    } else {
        m_stream.write(m_stage.get(), size);
    }
    m_cursor = m_stage.get();
}

void BinaryOutArchive::saveOutsideStage(const void* data, std::size_t size)
{
    if (m_stage != nullptr) {
        flushStage();
        // The stage is empty now, so anything shorter than a whole block fits; 65536 bytes or more
        // skip the copy and go straight on.
        if (size < kStageSize) {
            std::memcpy(m_cursor, data, size);
            m_cursor += size;
            return;
        }
    }
    if (m_target != nullptr) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_target->insert(m_target->end(), bytes, bytes + size);
    } else {
        m_stream.write(data, size);
    }
}

BinaryOutArchive::Numbered BinaryOutArchive::numberObject(const void* object)
{
    if (object == nullptr) {
        CORE_ERROR(kSerializationErrorCode, "Serialization::BinaryOutArchive::numberObject", "Numbering a null object!");
    }
    std::uint32_t& reference = m_references.slot(object);
    // 0 marks an address just entered. A registered import already holds its value, so it returns
    // with isNew false and its body is not written.
    if (reference != 0) {
        return {reference, false};
    }
    // A 25th bit would turn later numbers into import values: refuse instead of corrupting.
    if (m_objectCount == ArchiveReference::kMaxNumber) {
        CORE_ERROR(kSerializationErrorCode, "Serialization::BinaryOutArchive::numberObject",
                   "Too many objects in one archive!");
    }
    reference = ArchiveReference::object(++m_objectCount);
    return {reference, true};
}

void BinaryOutArchive::registerImport(const void* object)
{
    if (m_importCount == ArchiveReference::kMaxNumber) {
        CORE_ERROR(kSerializationErrorCode, "Serialization::BinaryOutArchive::registerImport",
                   "Too many imports in one archive!");
    }
    // Numbers follow the order of the calls, starting at 1, so the reader has to register its
    // imports in the same order.
    m_references.slot(object) = ArchiveReference::import(++m_importCount);
}

} // namespace Serialization
