#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "services/serialization/Fields.h"

#include <cstdint>

namespace Render {

// A named value a shader pass needs besides geometry: a matrix or vector for shader constants,
// a texture with its sampler state, or a shader or pipeline state. Names are interned, so
// state sets compare them by identity.
class BaseParameter : public Core::ReferencedObject {
public:
    // The kinds of the parameter classes.
    static constexpr std::uint32_t kMatrixKind = 0x21080001u;
    static constexpr std::uint32_t kVectorKind = 0x21080002u;
    static constexpr std::uint32_t kTextureKind = 0x21080003u;
    static constexpr std::uint32_t kVertexShaderKind = 0x21080004u;
    static constexpr std::uint32_t kPixelShaderKind = 0x21080005u;
    static constexpr std::uint32_t kBlendStateKind = 0x21080006u;
    static constexpr std::uint32_t kDepthStencilStateKind = 0x21080007u;
    static constexpr std::uint32_t kRasterStateKind = 0x21080008u;
    static constexpr std::uint32_t kVectorArrayKind = 0x21080009u;

    // The first word of a stored owner; a stored parameter without owner has only kNoOwner.
    static constexpr std::uint32_t kOwnerMarker = Serialization::kOwnerMarker;
    static constexpr std::uint32_t kNoOwner = 0xFFFFFFFFu;

    // Null for a reference or texture parameter made for reading and not read yet.
    virtual const char* getName() const { return m_name; }
    // The value's bytes (data parameters only; null for the others) and their size.
    virtual const void* getData() const { return nullptr; }
    virtual std::uint32_t getDataSize() const { return 0; }
    virtual std::uint32_t getKind() const = 0;
    // Holds its value: always for data parameters, the object for the others.
    virtual bool isValid() const = 0;
    // Holds its value and the value's resource is loaded.
    virtual bool isReady() const = 0;
    // A new parameter of the same class with the same name, owner and values (references added).
    virtual Core::RefPtr<BaseParameter> clone() const = 0;

    // The stored copy of the text in the string database (the text itself without one).
    static const char* internName(const char* name);

    // The part every stored parameter opens with, behind its version byte: the name, u8 0,
    // u32 length with terminator, the characters and the terminator (a length of 0 reads as
    // the empty name). A stored owner (reference and texture parameters) has the owner form:
    // kNoOwner, or kOwnerMarker, u8 0 and the reference of an object the archive knows already.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.as(self.m_name, Serialization::Stored<Serialization::CountedText>{});
    }

protected:
    explicit BaseParameter(const char* name) : m_name(internName(name)) {}

    const char* m_name;
};

} // namespace Render
