/*
 * Turns the bytes of an action stream into fields and enters created records in the Translation.
 * The archive does the reading and keeps its own failure state, while m_error holds the reasons
 * found here, so error() has to combine the two. A refusal marks both, which makes later reads
 * through the archive fail too.
 */
#include "shared/DbAction/ActionReader.h"

#include "core/WideString.h"
#include "services/serialization/ErrorCodes.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Shared {

namespace {

constexpr const char* kReaderFunction = "Shared::ActionReader::read";

} // namespace

ActionReader::ActionReader(std::span<const std::uint8_t> stream, Serialization::ReadMode mode)
    : m_stream(stream), m_source(stream.data(), stream.size()), m_archive(m_source, mode)
{
}

ActionStreamError ActionReader::error() const
{
    // m_error goes first because refuse() gives the archive only a general Malformed; asking the
    // archive first would turn an IdInUse into Malformed.
    if (m_error != ActionStreamError::None || !m_archive.failed()) {
        return m_error;
    }
    switch (m_archive.result().error()) {
    case Serialization::LoadError::ShortRead:
        return ActionStreamError::ShortRead;
    case Serialization::LoadError::CountTooLarge:
        return ActionStreamError::CountTooLarge;
    default:
        return ActionStreamError::Malformed;
    }
}

void ActionReader::cstr(std::string& text)
{
    const std::uint64_t left = remaining();
    const std::uint8_t* begin = m_stream.data() + offset();
    const std::uint8_t* zero = std::find(begin, begin + left, std::uint8_t{0});
    if (zero == begin + left && checked()) {
        refuse(ActionStreamError::ShortRead);
        return;
    }
    // Without a zero byte an own stream runs into the archive's report of its end.
    text.resize(static_cast<std::size_t>(zero - begin));
    // For the bytes 41 42 00 the text becomes two characters, and the u8() after it takes the
    // zero, so the offset moves by 3.
    m_archive.loadBinary(text.data(), static_cast<int>(text.size()));
    u8();
}

void ActionReader::refuse(ActionStreamError reason)
{
    if (failed()) {
        return;
    }
    m_error = reason;
    m_archive.refuse(Serialization::LoadError::Malformed, Serialization::kSerializationErrorCode, kReaderFunction,
                     "refused action");
}

bool ActionReader::enter(Translation& translation, std::uint32_t id, Database::Data& record)
{
    if (!checked()) {
        translation.add(id, record);
        // The record's address is noted only once it is entered; createdInStream() looks it up
        // later.
        m_created.insert(&record);
        return true;
    }
    switch (translation.tryAdd(id, record)) {
    case Translation::AddResult::Ok:
        m_created.insert(&record);
        return true;
    case Translation::AddResult::IdInUse:
        refuse(ActionStreamError::IdInUse);
        return false;
    case Translation::AddResult::IdOutOfRange:
        refuse(ActionStreamError::IdOutOfRange);
        return false;
    }
    return false;
}

void ActionReader::readWideText(Serialization::BinaryInArchive& archive, Core::WideString& text)
{
    const std::int32_t count = archive.loadScalar<std::int32_t>();
    if (archive.failed()) {
        return;
    }
    // The count includes the terminating zero, so 1 means an empty text and no unit follows to be
    // read.
    if (count <= 1) {
        if (count < 0 && archive.mode() == Serialization::ReadMode::Checked) {
            archive.refuse(Serialization::LoadError::CountTooLarge, Serialization::kSerializationErrorCode,
                           kReaderFunction, "negative text length");
        }
        return;
    }
    const auto units = static_cast<std::uint32_t>(count);
    if (archive.admitCount(units, 2) == 0) {
        return;
    }
    std::vector<char16_t> buffer;
    buffer.reserve(archive.capacityFor(units, 2));
    for (std::uint32_t i = 0; i < units && !archive.failed(); ++i) {
        buffer.push_back(static_cast<char16_t>(archive.loadScalar<std::uint16_t>()));
    }
    if (archive.failed()) {
        return;
    }
    // The last unit stands for the terminating zero, whatever it holds.
    buffer.back() = u'\0';
    // The text is replaced only after every unit has been read, so a failure part-way leaves the
    // old one. A count of 3 gives two characters and the zero.
    text.units() = std::move(buffer);
}

} // namespace Shared
