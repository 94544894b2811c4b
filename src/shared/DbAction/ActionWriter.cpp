/*
 * Puts record references and texts into the action stream's byte form, through the one archive
 * laid over the stream. The reference writers differ in what they do to the Translation: ref and
 * created may map a record, id leaves the mapping alone, and gone ends it. A null record is
 * written as 0.
 */
#include "shared/DbAction/ActionWriter.h"

#include "core/WideString.h"
#include "database/Data.h"
#include "shared/Sync/Translation.h"

namespace Shared {

void ActionWriter::ref(Translation& translation, Database::Data* record)
{
    u32(record != nullptr ? translation.getId(*record) : 0);
}

void ActionWriter::id(const Database::Data* record)
{
    u32(record != nullptr ? record->id() : 0);
}

void ActionWriter::created(Translation& translation, Database::Data& record)
{
    u32(translation.getId(record));
}

void ActionWriter::gone(Translation& translation, Database::Data* record)
{
    if (record == nullptr) {
        u32(0);
        return;
    }
    // The id is fetched before remove, because afterwards the Translation no longer knows the
    // record.
    u32(translation.idOf(*record));
    translation.remove(*record);
}

void ActionWriter::writeWideText(Serialization::BinaryOutArchive& archive, const Core::WideString& text)
{
    const int count = text.size();
    archive.saveScalar(static_cast<std::int32_t>(count));
    // A text of just the terminator is sent as its count without units, so a reader must not
    // expect a zero after a count of 1. Two letters give count 3 and 4 + 3 * 2 = 10 bytes.
    if (count > 1) {
        for (int i = 0; i < count; ++i) {
            archive.saveScalar(static_cast<std::uint16_t>(text.data()[i]));
        }
    }
}

void ActionWriter::cstr(std::string_view text)
{
    // An embedded zero would end the text early for the reader, and the rest would be taken for
    // the next field.
    const std::size_t end = text.find('\0');
    const std::string_view characters = end == std::string_view::npos ? text : text.substr(0, end);
    m_archive.saveBinary(characters.data(), static_cast<int>(characters.size()));
    u8(0);
}

} // namespace Shared
