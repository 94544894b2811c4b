#pragma once
#include "platform/kit/SingletonList.h"

namespace Core {

// Makes the counted object the instance of its singleton record, adding a reference, and
// releases the previous instance; null only releases.
template <class T>
void replaceSingletonInstance(kit::SingletonRecord& record, T* object)
{
    if (object != nullptr) {
        object->addReference();
    }
    T* previous = static_cast<T*>(record.instance);
    record.instance = object;
    if (previous != nullptr) {
        previous->removeReference();
    }
}

} // namespace Core
