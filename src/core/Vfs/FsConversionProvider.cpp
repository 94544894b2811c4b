/*
 * Puts nodes for derived files into the file tree and has their content made when one is opened.
 * update asks each matching converter for names and inserts a node per name, all sharing one
 * record as provider data; open goes from that record back to the converter. Records are kept per
 * source path hash, which is how onNodeChanged finds them when a source changes or disappears. The
 * provider's chain and each node hold a count on the record, so discard detaches it to cut off
 * nodes that remain.
 */
#include "core/Vfs/FsConversionProvider.h"

#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Vfs/FsConversionRecord.h"
#include "core/Vfs/FsConverter.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsRoot.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Core {

namespace {

FsConversionRecord* recordOf(FsNode::ProviderData data) { return reinterpret_cast<FsConversionRecord*>(data); }

bool endsWith(const char* name, const char* suffix)
{
    const std::size_t nameLength = std::strlen(name);
    const std::size_t suffixLength = std::strlen(suffix);
    return suffixLength <= nameLength && std::memcmp(name + nameLength - suffixLength, suffix, suffixLength) == 0;
}

} // namespace

FsConversionProvider::FsConversionProvider(FsNode* scanDirectory) : m_scanDirectory(scanDirectory)
{
    // Without a system queue on this thread there is no subscription, and only rescan and update
    // bring in new sources.
    if (MessageQueue* queue = ThreadSystemQueue::get()) {
        m_connection = queue->connect(FsRoot::MsgNodeChangeMessage::kId, this, &FsConversionProvider::onNodeChanged);
    }
}

FsConversionProvider::~FsConversionProvider()
{
    // The derived nodes stay in the tree here; detaching their records leaves them with no
    // converter to open with.
    while (!m_conversions.empty()) {
        discard(m_conversions.begin()->first, false);
    }
    m_converters.clear();
    m_connection.reset();
}

void FsConversionProvider::addConverter(FsConverter* converter, FsConversionProvider* provider)
{
    if (converter == nullptr || provider == nullptr) {
        return;
    }
    provider->m_converters.emplace_back(converter);
    provider->m_rescan = true;
}

void FsConversionProvider::rescan(FsConversionProvider* provider)
{
    if (provider == nullptr || !provider->m_rescan) {
        return;
    }
    FsNode* directory = provider->m_scanDirectory;
    if (directory == nullptr) {
        if (FsRoot* root = FsRoot::instance()) {
            directory = root->root();
        }
    }
    if (directory != nullptr) {
        provider->scan(directory);
    }
    provider->m_rescan = false;
}

void FsConversionProvider::scan(FsNode* directory)
{
    // A counted link keeps the current child alive while update inserts nodes into the same
    // directory.
    FsNode::Link child(directory->firstChild());
    while (child) {
        if (child->isDirectory()) {
            scan(child.get());
        } else {
            update(*child);
        }
        child = child->nextSibling();
    }
}

void FsConversionProvider::update(FsNode& source)
{
    FsNode* directory = source.parent();
    FsRoot* root = FsRoot::instance();
    if (directory == nullptr || !directory->isDirectory() || root == nullptr || source.isDirectory()) {
        return;
    }
    const FsNode::Link hold(&source);
    const std::uint32_t sourceHash = source.pathHash();
    std::vector<std::string> names;
    for (const RefPtr<FsConverter>& converter : m_converters) {
        // A converter that already has a record for this source is skipped, so offering a file
        // again does not stack its derived nodes.
        if (const auto it = m_conversions.find(sourceHash); it != m_conversions.end()) {
            const bool made = std::any_of(it->second.begin(), it->second.end(), [&](const auto& record) {
                return record->converter() == converter;
            });
            if (made) {
                continue;
            }
        }
        if (!endsWith(source.name(), converter->sourceSuffix())) {
            continue;
        }
        names.clear();
        converter->targetNames(source.name(), names);
        const auto record = makeRef<FsConversionRecord>(converter.get(), sourceHash);
        bool failed = false;
        for (const std::string& name : names) {
            record->addReference(); // the node's count, dropped with the node's data
            const auto node = FsNode::Link::adopt(
                new FsNode(this, reinterpret_cast<FsNode::ProviderData>(record.get()), false, name.c_str()));
            // A file made from outside input is named after it: it counts as outside input too.
            if (source.isOutsideInput()) {
                node->markOutsideInput();
            }
            // A file left out on a path-hash collision is in no directory: it counts as failed.
            if (!FsNode::insertInto(node.get(), FsNode::kInsertInFront, directory) || node->parent() == nullptr) {
                failed = true;
                break;
            }
            // A node that landed behind another file of its name has that file as its parent, not
            // the directory. The parent's hash is recorded then, because a path lookup finds the
            // visible file and removeDerivedNodes starts from there.
            const std::uint32_t visibleHash =
                node->parent() == directory ? node->pathHash() : node->parent()->pathHash();
            root->addDependency(visibleHash, sourceHash);
            record->addDerived(visibleHash);
        }
        // A record whose nodes are in the tree is kept even when a later name failed, so that
        // the next change of the source does not stack the same files again.
        if (!failed || !record->derivedPathHashes().empty()) {
            // A converter that gave no names is recorded too and is not asked again; one that
            // failed before its first node went in is not, so a later update tries it again.
            Chain& chain = m_conversions[sourceHash];
            chain.insert(chain.begin(), record);
        }
        if (failed) {
            // Converters after the failed one are not tried in this call.
            return;
        }
    }
}

// Gives back the count that update took by hand, since the node stores the record as a plain
// value.
void FsConversionProvider::releaseNodeData(FsNode&, FsNode::ProviderData data)
{
    if (FsConversionRecord* record = recordOf(data)) {
        record->removeReference();
    }
}

RefPtr<FsHandle> FsConversionProvider::open(const FsNode& node, FsNode::ProviderData data)
{
    FsConversionRecord* record = recordOf(data);
    if (record == nullptr) {
        return {};
    }
    // The local reference keeps the converter alive through convert even if another thread
    // detaches the record meanwhile.
    const RefPtr<FsConverter> converter = record->converter();
    return converter ? converter->convert(node, *record) : RefPtr<FsHandle>();
}

// The pointers carry no count: they hold only as long as the provider or a node keeps the record.
std::vector<FsConversionRecord*> FsConversionProvider::records(std::uint32_t sourcePathHash) const
{
    std::vector<FsConversionRecord*> result;
    if (const auto it = m_conversions.find(sourcePathHash); it != m_conversions.end()) {
        for (const RefPtr<FsConversionRecord>& record : it->second) {
            result.push_back(record.get());
        }
    }
    return result;
}

void FsConversionProvider::onNodeChanged(const Message& message)
{
    const std::uint32_t hash = static_cast<const FsRoot::MsgNodeChangeMessage&>(message).pathHash();
    FsRoot* root = FsRoot::instance();
    if (root == nullptr) {
        return;
    }
    // The handlers may change the map: they work on a copy of the chain.
    Chain chain;
    if (const auto it = m_conversions.find(hash); it != m_conversions.end()) {
        chain = it->second;
    }
    FsNode* node = root->findNodeByHash(hash);
    if (node != nullptr) {
        // A source with records goes only to the converters that made them; converters registered
        // later reach it through rescan.
        if (!chain.empty()) {
            for (const RefPtr<FsConversionRecord>& record : chain) {
                if (const RefPtr<FsConverter> converter = record->converter()) {
                    converter->sourceChanged(hash, *record);
                }
            }
        } else if (!node->isDirectory()) {
            update(*node);
        }
        return;
    }
    for (const RefPtr<FsConversionRecord>& record : chain) {
        if (const RefPtr<FsConverter> converter = record->converter()) {
            converter->sourceRemoved(hash, *record);
        }
    }
    // Comes after the notifications, because detaching leaves the records without a converter to
    // notify.
    discard(hash, true);
}

void FsConversionProvider::discard(std::uint32_t sourcePathHash, bool removeNodes)
{
    const auto it = m_conversions.find(sourcePathHash);
    if (it == m_conversions.end()) {
        return;
    }
    // The chain is taken out of the map first, so the source is already unlisted while its nodes
    // leave the tree, and the local chain keeps the records alive until the loop ends.
    const Chain chain = std::move(it->second);
    m_conversions.erase(it);
    for (const RefPtr<FsConversionRecord>& record : chain) {
        if (removeNodes) {
            // Must come before detach, which clears the list of derived hashes walked here.
            removeDerivedNodes(*record);
        }
        record->detach();
    }
}

void FsConversionProvider::removeDerivedNodes(const FsConversionRecord& record)
{
    FsRoot* root = FsRoot::instance();
    if (root == nullptr) {
        return;
    }
    const auto data = reinterpret_cast<FsNode::ProviderData>(&record);
    for (const std::uint32_t hash : record.derivedPathHashes()) {
        FsNode* visible = root->findNodeByHash(hash);
        if (visible == nullptr || visible->isDirectory()) {
            continue;
        }
        // The derived node is the visible file or one of the copies shadowed behind it.
        FsNode* found = nullptr;
        // The path alone does not identify the node, as another provider may have a file of the
        // same name; provider and record pointer together do.
        if (visible->provider() == this && visible->providerData() == data) {
            found = visible;
        } else {
            for (FsNode* copy = visible->firstChild(); copy != nullptr; copy = copy->nextSibling()) {
                if (copy->provider() == this && copy->providerData() == data) {
                    found = copy;
                    break;
                }
            }
        }
        if (found != nullptr && found->parent() != nullptr) {
            FsNode::removeChild(found->parent(), found);
        }
    }
}

} // namespace Core
