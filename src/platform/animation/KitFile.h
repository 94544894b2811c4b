#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <typeinfo>
#include <vector>

namespace anim {

// A skeleton or clip file: record references through the process's type library (the types
// registered by registerTypes), one after the other to the end of the bytes. The game asks a
// loaded file for the first object of a type, its container.
class KitFile {
public:
    // Registers the kit's stored types (skeleton, binding, clip, container) with the process's
    // type library; a second call changes nothing.
    static void registerTypes();

    // Every object of the bytes, in file order. Skeleton and clip files are the game's own data:
    // damaged bytes end in a fatal report.
    static KitFile read(const void* data, std::size_t size);
    // The bytes of a file that holds the objects (their types registered).
    static std::vector<std::uint8_t> write(std::span<const Core::ReferencedObject* const> objects);

    const std::vector<Core::RefPtr<Core::ReferencedObject>>& objects() const { return m_objects; }

    // The first object of the type T (exactly), null without one.
    template <class T>
    T* first() const
    {
        for (const auto& object : m_objects) {
            Core::ReferencedObject& found = *object;
            if (typeid(found) == typeid(T)) {
                return static_cast<T*>(&found);
            }
        }
        return nullptr;
    }

private:
    std::vector<Core::RefPtr<Core::ReferencedObject>> m_objects;
};

} // namespace anim
