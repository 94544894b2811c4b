#pragma once
#include "core/RefPtr.h"
#include "database/Data.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "shared/DbAction/ActionStreamResult.h"
#include "shared/Sync/Translation.h"

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_set>

namespace Core {
class WideString;
}

namespace Shared {

// Reads the fields of actions from an action stream. The server's and the own client's streams
// are read as the game's own data: damage is a fatal report. A peer's stream is read checked:
// the first damage refuses it with its reason (error()), and from then on every read delivers
// zeros and no record, so the actions run out quickly and are dropped unexecuted.
class ActionReader {
public:
    ActionReader(std::span<const std::uint8_t> stream, Serialization::ReadMode mode);
    ActionReader(const ActionReader&) = delete;
    ActionReader& operator=(const ActionReader&) = delete;

    bool checked() const { return m_archive.mode() == Serialization::ReadMode::Checked; }
    bool failed() const { return m_error != ActionStreamError::None || m_archive.failed(); }
    ActionStreamError error() const;
    std::uint64_t remaining() const { return m_archive.remaining(); }
    // Bytes consumed.
    std::uint64_t offset() const { return m_stream.size() - m_archive.remaining(); }
    // The whole stream being read.
    std::span<const std::uint8_t> stream() const { return m_stream; }

    std::uint8_t u8() { return m_archive.loadScalar<std::uint8_t>(); }
    std::uint16_t u16() { return m_archive.loadScalar<std::uint16_t>(); }
    std::uint32_t u32() { return m_archive.loadScalar<std::uint32_t>(); }
    std::uint64_t u64() { return m_archive.loadScalar<std::uint64_t>(); }
    std::int16_t s16() { return m_archive.loadScalar<std::int16_t>(); }
    std::int32_t s32() { return m_archive.loadScalar<std::int32_t>(); }
    float f32() { return m_archive.loadScalar<float>(); }
    // Any value but 0 is true.
    bool boolean() { return u8() != 0; }
    // A plain value in its own width: bool from one byte (any value but 0 is true), an
    // enumeration from its underlying type.
    template <class M>
        requires std::is_arithmetic_v<M> || std::is_enum_v<M>
    M scalar()
    {
        if constexpr (std::is_same_v<M, bool>) {
            return boolean();
        } else if constexpr (std::is_enum_v<M>) {
            return static_cast<M>(scalar<std::underlying_type_t<M>>());
        } else {
            return m_archive.loadScalar<M>();
        }
    }
    // A bool that only 1 makes true.
    bool booleanOne() { return u8() == 1; }
    // The byte 0 of an archive's signed-byte write: taken and ignored.
    void zeroByte() { m_archive.loadScalar<std::int8_t>(); }

    // `ref` and `id`: the record mapped under the id, when it is one of the field's class; 0 or an
    // unmapped id leaves the field as it is.
    template <class R>
    void ref(const Translation& translation, Core::RefPtr<R>& field)
    {
        if (R* record = lookUp<R>(translation)) {
            field = record;
        }
    }
    template <class R>
    void id(const Translation& translation, Core::RefPtr<R>& field)
    {
        ref(translation, field);
    }
    // `ref` that also gives the id read, for fields where 0 ends the action.
    template <class R>
    std::uint32_t refWithId(const Translation& translation, Core::RefPtr<R>& field)
    {
        const std::uint64_t at = offset();
        ref(translation, field);
        if (failed() || offset() < at + 4) {
            return 0;
        }
        std::uint32_t id = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            id |= static_cast<std::uint32_t>(m_stream[at + i]) << (8 * i);
        }
        return id;
    }
    // `new`: a fresh record entered under the carried id.
    template <class R>
    void created(Translation& translation, Core::RefPtr<R>& field)
    {
        created(translation, u32(), field);
    }
    // `new` whose id the action has read already (an action that creates a record only for an
    // id other than 0).
    template <class R>
    void created(Translation& translation, std::uint32_t id, Core::RefPtr<R>& field)
    {
        if (failed()) {
            return;
        }
        Core::RefPtr<R> record = Core::makeRef<R>();
        if (!enter(translation, id, *record)) {
            return;
        }
        field = std::move(record);
    }
    // `new` and `ref` for an id read already (a field whose form depends on what follows it).
    // An id of 0 is none here.
    template <class R>
    void createdUnder(Translation& translation, std::uint32_t id, Core::RefPtr<R>& field)
    {
        if (id != 0) {
            created(translation, id, field);
        }
    }
    template <class R>
    void refUnder(const Translation& translation, std::uint32_t id, Core::RefPtr<R>& field)
    {
        if (R* record = find<R>(translation, id)) {
            field = record;
        }
    }
    // `new` where 0 stands for no record: the field stays empty.
    template <class R>
    void createdOrNone(Translation& translation, Core::RefPtr<R>& field)
    {
        createdUnder(translation, u32(), field);
    }
    // `gone`: the record mapped under the id leaves the Translation; the field holds it.
    template <class R>
    void gone(Translation& translation, Core::RefPtr<R>& field)
    {
        gone(translation, u32(), field);
    }
    // `gone` whose id the action has read already.
    template <class R>
    void gone(Translation& translation, std::uint32_t id, Core::RefPtr<R>& field)
    {
        if (R* record = find<R>(translation, id)) {
            field = record;
            translation.remove(*record);
        }
    }
    // `wstr`: a count of 0 or 1 leaves the text as it is.
    void wstr(Core::WideString& text) { readWideText(m_archive, text); }
    // `cstr`: the characters up to the zero byte.
    void cstr(std::string& text);

    // Enters a record the action creates under the carried id: own streams report a clash
    // fatally; a checked stream is refused (false).
    bool enter(Translation& translation, std::uint32_t id, Database::Data& record);
    // Whether an action read before from this stream created the record.
    bool createdInStream(const Database::Data& record) const { return m_created.contains(&record); }
    // Refuses a checked stream with the reason; the first reason stays.
    void refuse(ActionStreamError reason);

    // The archive over the same stream, for fields read through the binary archives.
    Serialization::BinaryInArchive& archive() { return m_archive; }

    // A wide text in the archive form: s32 count of units with the terminating zero, the units
    // only when above 1. A count of 0 or 1 leaves the text; checked input refuses a negative
    // count and one beyond the bytes left.
    static void readWideText(Serialization::BinaryInArchive& archive, Core::WideString& text);

private:
    template <class R>
    R* lookUp(const Translation& translation)
    {
        return find<R>(translation, u32());
    }
    template <class R>
    R* find(const Translation& translation, std::uint32_t id)
    {
        if (id == 0 || failed()) {
            return nullptr;
        }
        Database::Data* record = translation.find(id);
        if (record == nullptr) {
            return nullptr;
        }
        R* typed = dynamic_cast<R*>(record);
        if (typed == nullptr && checked()) {
            refuse(ActionStreamError::WrongClass);
        }
        return typed;
    }

    std::span<const std::uint8_t> m_stream;
    kit::MemoryStreamReader m_source;
    Serialization::BinaryInArchive m_archive;
    ActionStreamError m_error = ActionStreamError::None;
    std::unordered_set<const Database::Data*> m_created; // held by the actions read, so never reused
};

} // namespace Shared
