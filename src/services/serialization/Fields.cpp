#include "services/serialization/Fields.h"

#include "services/serialization/InternedString.h"

#include <cstring>

namespace Serialization {

void FieldWriter::writeWideText(const Core::WideString& text)
{
    writeVersion(0);
    writeTextUnits(text);
}

void FieldWriter::writeTextUnits(const Core::WideString& text)
{
    const auto count = static_cast<std::uint32_t>(text.size());
    m_out.saveScalar(count);
    if (count > 1) {
        for (const char16_t unit : text.units()) {
            m_out.saveScalar(unit);
        }
    }
}

void FieldWriter::writeInterned(const char* text)
{
    const auto length = static_cast<std::uint32_t>(std::strlen(text));
    m_out.saveScalar(length);
    m_out.saveBinary(text, static_cast<int>(length));
}

bool FieldReader::admitFixedCount(std::uint32_t count, std::size_t length)
{
    if (count > length && m_in.mode() == ReadMode::Checked) {
        m_in.refuse(LoadError::Malformed, kSerializationErrorCode, "Serialization::FieldReader::fixedArray",
                    "fixed array count larger than the array");
        return false;
    }
    return true;
}

void FieldReader::refuseStructureType()
{
    m_in.refuse(LoadError::WrongClass, kSerializationErrorCode, "Serialization::FieldReader::structurePointer",
                "Failed to load structure. Type mismatch!");
}

void FieldReader::refuseNewerLayout()
{
    m_in.refuse(LoadError::NewerVersion, kSerializationErrorCode, "Serialization::FieldReader::structure",
                "structure layout newer than this program reads");
}

void FieldReader::refuseBrokenCondition()
{
    m_in.refuse(LoadError::Malformed, kSerializationErrorCode, "Serialization::FieldReader::require",
                "a value that no writer produces");
}

void FieldReader::readWideText(Core::WideString& text)
{
    version();
    readTextUnits(text);
}

// A count of 0 or 1 reads nothing more and leaves the text as it is; otherwise the text
// becomes the first count - 1 units and a terminating 0 (the stored last unit is not trusted).
void FieldReader::readTextUnits(Core::WideString& text)
{
    const auto stored = m_in.loadScalar<std::uint32_t>();
    if (stored <= 1) {
        return;
    }
    const std::uint32_t count = m_in.admitCount(stored, sizeof(char16_t));
    if (count <= 1) {
        return;
    }
    std::vector<char16_t> units;
    units.reserve(m_in.capacityFor(count, sizeof(char16_t)));
    for (std::uint32_t i = 0; i < count && !m_in.failed(); ++i) {
        units.push_back(m_in.loadScalar<char16_t>());
    }
    if (m_in.failed()) {
        return;
    }
    units.back() = u'\0';
    text.units() = std::move(units);
}

const char* FieldReader::readInterned() { return readInternedString(m_in); }

} // namespace Serialization
