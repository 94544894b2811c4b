#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/Device.h"
#include "render/IndexBuffer.h"
#include "render/VertexBuffer.h"
#include "render/VertexDescriptor.h"

#include <concepts>
#include <cstdint>
#include <vector>

namespace Core {
class Message;
} // namespace Core

namespace Serialization {
class BinaryInArchive;
class BinaryOutArchive;
class FieldReader;
class FieldWriter;
} // namespace Serialization

namespace Render {

// The geometry a unit draws: vertex streams, an optional index buffer, a primitive type and
// the parts (ranges) to draw. It follows the loads of its buffers, builds its vertex
// declaration once all are loaded and tells its device's form whenever its geometry changes.
// Main thread only.
class Mesh : public Core::ReferencedObjectUnchecked {
public:
    static constexpr const char* kTypeName = "Render::Mesh";
    static constexpr std::uint32_t kTypeVersion = 1;
    // Direct3D 9 numbering.
    static constexpr std::uint32_t kTriangleList = 4;

    // One range to draw.
    struct Part {
        std::uint32_t startIndex = 0;
        std::uint32_t primitiveCount = 0;
        std::uint32_t baseVertex = 0;
        std::uint32_t vertexCount = 0;
        bool operator==(const Part&) const = default;

        // Its version byte and four words.
        static constexpr std::uint32_t kMinimumBytes = 17;
        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.startIndex, self.primitiveCount, self.baseVertex, self.vertexCount);
        }
    };

    ~Mesh() override;

    virtual std::uint32_t primitiveType() const { return m_primitiveType; }
    virtual void setPrimitiveType(std::uint32_t type);
    virtual std::uint32_t streamCount() const { return static_cast<std::uint32_t>(m_streams.size()); }
    // Dropped streams are released; new slots are empty.
    virtual void setStreamCount(std::uint32_t count);
    // None past the stream count.
    virtual VertexBuffer* stream(std::uint32_t index) const;
    // Nothing past the stream count.
    virtual void setStream(std::uint32_t index, VertexBuffer* buffer);
    // From the channels of the streams in order, once every stream is loaded; otherwise the
    // declaration is dropped. True when built.
    virtual bool buildVertexDeclaration();
    virtual VertexDescriptor* vertexDeclaration() const { return m_declaration.get(); }
    virtual IndexBuffer* indexBuffer() const { return m_indexBuffer.get(); }
    virtual void setIndexBuffer(IndexBuffer* buffer);
    virtual std::uint32_t partCount() const { return static_cast<std::uint32_t>(m_parts.size()); }
    // New parts are all zero.
    virtual void setPartCount(std::uint32_t count);
    // Stores and tells the device's form only when a value changes; nothing past the part count.
    virtual void setPart(std::uint32_t index, std::uint32_t baseVertex, std::uint32_t vertexCount,
                         std::uint32_t startIndex, std::uint32_t primitiveCount);
    // Every stream is present and loaded, and so is the index buffer when there is one.
    virtual bool isReady() const { return m_ready; }
    // An instance count of 0 draws without instancing.
    virtual void setInstancing(std::uint32_t count, std::uint32_t stream);
    // Takes the other mesh's geometry, declaration, instancing and device (not its readiness).
    virtual void copyFrom(const Mesh& mesh);
    // The device's form of the mesh refreshes itself.
    virtual void updateDevice() = 0;

    const std::vector<Part>& parts() const { return m_parts; }
    std::uint32_t instanceCount() const { return m_instanceCount; }
    std::uint32_t instanceStream() const { return m_instanceStream; }
    Device* device() const { return m_device.get(); }

    // The stored body: u32 primitive type; u8 0, u32 part count and per part u8 0 and its four
    // words; u8 0, the owner; u8 0, u32 stream count and the streams' path hashes; the index
    // buffer's path hash (0 for none). Reading makes the buffers through the owner's factory
    // and asks for the loads of those not loaded yet.
    void saveArchive(Serialization::BinaryOutArchive& out) const;
    void loadArchive(Serialization::BinaryInArchive& in);

    // The stored body, for the device forms too. The buffers are stored by their path hashes,
    // which the mesh keeps beside them.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.m_primitiveType, self.m_parts);
        v.version(0);
        v.owner(self, self.m_device);
        v.field(self.m_streamKeys, self.m_indexKey);
        v.unsaved(self.m_streams, self.m_declaration, self.m_indexBuffer);
        v.onLoad(self, [](auto& mesh) { mesh.makeBuffers(); });
    }

protected:
    // Follows the loads of the calling thread's resources.
    explicit Mesh(Device* device = nullptr);

    // Asks for the loads of the buffers not loaded yet; when the readiness changes, tells the
    // device's form, builds the declaration on becoming ready without one, and keeps it.
    void checkReady();

private:
    void onResourceLoaded(const Core::Message& message);
    // After a load: the buffers of the stored path hashes, made through the owner's factory.
    void makeBuffers();

    bool m_ready = false;
    std::uint32_t m_primitiveType = kTriangleList;
    std::vector<Core::RefPtr<VertexBuffer>> m_streams;
    Core::RefPtr<VertexDescriptor> m_declaration;
    Core::RefPtr<IndexBuffer> m_indexBuffer;
    // The path hashes of the stream slots and of the index buffer (0 for none).
    std::vector<std::uint32_t> m_streamKeys;
    std::uint32_t m_indexKey = 0;
    std::vector<Part> m_parts;
    std::uint32_t m_instanceCount = 0;
    std::uint32_t m_instanceStream = 0;
    Core::MessageQueue::ConnectionRef m_loadConnection;
    Core::RefPtr<Device> m_device;
};

} // namespace Render
