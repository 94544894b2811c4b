#pragma once
// The archive support of a registered class, built from the class's field list. Classes that
// are saved include this header; it also defines TypeLibrary::registerType.
#include "core/ReferencedObject.h"
#include "services/serialization/Archives/Binary/ArchiveReference.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/ErrorCodes.h"
#include "services/serialization/Fields.h"
#include "services/serialization/IBaseTypeInfo.h"
#include "services/serialization/TypeLibrary.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <typeinfo>

namespace Serialization {

// What a class needs to be saved and loaded through the type library:
//   kTypeName       the registration name (the text whose hash is the type key)
//   kTypeVersion    the current layout version, written as one byte with every reference
//   FieldOwner      the class itself, so that a derived class never goes out with its base's body
//   fields          the field list (Fields.h), walked for save, load and the reference drop
template <class T>
concept Archivable = std::derived_from<T, Core::ReferencedObject> && std::default_initializable<T> && HasFields<T> &&
                     requires {
                         { T::kTypeName } -> std::convertible_to<const char*>;
                         { T::kTypeVersion } -> std::convertible_to<std::uint32_t>;
                         requires std::same_as<typename T::FieldOwner, T>;
                     };

template <class T>
class TypeInfo final : public IBaseTypeInfo {
    static_assert(Archivable<T>, "a saved class states kTypeName, kTypeVersion, FieldOwner and its field list");
    static_assert(T::kTypeVersion <= 0xFF, "the type version is written as one byte");

public:
    std::uint32_t version() const override { return T::kTypeVersion; }

    Core::ReferencedObject* loadNew(BinaryInArchive& archive, std::uint32_t reference,
                                    std::uint32_t version) const override
    {
        if (ArchiveReference::isImport(reference)) {
            archive.refuse(LoadError::UnregisteredImport, kMissingImportErrorCode, loadFunctionName(typeid(T)).c_str(),
                           "You did not register a needed import!");
            return nullptr;
        }
        if (archive.findStructure(reference) != nullptr) {
            refuseWrongClass(archive);
            return nullptr;
        }
        BinaryInArchive::BodyScope scope(archive);
        if (!scope.entered()) {
            return nullptr;
        }
        T* object = new T();
        archive.enterLoadedObject(reference, object, *this);
        FieldReader reader(archive);
        T::fields(*object, reader, version);
        return object;
    }

    void save(BinaryOutArchive& archive, const Core::ReferencedObject& object, std::uint32_t version) const override
    {
        const BinaryOutArchive::Numbered numbered = archive.numberObject(&object);
        archive.saveScalar(numbered.reference);
        if (numbered.isNew) {
            FieldWriter writer(archive);
            T::fields(static_cast<const T&>(object), writer, version);
        }
    }

    const std::type_info& type() const override { return typeid(T); }

    void dropReferences(Core::ReferencedObject& object) const override
    {
        ReferenceDropper dropper(ReferenceDropper::Kept::Drop);
        T::fields(static_cast<T&>(object), dropper, T::kTypeVersion);
    }

    void release(Core::ReferencedObject& object) const override { static_cast<T&>(object).removeReference(); }

private:
    static void refuseWrongClass(BinaryInArchive& archive)
    {
        archive.refuse(LoadError::WrongClass, kSerializationErrorCode, "Serialization::TypeLibrary::loadConstruct",
                       "Failed to load_construct object. Type mismatch!");
    }
};

template <class T>
void TypeLibrary::registerType(const char* name)
{
    enter(name, std::make_unique<TypeInfo<T>>());
}

template <class T>
void TypeLibrary::registerType()
{
    registerType<T>(T::kTypeName);
}

} // namespace Serialization
