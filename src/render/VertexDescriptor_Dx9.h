#pragma once
#include "platform/render/D3d9.h"
#include "platform/render/D3dRef.h"
#include "render/VertexDescriptor.h"

#include <cstdint>
#include <vector>

namespace Render {

class Device;

// The Direct3D 9 vertex declaration of a layout. Descriptors of identical layouts share one
// declaration through the device's key-to-object map.
class VertexDescriptor_Dx9 : public VertexDescriptor {
public:
    // The device's factory creator: a new descriptor without a declaration.
    static Core::ReferencedObject* createObject(Device* device, std::uint32_t argument);

    // The elements of the streams: per stream, per channel, the running offset within the
    // stream, the channel's type and usage and the count of earlier channels of that usage;
    // then the end element. Empty for no streams.
    static std::vector<D3DVERTEXELEMENT9> elementsOf(const Streams& streams);

    // The device must be a Device_Dx9. An empty stream list creates nothing.
    bool create(Device* device, const Streams& streams) override;

    // None before create. No reference is added.
    IDirect3DVertexDeclaration9* declaration() const { return m_declaration.get(); }

private:
    D3dRef<IDirect3DVertexDeclaration9> m_declaration;
};

} // namespace Render
