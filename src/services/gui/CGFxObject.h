#pragma once
// The root of the GUI's objects: counted, with a type identity. A class's id is the standard
// CRC-32 of its short name; cast and isA accept the ids of the class and of its bases.

#include "core/ReferencedObject.h"
#include "services/gui/Crc32.h"

#include <cstdint>

namespace NGFxGUI {

class CGFxObject : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "CGFxObject";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);

    virtual std::uint32_t typeId() const { return kTypeId; }
    virtual const char* typeName() const { return kTypeName; }
    virtual CGFxObject* cast(std::uint32_t id) { return id == kTypeId ? this : nullptr; }
    virtual const CGFxObject* cast(std::uint32_t id) const { return const_cast<CGFxObject*>(this)->cast(id); }
    virtual bool isA(std::uint32_t id) const { return cast(id) != nullptr; }
};
static_assert(CGFxObject::kTypeId == 0x0242E044u);

// The object as T when it is one (by T's type id), else none.
template <class T>
T* guiCast(CGFxObject* object)
{
    return object != nullptr ? static_cast<T*>(object->cast(T::kTypeId)) : nullptr;
}

template <class T>
const T* guiCast(const CGFxObject* object)
{
    return object != nullptr ? static_cast<const T*>(object->cast(T::kTypeId)) : nullptr;
}

} // namespace NGFxGUI

// The identity operations of a GUI class with its base: in the class body.
#define NGFXGUI_TYPE(Class, Base)                                                                                     \
public:                                                                                                               \
    static constexpr const char* kTypeName = #Class;                                                                  \
    static constexpr std::uint32_t kTypeId = ::NGFxGUI::typeIdOf(kTypeName);                                          \
    std::uint32_t typeId() const override { return kTypeId; }                                                         \
    const char* typeName() const override { return kTypeName; }                                                       \
    ::NGFxGUI::CGFxObject* cast(std::uint32_t id) override { return id == kTypeId ? this : Base::cast(id); }           \
    const ::NGFxGUI::CGFxObject* cast(std::uint32_t id) const override                                               \
    {                                                                                                                 \
        return id == kTypeId ? this : Base::cast(id);                                                                 \
    }
