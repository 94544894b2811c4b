#pragma once
#include "core/CountedSingleton.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/ErrorCodes.h"
#include "services/serialization/IBaseTypeInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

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
    // Defined in TypeInfo.h, with the archive support it builds from T's field list.
    template <class T>
    void registerType(const char* name);
    // Registers T under its own name, T::kTypeName.
    template <class T>
    void registerType();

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
            // Mostly the object is of the member's own class: no search of the class tree.
            typed = &typeid(*object) == &typeid(T) ? static_cast<T*>(object) : archive.castObject<T>(object);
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
    struct Registered {
        std::uint32_t key;
        std::uint32_t version;
        const IBaseTypeInfo* info;
    };

    struct Loadable {
        const IBaseTypeInfo* info;
        const std::type_info* type;
        std::uint32_t version;
    };

    // The registered support of a stored key and version byte; null when it is refused (an
    // unknown key, or for outside input a version newer than the class's).
    const Loadable* admit(BinaryInArchive& archive, std::uint32_t key, std::uint32_t version) const;

    // A table filled at registration and only read afterwards: open addressing on a 64-bit
    // key, at most a quarter full, so a lookup is a multiplication and a probe or two.
    template <class V>
    class FlatIndex {
    public:
        void rebuild(const std::vector<std::pair<std::uint64_t, V>>& entries);
        const V* find(std::uint64_t key) const;

    private:
        static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
        std::vector<std::pair<std::uint64_t, V>> m_slots;
        unsigned m_shift = 64;
    };

    void enter(const char* name, std::unique_ptr<IBaseTypeInfo> info);
    // Rebuilds the two lookup tables after a registration.
    void index();
    // The key and support of the object's class, or null when it is not registered.
    const Registered* registeredFor(const std::type_info& type) const;

    std::unordered_map<std::uint32_t, std::unique_ptr<IBaseTypeInfo>> m_types;
    std::unordered_map<std::type_index, std::uint32_t> m_classes;
    // The support by key, with its version beside it: a load asks for both once per reference.
    FlatIndex<Loadable> m_byKey;
    // The registered classes by the address of their type information: found without hashing
    // the class's name.
    FlatIndex<Registered> m_byAddress;
};

} // namespace Serialization
