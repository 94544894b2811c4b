#pragma once
#include "platform/kit/SingletonList.h"

namespace Core {

enum class SingletonCreation {
    ByOwner, // start-up (or a test) puts the instance in place
    ByList,  // the singleton list creates it at start-up
};

// The singleton record of a counted class T, which names it in `T::kSingletonName`. The record's
// slot holds one reference to the instance; releasing the list drops it.
template <class T, SingletonCreation kCreation = SingletonCreation::ByOwner>
class CountedSingleton {
public:
    // Null before the instance is put in place.
    static T* instance() { return static_cast<T*>(s_record.instance); }

    // Makes the object the instance, adding a reference, and releases the previous one; null
    // only releases. The one way start-up, shutdown and tests change the instance.
    static void replaceInstance(T* object)
    {
        if (object != nullptr) {
            object->addReference();
        }
        T* previous = instance();
        s_record.instance = object;
        if (previous != nullptr) {
            previous->removeReference();
        }
    }

    static kit::SingletonRecord& singletonRecord() { return s_record; }

private:
    static void* create() { return new T(); }
    static void release(void* instance) { static_cast<T*>(instance)->removeReference(); }
    static constexpr void* (*createFunction())()
    {
        if constexpr (kCreation == SingletonCreation::ByList) {
            return &create;
        } else {
            return nullptr;
        }
    }

    inline static kit::SingletonRecord s_record{T::kSingletonName, createFunction(), &release};
};

} // namespace Core
