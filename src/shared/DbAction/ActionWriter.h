#pragma once
#include "platform/kit/ArrayStreamWriter.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Core {
class WideString;
}
namespace Database {
class Data;
}

namespace Shared {

class Translation;

// Appends the fields of actions to an action stream: plain little-endian values without
// padding, record references as network ids through the writer's Translation.
class ActionWriter {
public:
    explicit ActionWriter(std::vector<std::uint8_t>& stream) : m_sink(stream), m_archive(m_sink) {}
    ActionWriter(const ActionWriter&) = delete;
    ActionWriter& operator=(const ActionWriter&) = delete;

    void u8(std::uint8_t value) { m_archive.saveScalar(value); }
    void u16(std::uint16_t value) { m_archive.saveScalar(value); }
    void u32(std::uint32_t value) { m_archive.saveScalar(value); }
    void u64(std::uint64_t value) { m_archive.saveScalar(value); }
    void s16(std::int16_t value) { m_archive.saveScalar(value); }
    void s32(std::int32_t value) { m_archive.saveScalar(value); }
    void f32(float value) { m_archive.saveScalar(value); }
    void boolean(bool value) { m_archive.saveScalar(static_cast<std::uint8_t>(value ? 1 : 0)); }
    // A plain value in its own width: bool as one byte 1 or 0, an enumeration in its underlying type.
    template <class M>
        requires std::is_arithmetic_v<M> || std::is_enum_v<M>
    void scalar(const M& value)
    {
        if constexpr (std::is_same_v<M, bool>) {
            boolean(value);
        } else if constexpr (std::is_enum_v<M>) {
            scalar(static_cast<std::underlying_type_t<M>>(value));
        } else {
            m_archive.saveScalar(value);
        }
    }
    // A byte 0 of the archive's signed-byte write, which readers take and ignore.
    void zeroByte() { m_archive.writeInt8(0); }

    // `ref`: the record's network id, mapping it first when it has none; 0 for none.
    void ref(Translation& translation, Database::Data* record);
    // `id`: the record's stored id, without mapping; 0 for none.
    void id(const Database::Data* record);
    // `new`: the id of a record the action creates, mapped here.
    void created(Translation& translation, Database::Data& record);
    // `gone`: the id of a record the action removes; the record leaves the Translation.
    void gone(Translation& translation, Database::Data* record);
    // `wstr`: s32 count of units with the terminating zero; the units only when above 1.
    void wstr(const Core::WideString& text) { writeWideText(m_archive, text); }
    // `cstr`: the characters up to the first zero, then one zero byte.
    void cstr(std::string_view text);

    // The archive laid over the same stream, for fields written through the binary archives.
    Serialization::BinaryOutArchive& archive() { return m_archive; }

    // A wide text in the archive form of wstr.
    static void writeWideText(Serialization::BinaryOutArchive& archive, const Core::WideString& text);

private:
    kit::ArrayStreamWriter m_sink;
    Serialization::BinaryOutArchive m_archive;
};

} // namespace Shared
