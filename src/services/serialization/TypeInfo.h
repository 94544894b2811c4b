#pragma once
#include "core/ReferencedObject.h"
#include "services/serialization/Archives/Binary/ArchiveReference.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/ErrorCodes.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <typeinfo>

namespace Serialization {

// What a class needs to be saved and loaded through the type library. Each of the three
// operations must be declared by the class itself (not inherited), so that a derived class
// never goes out with its base's body.
//   kTypeVersion          the current layout version, written with every reference
//   saveBody(out, v)      writes the body of layout v (always the current one)
//   loadBody(in, v)       reads a body of the stored layout v, converting older layouts
//   dropReferences()      releases every counted reference the object holds and touches
//                         nothing else; takes apart the objects of a refused load
template <class T>
concept Archivable = std::derived_from<T, Core::ReferencedObject> && std::default_initializable<T> && requires {
    { T::kTypeVersion } -> std::convertible_to<std::uint32_t>;
    requires std::same_as<decltype(&T::saveBody), void (T::*)(BinaryOutArchive&, std::uint32_t) const>;
    requires std::same_as<decltype(&T::loadBody), void (T::*)(BinaryInArchive&, std::uint32_t)>;
    requires std::same_as<decltype(&T::dropReferences), void (T::*)()>;
};

// The archive support of one registered class.
class IBaseTypeInfo {
public:
    virtual ~IBaseTypeInfo() = default;

    virtual std::uint32_t version() const = 0;
    // Reads an object reference (and, for a new object, constructs the object and reads its
    // body); null when the archive failed.
    virtual Core::ReferencedObject* load_construct(BinaryInArchive& archive, std::uint32_t version) const = 0;
    // Writes the object reference and, at the object's first occurrence, its body.
    virtual void save(BinaryOutArchive& archive, const Core::ReferencedObject& object, std::uint32_t version) const = 0;

    virtual const std::type_info& type() const = 0;
    virtual void dropReferences(Core::ReferencedObject& object) const = 0;
    // Releases one reference through the class's own counting.
    virtual void release(Core::ReferencedObject& object) const = 0;
};

// The qualified name the missing-import report gives for a class's load.
std::string loadFunctionName(const std::type_info& type);

template <Archivable T>
class TypeInfo final : public IBaseTypeInfo {
public:
    std::uint32_t version() const override { return T::kTypeVersion; }

    Core::ReferencedObject* load_construct(BinaryInArchive& archive, std::uint32_t version) const override
    {
        const auto reference = archive.loadScalar<std::uint32_t>();
        if (archive.failed()) {
            return nullptr;
        }
        if (Core::ReferencedObject* known = archive.findObject(reference)) {
            if (typeid(*known) != typeid(T)) {
                refuseWrongClass(archive);
                return nullptr;
            }
            return known;
        }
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
        archive.registerObject(reference, object);
        archive.keepLoadedObject(object, *this);
        object->loadBody(archive, version);
        return object;
    }

    void save(BinaryOutArchive& archive, const Core::ReferencedObject& object, std::uint32_t version) const override
    {
        const BinaryOutArchive::Numbered numbered = archive.numberObject(&object);
        archive.saveScalar(numbered.reference);
        if (numbered.isNew) {
            static_cast<const T&>(object).saveBody(archive, version);
        }
    }

    const std::type_info& type() const override { return typeid(T); }
    void dropReferences(Core::ReferencedObject& object) const override { static_cast<T&>(object).dropReferences(); }
    void release(Core::ReferencedObject& object) const override { static_cast<T&>(object).removeReference(); }

private:
    static void refuseWrongClass(BinaryInArchive& archive)
    {
        archive.refuse(LoadError::WrongClass, kSerializationErrorCode, "Serialization::TypeLibrary::loadConstruct",
                       "Failed to load_construct object. Type mismatch!");
    }
};

} // namespace Serialization
