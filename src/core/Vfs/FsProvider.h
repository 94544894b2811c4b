#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/FsNode.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Core {

class FsHandle;
class FsWriterHandle;

// The source behind a set of file nodes: opens them, answers their attributes and drops their
// data when a node dies. Every node holds its provider.
class FsProvider : public ReferencedObject {
public:
    // Attribute names: size in bytes (64 bits), time in seconds since 1999-12-31 23:00:00 UTC.
    static constexpr std::string_view kAttributeSize = "size";
    static constexpr std::string_view kAttributeTime = "time";

    // Called from the node's destructor.
    virtual void releaseNodeData(FsNode& node, FsNode::ProviderData data);
    // A new handle on the node's content, or none.
    virtual RefPtr<FsHandle> open(const FsNode& node, FsNode::ProviderData data) = 0;
    virtual std::optional<std::uint64_t> getAttribute(const FsNode& node, FsNode::ProviderData data,
                                                      std::string_view attribute);
    // A writer for a file below the provider's folder; none where the provider cannot write.
    virtual RefPtr<FsWriterHandle> createWriter(std::string_view relativePath);
    virtual bool deleteFile(FsNode& node);
    // Display text of the provider.
    virtual const char* name() const = 0;

    // Every node holds its provider. The nodes together hold one reference, so that a
    // provider may have more nodes than a reference count can hold.
    void attachNode() const;
    void detachNode() const;
    std::uint32_t nodeCount() const { return m_nodeCount.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<std::uint32_t> m_nodeCount{0};
};

} // namespace Core
