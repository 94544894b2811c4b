#pragma once
#include "core/RefPtr.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Core {

class FsHandle;
class FsProvider;

// A named node of the virtual file tree: a directory, or a file contributed by a provider.
// Its flag word holds the count in its low 16 bits; links to the next sibling and to the
// first child are counted, the parent link is not. Behind a visible file hang its shadowed
// copies (older files of the same name), newest first, through its first-child link.
// A directory with more than a few children finds them by name through an index; the order
// of its child list is the same with or without it.
// The tree links are changed on the main thread only; counts may change on any thread.
class FsNode {
public:
    // Opaque value that only the node's provider interprets.
    using ProviderData = std::uintptr_t;
    using Link = RefPtr<FsNode>;

    static constexpr std::uint32_t kCountMask = 0x0000FFFFu;
    static constexpr std::uint32_t kFlagAnonymousId = 0x08000000u;
    static constexpr std::uint32_t kFlagDirectory = 0x10000000u;
    static constexpr std::uint32_t kFlagLinked = 0x20000000u;
    // The node comes from outside the game's own data (a folder the user can write, an
    // archive from there, or a file converted from such a node): on a path-hash collision
    // it is the one left out, never a fatal error.
    static constexpr std::uint32_t kFlagOutsideInput = 0x40000000u;
    static constexpr std::uint32_t kFlagEmbedded = 0x80000000u;

    // Insert modes: in front of an existing file of the same name, or behind it (callers
    // pass 0; every value but 1 means behind).
    static constexpr int kInsertBehind = 0;
    static constexpr int kInsertInFront = 1;
    // A directory whose child list grows longer gets an index by name.
    static constexpr std::size_t kIndexThreshold = 8;

    // Count 1, no links, the name interned; the path hash is that of the name alone.
    FsNode(FsProvider* provider, ProviderData data, bool directory, const char* name);
    // A node in storage that belongs to its provider (archive nodes): never freed by itself,
    // the name used in place, path hash 0.
    struct Embedded {};
    FsNode(Embedded, FsProvider* provider, ProviderData data, bool directory, const char* name);
    ~FsNode();
    FsNode(const FsNode&) = delete;
    FsNode& operator=(const FsNode&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
    static void* operator new(std::size_t, void* storage) { return storage; }

    void addReference() const;
    // Drops one count; at zero the node is destroyed (and freed unless embedded).
    void removeReference() const;
    void release() const { removeReference(); }
    static void assign(Link& link, FsNode* node) { link = node; }
    static void releasePtr(Link& link) { link.reset(); }

    std::uint32_t flags() const { return m_flags.load(std::memory_order_acquire); }
    std::uint32_t count() const { return flags() & kCountMask; }
    bool isDirectory() const { return (flags() & kFlagDirectory) != 0; }
    bool isLinked() const { return (flags() & kFlagLinked) != 0; }
    bool hasAnonymousId() const { return (flags() & kFlagAnonymousId) != 0; }
    bool isEmbedded() const { return (flags() & kFlagEmbedded) != 0; }
    bool isOutsideInput() const { return (flags() & kFlagOutsideInput) != 0; }
    // Set by the provider that makes the node, before the node joins the tree.
    void markOutsideInput() { setFlag(kFlagOutsideInput, true); }

    FsNode* nextSibling() const { return m_nextSibling.get(); }
    FsNode* firstChild() const { return m_firstChild.get(); }
    FsNode* parent() const { return m_parent; }
    FsProvider* provider() const { return m_provider; }
    ProviderData providerData() const { return m_providerData; }
    std::uint32_t pathHash() const { return m_pathHash; }
    const char* name() const { return m_name; }

    // For providers that build their nodes in place (archives), before the nodes join the tree.
    void setNextSibling(FsNode* next);
    void setFirstChild(FsNode* child);
    void setParent(FsNode* parent) { m_parent = parent; }
    bool hasChildIndex() const { return m_childIndex != nullptr; }

    // A new handle from the provider; none for a directory or a node without a provider.
    RefPtr<FsHandle> open() const;
    // The provider's answer ("size", "time"); none without a provider.
    std::optional<std::uint64_t> getAttribute(std::string_view attribute) const;
    // Appends the path relative to the ancestor (the absolute path without one).
    void buildPath(const FsNode* ancestor, std::string& text) const;
    std::string path() const;
    // The first node of the child list with the name.
    FsNode* findChild(std::string_view name) const;

    // Every change of the tree goes through these; they run on the main thread.
    static bool insertInto(FsNode* node, int mode, FsNode* directory);
    static bool mergeDirectory(FsNode* target, FsNode* source, int mode);
    static bool removeChild(FsNode* container, FsNode* node);
    static bool removeProviderNodes(FsNode* directory, FsProvider* provider);
    static bool makeAddressable(FsNode* node);
    static void updatePathHash(FsNode* node);

private:
    friend class FsRoot;

    struct ChildIndex;

    static bool insertFile(FsNode* node, FsNode* directory, int mode);
    static bool insertDirectory(FsNode* node, FsNode* directory, int mode);
    // Puts the node at the front of the directory's child list.
    static void pushChild(FsNode* directory, FsNode* node);
    // The link that holds the node: its previous sibling's, or its container's first-child link.
    static Link& linkTo(FsNode* container, FsNode* node);
    void indexChild(FsNode* child);
    void unindexChild(FsNode* child, FsNode* successor);
    void setFlag(std::uint32_t flag, bool on);
    void destroy() const;

    mutable std::atomic<std::uint32_t> m_flags;
    Link m_nextSibling;
    Link m_firstChild;
    FsNode* m_previousSibling = nullptr; // not counted: the node before in the same chain
    FsNode* m_parent = nullptr;
    FsProvider* m_provider; // held through FsProvider::attachNode
    ProviderData m_providerData;
    std::uint32_t m_pathHash;
    const char* m_name;
    std::unique_ptr<ChildIndex> m_childIndex;
};

} // namespace Core
