/*
 * Writes one object into the caller's byte array through a stream and a staged archive.
 */
#include "services/serialization/ObjectBytes.h"

#include "platform/kit/ArrayStreamWriter.h"

namespace Serialization {

void saveObjectToBytes(std::vector<std::uint8_t>& array, const Core::ReferencedObject* object)
{
    array.clear();
    // Declared before the archive built on it, so it is destroyed after it.
    kit::ArrayStreamWriter stream(array);
    BinaryOutArchive archive(stream, BinaryOutArchive::Delivery::Staged);
    TypeLibrary::instance()->saveConstruct(archive, object);
    archive.finish();
}

} // namespace Serialization
