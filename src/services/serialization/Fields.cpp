#include "services/serialization/Fields.h"

#include "services/serialization/InternedString.h"

#include "core/Report.h"
#include "core/StringDatabase.h"

#include <climits>
#include <cstring>

namespace Serialization {

// The owner is never written itself: a reference without a body could not be read.
void FieldWriter::writeOwner(const void* owner)
{
    if (owner == nullptr) {
        m_out.saveScalar(ArchiveReference::kNull);
        return;
    }
    const BinaryOutArchive::Numbered numbered = m_out.numberObject(owner);
    if (numbered.isNew) {
        CORE_ERROR(kMissingImportErrorCode, "Serialization::FieldWriter::owner", "You did not register a needed import!");
    }
    m_out.saveScalar(kOwnerMarker);
    writeVersion(0);
    m_out.saveScalar(numbered.reference);
}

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
    if (text == nullptr) {
        text = "";
    }
    const auto length = static_cast<std::uint32_t>(std::strlen(text));
    m_out.saveScalar(length);
    m_out.saveBinary(text, static_cast<int>(length));
}

void FieldWriter::writeShort(const std::string& text)
{
    writeVersion(0);
    const auto count = static_cast<std::uint32_t>(text.size() + 1);
    m_out.saveScalar(count);
    if (count >= 2) {
        m_out.saveBinary(text.c_str(), static_cast<int>(count));
    }
}

// A text not yet set (null) is written as the empty text.
void FieldWriter::writeTerminated(const char* text)
{
    if (text == nullptr) {
        text = "";
    }
    const auto length = static_cast<std::uint32_t>(std::strlen(text));
    m_out.saveScalar(length + 1);
    m_out.saveBinary(text, static_cast<int>(length + 1));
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

Core::ReferencedObject* FieldReader::readOwner(const std::type_info& loading)
{
    const auto marker = m_in.loadScalar<std::uint32_t>();
    if (m_in.failed() || marker == ArchiveReference::kNull) {
        return nullptr;
    }
    if (marker != kOwnerMarker) {
        refuseOwner(loading, LoadError::Malformed, kSerializationErrorCode, "the owner is not an object reference");
        return nullptr;
    }
    version();
    const auto reference = m_in.loadScalar<std::uint32_t>();
    if (m_in.failed()) {
        return nullptr;
    }
    Core::ReferencedObject* known = m_in.findObject(reference);
    if (known == nullptr) {
        if (ArchiveReference::isImport(reference)) {
            refuseOwner(loading, LoadError::UnregisteredImport, kMissingImportErrorCode,
                        "You did not register a needed import!");
        } else {
            refuseOwner(loading, LoadError::Malformed, kSerializationErrorCode, "the owner is not known to the archive");
        }
    }
    return known;
}

// In the name of the class being loaded, as the type library's own refusals are.
void FieldReader::refuseOwner(const std::type_info& loading, LoadError reason, std::uint32_t code, const char* text)
{
    m_in.refuse(reason, code, loadFunctionName(loading).c_str(), text);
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

std::string FieldReader::readTerminated()
{
    const auto count = m_in.loadScalar<std::uint32_t>();
    if (m_in.failed() || count == 0) {
        return {};
    }
    return readTextBytes(count);
}

void FieldReader::readShort(std::string& text)
{
    version();
    const auto count = m_in.loadScalar<std::uint32_t>();
    if (m_in.failed() || count < 2) {
        return;
    }
    std::string stored = readTextBytes(count);
    // A text that is empty up to its first 0 is the empty text, which the writer stores without
    // bytes: it reads as none too, so that what is read saves and reads back the same.
    if (!m_in.failed() && !stored.empty()) {
        text = std::move(stored);
    }
}

// The stored terminator is not trusted: the text is the first count - 1 bytes, up to a 0 among them.
std::string FieldReader::readTextBytes(std::uint32_t count)
{
    // Checked before the room is made: a damaged count must not ask for gigabytes.
    const std::uint64_t left = m_in.remaining();
    if (count > left || count > INT_MAX) {
        if (m_in.mode() == ReadMode::Fatal) {
            CORE_ERROR(kSerializationErrorCode, "Serialization::BinaryInArchive::loadBinary",
                       "loadBinary failed. unexpected filesize(is: %lld expected%lld)", static_cast<long long>(left),
                       static_cast<long long>(count));
        }
        m_in.refuse(LoadError::CountTooLarge, kSerializationErrorCode, "Serialization::FieldReader::terminatedText",
                    "text longer than the data left");
        return {};
    }
    std::string text(count, '\0');
    m_in.loadBinary(text.data(), static_cast<int>(count));
    if (m_in.failed()) {
        return {};
    }
    text.resize(count - 1);
    text.resize(std::strlen(text.c_str()));
    return text;
}

const char* FieldReader::readTerminatedInterned()
{
    return Core::StringDatabase::instance()->intern(readTerminated().c_str());
}

} // namespace Serialization
