/*
 * Turns the bytes of a skeleton or clip file into objects and back, leaving the format of each
 * object to the process's type library. read and write use that library without a null check, so
 * it must exist, with the types registered, before either is called. Objects are read until the
 * bytes run out or the archive fails.
 */
#include "platform/animation/KitFile.h"

#include "platform/animation/Binding.h"
#include "platform/animation/Clip.h"
#include "platform/animation/Container.h"
#include "platform/animation/Skeleton.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/TypeInfo.h"

namespace anim {

namespace {

template <class T>
void registerOnce(Serialization::TypeLibrary& library)
{
    // Asking for the key first is what makes repeated registration harmless.
    if (!library.keyFor(typeid(T)).has_value()) {
        library.registerType<T>();
    }
}

} // namespace

void KitFile::registerTypes()
{
    Serialization::TypeLibrary* library = Serialization::TypeLibrary::instance();
    if (library == nullptr) {
        return;
    }
    registerOnce<Skeleton>(*library);
    registerOnce<Clip>(*library);
    registerOnce<Binding>(*library);
    registerOnce<Container>(*library);
}

KitFile KitFile::read(const void* data, std::size_t size)
{
    KitFile file;
    kit::MemoryStreamReader stream(data, size);
    Serialization::BinaryInArchive in(stream);
    const Serialization::TypeLibrary& library = *Serialization::TypeLibrary::instance();
    while (in.remaining() > 0 && !in.failed()) {
        Core::RefPtr<Core::ReferencedObject> object(library.loadConstructObject(in));
        // Null references are left out, so first() can dereference each entry unchecked.
        if (object && !in.failed()) {
            file.m_objects.push_back(std::move(object));
        }
    }
    // All or nothing: objects read before the damage are dropped too.
    if (in.failed()) {
        file.m_objects.clear();
    }
    return file;
}

std::vector<std::uint8_t> KitFile::write(std::span<const Core::ReferencedObject* const> objects)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive out(stream);
    const Serialization::TypeLibrary& library = *Serialization::TypeLibrary::instance();
    for (const Core::ReferencedObject* object : objects) {
        library.saveConstruct(out, object);
    }
    return bytes;
}

} // namespace anim
