#pragma once
#include <cstdint>
#include <string>
#include <typeinfo>

namespace Core {
class ReferencedObject;
}

namespace Serialization {

class BinaryInArchive;
class BinaryOutArchive;

// The archive support of one registered class.
class IBaseTypeInfo {
public:
    virtual ~IBaseTypeInfo() = default;

    virtual std::uint32_t version() const = 0;
    // Constructs the object of a reference the archive does not know yet (its key, version and
    // reference read by the type library) and reads its body; null when the archive failed.
    virtual Core::ReferencedObject* loadNew(BinaryInArchive& archive, std::uint32_t reference,
                                            std::uint32_t version) const = 0;
    // Writes the object reference and, at the object's first occurrence, its body.
    virtual void save(BinaryOutArchive& archive, const Core::ReferencedObject& object, std::uint32_t version) const = 0;

    virtual const std::type_info& type() const = 0;
    // Releases every counted reference the object holds, also those its class's own release
    // keeps: takes apart the objects of a refused load.
    virtual void dropReferences(Core::ReferencedObject& object) const = 0;
    // Releases one reference through the class's own counting.
    virtual void release(Core::ReferencedObject& object) const = 0;
};

// The qualified name the missing-import report gives for a class's load.
std::string loadFunctionName(const std::type_info& type);

} // namespace Serialization
