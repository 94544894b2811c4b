#pragma once
#include "core/CountedSingleton.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "services/serialization/TypeInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>

namespace Serialization {

// Maps type keys to the archive support of registered classes and each class back to its key,
// so that counted pointers to objects of any registered class can be saved and loaded.
// A record reference in the stream: u32 type key (0xFFFFFFFF for null, and nothing follows),
// u8 type version, u32 object reference, then the body at the object's first occurrence.
//
// Registration happens during initialisation, on the main thread; afterwards the maps are only
// read, from any thread, without locks.
class TypeLibrary : public Core::ReferencedObject,
                    public Core::CountedSingleton<TypeLibrary, Core::SingletonCreation::ByList> {
public:
    static constexpr const char* kSingletonName = "TypeLibrary";

    TypeLibrary();
    ~TypeLibrary() override;

    // Registers T under the name; the key is the hash of the name's bytes. A key registered
    // before is replaced (the class that held it can no longer be saved); a class registered
    // before under another name moves to the new key, and its old key still loads it.
    template <Archivable T>
    void registerType(const char* name)
    {
        enter(name, std::make_unique<TypeInfo<T>>());
    }

    // Writes one record reference. An unregistered class is a fatal report, raised before
    // anything of the reference is written.
    void saveConstruct(BinaryOutArchive& archive, const Core::ReferencedObject* object) const;

    // Reads one record reference into the target, which takes a reference to the object (or
    // becomes null) and releases what it held. An object that is not a T is refused.
    template <class T, class C>
    void loadConstruct(BinaryInArchive& archive, Core::RefPtr<T, C>& target) const
    {
        Core::ReferencedObject* object = loadConstructObject(archive);
        T* typed = nullptr;
        if (object != nullptr) {
            typed = dynamic_cast<T*>(object);
            if (typed == nullptr) {
                archive.refuse(LoadError::WrongClass, kSerializationErrorCode,
                               "Serialization::TypeLibrary::loadConstruct",
                               "Failed to load_construct object. Type mismatch!");
            }
        }
        target = typed;
    }

    // The object of one record reference; null for a null reference or a failed archive.
    Core::ReferencedObject* loadConstructObject(BinaryInArchive& archive) const;

    const IBaseTypeInfo* find(std::uint32_t key) const;
    // The key of a registered class; none when the class is not registered.
    std::optional<std::uint32_t> keyFor(const std::type_info& type) const;
    static std::uint32_t keyOf(const char* name);

private:
    void enter(const char* name, std::unique_ptr<IBaseTypeInfo> info);

    std::unordered_map<std::uint32_t, std::unique_ptr<IBaseTypeInfo>> m_types;
    std::unordered_map<std::type_index, std::uint32_t> m_classes;
};

} // namespace Serialization
