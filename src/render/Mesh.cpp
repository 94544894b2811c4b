/*
 * Keeps a mesh's buffers, draw ranges and instancing, and works out when the buffers can be drawn.
 * The buffer setters end in checkReady(), which asks for outstanding loads; the value setters
 * refresh the device's form directly. A finished load comes back through onResourceLoaded(), which
 * runs checkReady() again. Archives hold path hashes instead of buffers, so the hashes must change
 * together with the buffer references.
 */
#include "render/Mesh.h"

#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "render/BaseParameter.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/IBaseTypeInfo.h"

#include <typeinfo>

namespace Render {

Mesh::Mesh(Device* device) : m_device(device)
{
    // On a thread without a system queue no load is followed; readiness is then worked out only
    // when a setter or makeBuffers() calls checkReady().
    if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
        m_loadConnection = queue->connect(Core::ResourceManagerBase::kLoadDoneId, this, &Mesh::onResourceLoaded);
    }
}

Mesh::~Mesh() = default;

void Mesh::setPrimitiveType(std::uint32_t type)
{
    m_primitiveType = type;
    updateDevice();
}

void Mesh::setStreamCount(std::uint32_t count)
{
    // Both vectors keep one length: setStream() checks its index against the streams alone and
    // then writes to both.
    m_streams.resize(count);
    m_streamKeys.resize(count);
    checkReady();
}

VertexBuffer* Mesh::stream(std::uint32_t index) const
{
    return index < m_streams.size() ? m_streams[index].get() : nullptr;
}

void Mesh::setStream(std::uint32_t index, VertexBuffer* buffer)
{
    if (index >= m_streams.size()) {
        return;
    }
    m_streams[index] = buffer;
    m_streamKeys[index] = buffer != nullptr ? buffer->id() : 0;
    checkReady();
}

bool Mesh::buildVertexDeclaration()
{
    VertexDescriptor::Streams channels;
    channels.reserve(m_streams.size());
    for (const Core::RefPtr<VertexBuffer>& stream : m_streams) {
        if (stream && stream->isLoaded()) {
            stream->channels(channels.emplace_back());
        }
    }
    Core::RefPtr<VertexDescriptor> declaration;
    // Only loaded streams added an entry, so equal sizes mean that none is missing: three slots
    // with one still loading give 2 against 3, and the old declaration is dropped.
    if (channels.size() == m_streams.size() && m_device) {
        declaration = m_device->create<VertexDescriptor>();
    }
    if (!declaration) {
        m_declaration.reset();
        return false;
    }
    declaration->create(m_device.get(), channels);
    m_declaration = declaration;
    return true;
}

void Mesh::setIndexBuffer(IndexBuffer* buffer)
{
    m_indexBuffer = buffer;
    m_indexKey = buffer != nullptr ? buffer->id() : 0;
    checkReady();
}

void Mesh::setPartCount(std::uint32_t count) { m_parts.resize(count); }

void Mesh::setPart(std::uint32_t index, std::uint32_t baseVertex, std::uint32_t vertexCount,
                   std::uint32_t startIndex, std::uint32_t primitiveCount)
{
    if (index >= m_parts.size()) {
        return;
    }
    const Part part{startIndex, primitiveCount, baseVertex, vertexCount};
    if (m_parts[index] == part) {
        return;
    }
    m_parts[index] = part;
    updateDevice();
}

void Mesh::setInstancing(std::uint32_t count, std::uint32_t stream)
{
    m_instanceCount = count;
    m_instanceStream = stream;
    updateDevice();
}

void Mesh::copyFrom(const Mesh& mesh)
{
    if (&mesh == this) {
        return;
    }
    // The buffers and the declaration are shared by reference, not duplicated. Nothing here calls
    // updateDevice() or checkReady().
    m_primitiveType = mesh.m_primitiveType;
    m_streams = mesh.m_streams;
    m_streamKeys = mesh.m_streamKeys;
    m_declaration = mesh.m_declaration;
    m_indexBuffer = mesh.m_indexBuffer;
    m_indexKey = mesh.m_indexKey;
    m_parts = mesh.m_parts;
    m_instanceCount = mesh.m_instanceCount;
    m_instanceStream = mesh.m_instanceStream;
    m_device = mesh.m_device;
}

void Mesh::checkReady()
{
    bool ready = true;
    for (const Core::RefPtr<VertexBuffer>& stream : m_streams) {
        if (!stream) {
            ready = false;
        } else if (!stream->isLoaded()) {
            // The loop goes on after a missing or unloaded stream, so one pass asks for every
            // outstanding load.
            stream->requestLoad();
            ready = false;
        }
    }
    if (m_indexBuffer && !m_indexBuffer->isLoaded()) {
        m_indexBuffer->requestLoad();
        ready = false;
    }
    if (ready == m_ready) {
        return;
    }
    // Runs while isReady() still returns the old value, so an override must not decide by it.
    updateDevice();
    if (ready && !m_declaration) {
        buildVertexDeclaration();
    }
    m_ready = ready;
}

void Mesh::onResourceLoaded(const Core::Message& message)
{
    const auto& done = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message);
    // A failed load changes nothing: asking for it again at once would only fail again.
    if (!done.loaded()) {
        return;
    }
    // The queue reports the loads of other resources too; only a buffer this mesh holds matters.
    bool mine = m_indexBuffer && m_indexBuffer->id() == done.resourceId();
    for (const Core::RefPtr<VertexBuffer>& stream : m_streams) {
        mine = mine || (stream && stream->id() == done.resourceId());
    }
    if (!mine) {
        return;
    }
    // Refreshes even when the readiness stays the same. With two streams loading, the first
    // arrival refreshes once; the second does so here and again in checkReady(), as the mesh
    // becomes ready.
    updateDevice();
    checkReady();
}

void Mesh::saveArchive(Serialization::BinaryOutArchive& out) const
{
    Serialization::FieldWriter writer(out);
    fields(*this, writer, 0);
}

void Mesh::loadArchive(Serialization::BinaryInArchive& in)
{
    Serialization::FieldReader reader(in);
    fields(*this, reader, 0);
}

void Mesh::makeBuffers()
{
    std::vector<Core::RefPtr<VertexBuffer>> streams;
    for (const std::uint32_t key : m_streamKeys) {
        streams.push_back(m_device ? m_device->create<VertexBuffer>(key) : Core::RefPtr<VertexBuffer>());
    }
    // Without a device each slot is empty, yet there is still one slot per hash. Buffers that are
    // already loaded can make the mesh ready in the check below, without any message.
    m_streams = std::move(streams);
    m_indexBuffer = m_device && m_indexKey != 0 ? m_device->create<IndexBuffer>(m_indexKey) : nullptr;
    checkReady();
}

} // namespace Render
