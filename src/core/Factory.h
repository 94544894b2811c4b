#pragma once
#include "core/RefPtr.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

// Creation functions by run-time type name. Owner derives from the factory (the render device,
// a visibility structure); a creation function takes the owner and an argument (a path hash, or
// 0 for unnamed objects) and returns a new object with one reference, which passes to the
// caller, or null. Child factories answer the names the own map lacks, in the order they were
// added. Registration and look-up happen on the owner's thread.
template <class Owner, class Object, class Arg>
class Factory {
public:
    using Creator = Object* (*)(Owner* owner, Arg argument);

    Factory() = default;
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    // Replaces an earlier creator of the name; a null creator removes it.
    void registerCreator(std::string_view typeName, Creator creator)
    {
        if (creator == nullptr) {
            if (const auto it = m_creators.find(typeName); it != m_creators.end()) {
                m_creators.erase(it);
            }
            return;
        }
        m_creators.insert_or_assign(std::string(typeName), creator);
    }

    // The child is not counted: it must outlive its place in the list.
    void addChildFactory(Factory* child)
    {
        if (child != nullptr && child != this) {
            m_children.push_back(child);
        }
    }

    // The own creator of the name, else the first child's answer that is not null, else null.
    Creator findCreator(std::string_view typeName) const
    {
        if (const auto it = m_creators.find(typeName); it != m_creators.end()) {
            return it->second;
        }
        for (const Factory* child : m_children) {
            if (Creator creator = child->findCreator(typeName)) {
                return creator;
            }
        }
        return nullptr;
    }

    // A new object of the named type made by its creator with this factory's owner; null
    // without a creator or when the creator makes none.
    RefPtr<Object> create(std::string_view typeName, Arg argument)
    {
        Creator creator = findCreator(typeName);
        if (creator == nullptr) {
            return {};
        }
        return RefPtr<Object>::adopt(creator(static_cast<Owner*>(this), argument));
    }

    // The same for a type that names itself in T::kTypeName.
    template <class T>
    RefPtr<T> create(Arg argument = Arg{})
    {
        return RefPtr<T>::adopt(static_cast<T*>(create(T::kTypeName, argument).release()));
    }

protected:
    ~Factory() = default;

private:
    std::map<std::string, Creator, std::less<>> m_creators;
    std::vector<Factory*> m_children;
};

} // namespace Core
