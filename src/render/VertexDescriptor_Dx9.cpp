/*
 * Turns lists of channel codes into a Direct3D vertex declaration and shares it among equal
 * layouts. Creation lays out the elements, flattens them to bytes and hashes those into a key for
 * the device's instance map. A descriptor found under that key lends its declaration; otherwise a
 * new one is made and this descriptor is registered for later ones to find.
 */
#include "render/VertexDescriptor_Dx9.h"

#include "core/HashTypeName.h"
#include "render/Device_Dx9.h"

#include <array>

namespace Render {

namespace {

// The elements as the bytes the key is hashed from: stream, offset (u16 each), type, method,
// usage and usage index (one byte each).
std::vector<std::uint8_t> keyBytes(const std::vector<D3DVERTEXELEMENT9>& elements)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(elements.size() * sizeof(D3DVERTEXELEMENT9));
    for (const D3DVERTEXELEMENT9& e : elements) {
        bytes.push_back(static_cast<std::uint8_t>(e.Stream));
        bytes.push_back(static_cast<std::uint8_t>(e.Stream >> 8));
        bytes.push_back(static_cast<std::uint8_t>(e.Offset));
        bytes.push_back(static_cast<std::uint8_t>(e.Offset >> 8));
        bytes.push_back(e.Type);
        bytes.push_back(e.Method);
        bytes.push_back(e.Usage);
        bytes.push_back(e.UsageIndex);
    }
    return bytes;
}

} // namespace

Core::ReferencedObject* VertexDescriptor_Dx9::createObject(Device*, std::uint32_t) { return new VertexDescriptor_Dx9(); }

std::vector<D3DVERTEXELEMENT9> VertexDescriptor_Dx9::elementsOf(const Streams& streams)
{
    std::vector<D3DVERTEXELEMENT9> elements;
    if (streams.empty()) {
        return elements;
    }
    // The counts run across all streams, because a usage and index pair must be unique in the
    // whole declaration: a second texture coordinate gets index 1 even in another stream.
    std::array<std::uint8_t, 256> usageCounts{};
    for (std::size_t stream = 0; stream < streams.size(); ++stream) {
        std::uint32_t offset = 0;
        for (const std::uint16_t channel : streams[stream]) {
            const auto type = static_cast<std::uint8_t>(channel & 0xFFu);
            const auto usage = static_cast<std::uint8_t>(channel >> 8);
            // Codes 0x0002 and 0x0501 in one stream, a three-float position and a two-float
            // texture coordinate, land at offsets 0 and 12.
            elements.push_back({static_cast<std::uint16_t>(stream), static_cast<std::uint16_t>(offset), type, 0, usage,
                                usageCounts[usage]++});
            offset += d3dDeclTypeSize(type);
        }
    }
    elements.push_back(D3DDECL_END());
    return elements;
}

bool VertexDescriptor_Dx9::create(Device* device, const Streams& streams)
{
    auto* owner = dynamic_cast<Device_Dx9*>(device);
    // An empty stream list would give no end element, which Direct3D needs to find the end of the
    // array.
    if (owner == nullptr || owner->d3dDevice() == nullptr || streams.empty()) {
        return false;
    }
    const std::vector<D3DVERTEXELEMENT9> elements = elementsOf(streams);
    const std::vector<std::uint8_t> key = keyBytes(elements);
    const std::uint32_t hash = Serialization::hashTypeName(key.data(), static_cast<int>(key.size()));

    if (const auto* shared = dynamic_cast<const VertexDescriptor_Dx9*>(owner->findInstance(hash));
        shared != nullptr && shared->m_declaration) {
        m_declaration.reset(shared->m_declaration.get());
        // False does not mean failure here: the descriptor now holds the shared declaration.
        return false;
    }
    IDirect3DVertexDeclaration9* made = nullptr;
    if (FAILED(owner->d3dDevice()->CreateVertexDeclaration(elements.data(), &made)) || made == nullptr) {
        return false;
    }
    m_declaration.reset(made);
    // The member holds its own reference, so the one from creation is given back.
    made->Release();
    owner->registerInstance(hash, this);
    return true;
}

} // namespace Render
