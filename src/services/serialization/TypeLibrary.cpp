#include "services/serialization/TypeLibrary.h"

#include "core/HashTypeName.h"
#include "core/Report.h"

#include <cstring>

namespace Serialization {

TypeLibrary::TypeLibrary() = default;

TypeLibrary::~TypeLibrary() = default;

std::uint32_t TypeLibrary::keyOf(const char* name)
{
    return hashTypeName(name, static_cast<int>(std::strlen(name)));
}

void TypeLibrary::enter(const char* name, std::unique_ptr<IBaseTypeInfo> info)
{
    const std::uint32_t key = keyOf(name);
    const std::type_index type(info->type());
    if (const auto it = m_types.find(key); it != m_types.end()) {
        // The class that held the key would otherwise be saved through another class's body.
        const std::type_index previous(it->second->type());
        if (previous != type) {
            if (const auto cls = m_classes.find(previous); cls != m_classes.end() && cls->second == key) {
                m_classes.erase(cls);
            }
        }
    }
    m_types[key] = std::move(info);
    m_classes[type] = key;
}

void TypeLibrary::saveConstruct(BinaryOutArchive& archive, const Core::ReferencedObject* object) const
{
    if (object == nullptr) {
        archive.saveScalar(ArchiveReference::kNull);
        return;
    }
    const std::optional<std::uint32_t> found = keyFor(typeid(*object));
    if (!found) {
        CORE_ERROR(kSerializationErrorCode, "Serialization::TypeLibrary::saveConstruct",
                   "The polymorphic type you are trying to serialize is not registered!");
    }
    const std::uint32_t key = *found;
    const IBaseTypeInfo& info = *m_types.at(key);
    const std::uint32_t version = info.version();
    archive.saveScalar(key);
    archive.writeInt8(static_cast<std::int8_t>(version));
    info.save(archive, *object, version);
}

Core::ReferencedObject* TypeLibrary::loadConstructObject(BinaryInArchive& archive) const
{
    if (archive.failed()) {
        return nullptr;
    }
    const auto key = archive.loadScalar<std::uint32_t>();
    if (archive.failed() || key == ArchiveReference::kNull) {
        return nullptr;
    }
    std::int8_t stored = 0;
    archive.readInt8(stored);
    if (archive.failed()) {
        return nullptr;
    }
    const std::uint32_t version = static_cast<std::uint8_t>(stored);
    const IBaseTypeInfo* info = find(key);
    if (info == nullptr) {
        archive.refuse(LoadError::UnknownType, kSerializationErrorCode, "Serialization::TypeLibrary::loadConstruct",
                       "Failed to load_construct object. Type unknown!");
        return nullptr;
    }
    return info->load_construct(archive, version);
}

const IBaseTypeInfo* TypeLibrary::find(std::uint32_t key) const
{
    const auto it = m_types.find(key);
    return it != m_types.end() ? it->second.get() : nullptr;
}

std::optional<std::uint32_t> TypeLibrary::keyFor(const std::type_info& type) const
{
    const auto it = m_classes.find(std::type_index(type));
    if (it == m_classes.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace Serialization
