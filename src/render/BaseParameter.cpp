#include "render/BaseParameter.h"

#include "core/Report.h"
#include "core/StringDatabase.h"
#include "render/Device.h"
#include "services/serialization/Archives/Binary/ArchiveReference.h"
#include "services/serialization/Fields.h"

namespace Render {

const char* BaseParameter::internName(const char* name)
{
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    return strings != nullptr ? strings->intern(name) : name;
}

void BaseParameter::saveName(Serialization::BinaryOutArchive& out, const char* name)
{
    Serialization::FieldWriter(out).as(name, Serialization::Stored<Serialization::CountedText>{});
}

const char* BaseParameter::loadName(Serialization::BinaryInArchive& in)
{
    const char* name = nullptr;
    Serialization::FieldReader(in).as(name, Serialization::Stored<Serialization::CountedText>{});
    return name;
}

void BaseParameter::saveOwner(Serialization::BinaryOutArchive& out, const Device* owner, const char* function)
{
    if (owner == nullptr) {
        out.saveScalar(kNoOwner);
        return;
    }
    const Serialization::BinaryOutArchive::Numbered numbered = out.numberObject(owner);
    if (numbered.isNew) {
        // The owner is never written itself: a reference without a body could not be read.
        CORE_ERROR(Serialization::kMissingImportErrorCode, function, "You did not register a needed import!");
    }
    out.saveScalar(kOwnerMarker);
    out.saveScalar(std::uint8_t{0});
    out.saveScalar(numbered.reference);
}

Device* BaseParameter::loadOwner(Serialization::BinaryInArchive& in, const char* function)
{
    using Serialization::LoadError;
    const auto marker = in.loadScalar<std::uint32_t>();
    if (in.failed() || marker == kNoOwner) {
        return nullptr;
    }
    if (marker != kOwnerMarker) {
        in.refuse(LoadError::Malformed, Serialization::kSerializationErrorCode, function,
                  "the owner is not a device reference");
        return nullptr;
    }
    in.loadScalar<std::uint8_t>();
    const auto reference = in.loadScalar<std::uint32_t>();
    if (in.failed()) {
        return nullptr;
    }
    Core::ReferencedObject* known = in.findObject(reference);
    if (known == nullptr) {
        if (Serialization::ArchiveReference::isImport(reference)) {
            in.refuse(LoadError::UnregisteredImport, Serialization::kMissingImportErrorCode, function,
                      "You did not register a needed import!");
        } else {
            in.refuse(LoadError::Malformed, Serialization::kSerializationErrorCode, function,
                      "the owner is not known to the archive");
        }
        return nullptr;
    }
    auto* device = dynamic_cast<Device*>(known);
    if (device == nullptr) {
        in.refuse(LoadError::WrongClass, Serialization::kSerializationErrorCode, function,
                  "the owner is not a device");
    }
    return device;
}

} // namespace Render
