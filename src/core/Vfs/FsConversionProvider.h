#pragma once
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/Vfs/FsProvider.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Core {

class FsConversionRecord;
class FsConverter;
class Message;

// Lists the derived files of the tree's source files next to them, under the names their
// converters give, without writing anything: opening a derived file asks its converter for a
// handle. It follows the tree through the change messages of the main thread's queue: a new
// file is offered to the converters, a changed source is reported to them, and the derived
// files of a source that is gone leave the tree with it.
class FsConversionProvider : public FsProvider {
public:
    // Subscribes to the change messages of the calling thread's system queue. Without a scan
    // directory the rescans walk the tree's root.
    explicit FsConversionProvider(FsNode* scanDirectory = nullptr);
    ~FsConversionProvider() override;

    // Appends the converter (nothing when either is none); the next rescan offers every file
    // to it.
    static void addConverter(FsConverter* converter, FsConversionProvider* provider);
    // After new converters: offers every file below the scan directory to them.
    static void rescan(FsConversionProvider* provider);

    // Offers the derived files of one source: for each converter in registration order that
    // has made nothing of it yet and whose source ending it has, inserts the derived nodes into
    // the source's directory in front of any file of their name.
    void update(FsNode& source);

    void releaseNodeData(FsNode& node, FsNode::ProviderData data) override;
    RefPtr<FsHandle> open(const FsNode& node, FsNode::ProviderData data) override;
    const char* name() const override { return "FsConversionProvider"; }

    std::size_t converterCount() const { return m_converters.size(); }
    // The records of a source, newest first (empty when none).
    std::vector<FsConversionRecord*> records(std::uint32_t sourcePathHash) const;

private:
    using Chain = std::vector<RefPtr<FsConversionRecord>>; // the newest first

    void onNodeChanged(const Message& message);
    void scan(FsNode* directory);
    // Drops the records of the source; with removeNodes their derived nodes leave the tree.
    void discard(std::uint32_t sourcePathHash, bool removeNodes);
    void removeDerivedNodes(const FsConversionRecord& record);

    MessageQueue::ConnectionRef m_connection;
    std::vector<RefPtr<FsConverter>> m_converters;
    std::unordered_map<std::uint32_t, Chain> m_conversions;
    FsNode* m_scanDirectory; // not counted: the tree holds this provider through its nodes
    bool m_rescan = true;
};

} // namespace Core
