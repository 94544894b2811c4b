/*
 * Keeps the file tree: nodes own their first child and next sibling by counted links, and point
 * back to parent and previous sibling with plain pointers. A file's children are not contents but
 * the copies of the same name that it hides. Insertions and removals first relink the lists, then
 * bring the name index up to date, and last call updatePathHash, which keeps the root's hash table
 * in step. Path hash, linked flag and table entry must change together. Reads and attributes go to
 * the node's provider.
 */
#include "core/Vfs/FsNode.h"

#include "core/Hash.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsProvider.h"
#include "core/Vfs/FsRoot.h"
#include "platform/kit/MemoryAllocator.h"
#include "platform/kit/MemoryRouter.h"

#include <cstring>
#include <unordered_map>

namespace Core {

namespace {

const char* internName(const char* name)
{
    StringDatabase* strings = StringDatabase::instance();
    if (strings == nullptr) {
        CORE_ERROR(FsRoot::kErrorCode, "Core::FsNode::FsNode", "%s", "file node names need the string database");
    }
    return strings->intern(name != nullptr ? name : "");
}

// Marks a change of the tree for its whole length (see FsRoot::beginTreeChange).
class TreeChange {
public:
    // The root is remembered, so the end goes to the same root as the beginning. Changes nest, as
    // when insertInto leads to removeChild, and each level closes its own.
    TreeChange() : m_root(FsRoot::instance())
    {
        if (m_root != nullptr) {
            m_root->beginTreeChange();
        }
    }
    ~TreeChange()
    {
        if (m_root != nullptr) {
            m_root->endTreeChange();
        }
    }
    TreeChange(const TreeChange&) = delete;
    TreeChange& operator=(const TreeChange&) = delete;

private:
    FsRoot* m_root;
};

} // namespace

struct FsNode::ChildIndex {
    std::unordered_map<std::string_view, FsNode*> byName; // the first child of each name
    bool duplicates = false; // a list built in place may hold a name twice
};

FsNode::FsNode(FsProvider* provider, ProviderData data, bool directory, const char* name)
    : m_flags(1u | (directory ? kFlagDirectory : 0u)), m_provider(provider), m_providerData(data), m_pathHash(0),
      m_name(internName(name))
{
    // A node without a parent hashes its name alone, as updatePathHash does.
    m_pathHash = hashString(0, m_name);
    if (m_provider != nullptr) {
        m_provider->attachNode();
    }
}

// Keeps the caller's name pointer instead of interning it, so that text must last as long as the
// node. The path hash stays 0 until it is set later, and the embedded flag makes destroy run the
// destructor without freeing the storage.
FsNode::FsNode(Embedded, FsProvider* provider, ProviderData data, bool directory, const char* name)
    : m_flags(1u | kFlagEmbedded | (directory ? kFlagDirectory : 0u)), m_provider(provider), m_providerData(data),
      m_pathHash(0), m_name(name != nullptr ? name : "")
{
    if (m_provider != nullptr) {
        m_provider->attachNode();
    }
}

FsNode::~FsNode()
{
    m_childIndex.reset();
    // The back pointers are not counted, so they must be cleared before the node they name
    // disappears.
    if (m_nextSibling) {
        m_nextSibling->m_previousSibling = nullptr;
    }
    // Children (or shadowed copies) go one after the other, so a long list costs no stack.
    Link child = std::move(m_firstChild);
    while (child) {
        child->m_parent = nullptr;
        child->m_previousSibling = nullptr;
        // The next link is taken out before the child is let go; otherwise the child's destructor
        // would release its sibling from within, one stack level for each.
        Link next = std::move(child->m_nextSibling);
        child = std::move(next);
    }
    FsRoot* root = FsRoot::instance();
    if (root != nullptr) {
        if (isLinked()) {
            // The table and the id are cleared while m_pathHash still holds the value they were
            // entered under.
            root->removeHashLink(this, m_pathHash);
        }
        if (hasAnonymousId()) {
            root->releaseNodeId(m_pathHash);
        }
    }
    if (m_provider != nullptr) {
        // The provider gets its data back while the node can still be looked at, and is told of
        // the detachment only after that.
        m_provider->releaseNodeData(*this, m_providerData);
        m_provider->detachNode();
    }
}

void* FsNode::operator new(std::size_t size) { return kit::blockAllocOrFail(kit::MemoryRouter::currentHeap(), size); }

void FsNode::operator delete(void* p, std::size_t size) { kit::MemoryRouter::currentHeap().blockFree(p, size); }

void FsNode::addReference() const { m_flags.fetch_add(1, std::memory_order_relaxed); }

void FsNode::removeReference() const
{
    // The count shares one word with the flags, so the old value is masked: a directory node with
    // one reference left still compares as 1.
    const std::uint32_t old = m_flags.fetch_sub(1, std::memory_order_acq_rel);
    if ((old & kCountMask) == 1) {
        destroy();
    }
}

void FsNode::destroy() const
{
    auto* self = const_cast<FsNode*>(this);
    if (isEmbedded()) {
        // The storage belongs to the provider, which the node's destructor may release last:
        // the provider stays until the node is wholly gone.
        const RefPtr<FsProvider> provider(self->m_provider);
        self->~FsNode();
    } else {
        delete self;
    }
}

// Atomic bit operations are needed because other threads may change the count in the same word
// meanwhile.
void FsNode::setFlag(std::uint32_t flag, bool on)
{
    if (on) {
        m_flags.fetch_or(flag, std::memory_order_acq_rel);
    } else {
        m_flags.fetch_and(~flag, std::memory_order_acq_rel);
    }
}

RefPtr<FsHandle> FsNode::open() const
{
    if (isDirectory() || m_provider == nullptr) {
        return {};
    }
    return m_provider->open(*this, m_providerData);
}

std::optional<std::uint64_t> FsNode::getAttribute(std::string_view attribute) const
{
    if (m_provider == nullptr) {
        return std::nullopt;
    }
    return m_provider->getAttribute(*this, m_providerData, attribute);
}

// Climbs to the top first and adds names on the way back. For b in a in r, the ancestor r gives
// "a/b" and null gives "r/a/b". A hidden copy of f comes out below its file, as "f/f".
void FsNode::buildPath(const FsNode* ancestor, std::string& text) const
{
    if (m_parent != nullptr && m_parent != ancestor) {
        m_parent->buildPath(ancestor, text);
        text += '/';
    }
    text += m_name;
}

std::string FsNode::path() const
{
    std::string text;
    buildPath(nullptr, text);
    return text;
}

FsNode* FsNode::findChild(std::string_view name) const
{
    // Once there is an index, a miss in it is final and the list is not searched, so each change
    // to the list must reach the index too.
    if (m_childIndex) {
        const auto it = m_childIndex->byName.find(name);
        return it != m_childIndex->byName.end() ? it->second : nullptr;
    }
    for (FsNode* child = m_firstChild.get(); child != nullptr; child = child->nextSibling()) {
        if (name == child->m_name) {
            return child;
        }
    }
    return nullptr;
}

// Joins the two siblings only. Parent, name index and path hash are left to the caller.
void FsNode::setNextSibling(FsNode* next)
{
    if (m_nextSibling) {
        m_nextSibling->m_previousSibling = nullptr;
    }
    m_nextSibling = next;
    if (next != nullptr) {
        next->m_previousSibling = this;
    }
}

void FsNode::setFirstChild(FsNode* child)
{
    m_firstChild = child;
    if (child != nullptr) {
        child->m_previousSibling = nullptr;
    }
}

// Finds the one link that owns the node, so callers can replace it without treating the head of
// the list apart. The node must be in the container's list; for a hidden copy the container is the
// file above it.
FsNode::Link& FsNode::linkTo(FsNode* container, FsNode* node)
{
    return node->m_previousSibling != nullptr ? node->m_previousSibling->m_nextSibling : container->m_firstChild;
}

void FsNode::pushChild(FsNode* directory, FsNode* node)
{
    // The old head is held by the new node before m_firstChild is overwritten, so the list never
    // loses its owner.
    node->m_nextSibling = directory->m_firstChild;
    if (node->m_nextSibling) {
        node->m_nextSibling->m_previousSibling = node;
    }
    node->m_previousSibling = nullptr;
    directory->m_firstChild = node;
    node->m_parent = directory;
    directory->indexChild(node);
}

void FsNode::indexChild(FsNode* child)
{
    if (m_childIndex) {
        // The newest node of a name stands before the older ones, so it takes over the entry.
        m_childIndex->byName.insert_or_assign(std::string_view(child->m_name), child);
        return;
    }
    std::size_t count = 0;
    // Counting stops one past the threshold, so a long list is not walked to its end just to
    // decide.
    for (const FsNode* c = m_firstChild.get(); c != nullptr && count <= kIndexThreshold; c = c->nextSibling()) {
        ++count;
    }
    if (count <= kIndexThreshold) {
        return;
    }
    m_childIndex = std::make_unique<ChildIndex>();
    for (FsNode* c = m_firstChild.get(); c != nullptr; c = c->nextSibling()) {
        // emplace keeps an entry that is already there, so walking from the front leaves the first
        // child of each name.
        if (!m_childIndex->byName.emplace(std::string_view(c->m_name), c).second) {
            m_childIndex->duplicates = true;
        }
    }
}

// Expects the child to be out of the list already, or the search for another node of its name
// could find it again.
void FsNode::unindexChild(FsNode* child, FsNode* successor)
{
    if (!m_childIndex) {
        return;
    }
    const auto it = m_childIndex->byName.find(std::string_view(child->m_name));
    // The entry may stand for another child of the same name, and then it stays.
    if (it == m_childIndex->byName.end() || it->second != child) {
        return;
    }
    // An uncovered copy has the same name and place, so the entry only changes its target.
    if (successor != nullptr) {
        it->second = successor;
        return;
    }
    m_childIndex->byName.erase(it);
    if (m_childIndex->duplicates) {
        // With names held twice, the next child of this name must now become findable.
        for (FsNode* c = m_firstChild.get(); c != nullptr; c = c->nextSibling()) {
            if (std::strcmp(c->m_name, child->m_name) == 0) {
                m_childIndex->byName.emplace(std::string_view(c->m_name), c);
                break;
            }
        }
    }
}

// Recomputes the node's hash from its parent's and carries a change down the subtree. For b in a,
// the hash of a is continued with "/" and then with "b". The parent's values must already be
// right, so callers relink first and go from the top down.
void FsNode::updatePathHash(FsNode* node)
{
    const TreeChange change;
    FsRoot* root = FsRoot::instance();
    const std::uint32_t oldHash = node->m_pathHash;
    const bool wasLinked = node->isLinked();
    const bool hadId = node->hasAnonymousId();

    bool linked = false;
    std::uint32_t hash = 0;
    if (const FsNode* parent = node->m_parent) {
        // A hidden copy has a file as its parent, so it is not linked and never answers for the
        // path.
        linked = parent->isDirectory() && parent->isLinked();
        hash = hashString(hashString(parent->m_pathHash, "/"), node->m_name);
    } else {
        hash = hashString(0, node->m_name);
    }

    // When neither value changed, those below cannot have changed through this node, and the
    // subtree is skipped.
    if (hash != oldHash || linked != wasLinked) {
        if (wasLinked && root != nullptr) {
            // Must use the old hash, under which the node was entered, before the field is
            // overwritten.
            root->removeHashLink(node, oldHash);
        }
        node->m_pathHash = hash;
        node->setFlag(kFlagLinked, linked);
        // The children read this node's new hash and linked flag, so both are set before going
        // down.
        for (FsNode* child = node->m_firstChild.get(); child != nullptr; child = child->nextSibling()) {
            updatePathHash(child);
        }
        if (linked && root != nullptr) {
            root->addHashLink(node, hash);
        }
    }
    // The node now has a path hash in place of its id; the id is given back only after its entry
    // has left the table.
    if (hadId) {
        node->setFlag(kFlagAnonymousId, false);
        if (root != nullptr) {
            root->releaseNodeId(oldHash);
        }
    }
}

bool FsNode::insertInto(FsNode* node, int mode, FsNode* directory)
{
    if (node == nullptr || directory == nullptr || !directory->isDirectory()) {
        return false;
    }
    const TreeChange change;
    const bool inserted =
        node->isDirectory() ? insertDirectory(node, directory, mode) : insertFile(node, directory, mode);
    // No notice is sent for a file that went in as a hidden copy, since its parent is a file and
    // the visible tree did not change.
    if (inserted && node->m_parent != nullptr && node->m_parent->isDirectory() && directory->isLinked()) {
        if (FsRoot* root = FsRoot::instance()) {
            root->notifyChange(node);
        }
    }
    return inserted;
}

bool FsNode::insertFile(FsNode* node, FsNode* directory, int mode)
{
    // Refuses a file that still hides copies of its own, as m_firstChild is about to be used for a
    // new chain, and one that is already in this directory.
    if (node->isDirectory() || node->m_firstChild || node->m_parent == directory) {
        return false;
    }
    // A file never hides a directory of its name (nor the reverse): the insertion is refused.
    if (const FsNode* existing = directory->findChild(node->m_name); existing != nullptr && existing->isDirectory()) {
        return false;
    }
    // Leaving the old parent may drop the last counted link to the node.
    const Link hold(node);
    if (node->m_parent != nullptr) {
        removeChild(node->m_parent, node);
    }

    FsNode* existing = directory->findChild(node->m_name);
    if (existing == nullptr) {
        pushChild(directory, node);
    } else if (mode == kInsertInFront) {
        // Replacing the link below drops the list's count on the existing file, so it is held
        // until the new file owns it.
        const Link shadowed(existing);
        // Must be found while the existing file still has its place in the list. If E hides C1 and
        // C2, putting N in front leaves N in the list, with E, C1 and C2 as its chain in that
        // order.
        Link& link = linkTo(directory, existing);
        node->m_previousSibling = existing->m_previousSibling;
        node->m_nextSibling = std::move(existing->m_nextSibling);
        if (node->m_nextSibling) {
            node->m_nextSibling->m_previousSibling = node;
        }
        link = node;
        // The existing file leads the new file's shadow chain; its own copies follow it.
        existing->m_nextSibling = std::move(existing->m_firstChild);
        if (existing->m_nextSibling) {
            existing->m_nextSibling->m_previousSibling = existing;
        }
        existing->m_previousSibling = nullptr;
        node->m_firstChild = shadowed;
        for (FsNode* copy = node->m_firstChild.get(); copy != nullptr; copy = copy->nextSibling()) {
            copy->m_parent = node;
        }
        node->m_parent = directory;
        directory->indexChild(node);
    } else {
        // The other mode adds the file at the end of the chain: it is hidden, and comes up only
        // after the existing file and the older copies are removed.
        FsNode* last = nullptr;
        Link* tail = &existing->m_firstChild;
        while (*tail) {
            last = tail->get();
            tail = &(*tail)->m_nextSibling;
        }
        *tail = node;
        node->m_previousSibling = last;
        node->m_parent = existing;
    }

    if (existing != nullptr) {
        // The existing file goes first: if it was just hidden it leaves the hash table before the
        // new file enters under the same path.
        updatePathHash(existing);
    }
    updatePathHash(node);
    return true;
}

bool FsNode::insertDirectory(FsNode* node, FsNode* directory, int mode)
{
    // With a directory of that name present, the contents are merged into it and the given node
    // itself is not inserted.
    if (FsNode* existing = directory->findChild(node->m_name)) {
        if (existing == node || !existing->isDirectory()) {
            return false;
        }
        return mergeDirectory(existing, node, mode);
    }
    const Link hold(node);
    if (node->m_parent != nullptr) {
        removeChild(node->m_parent, node);
    }
    pushChild(directory, node);
    updatePathHash(node);
    return true;
}

bool FsNode::mergeDirectory(FsNode* target, FsNode* source, int mode)
{
    if (source == nullptr || target == nullptr || !source->isDirectory() || !target->isDirectory() ||
        source == target) {
        return false;
    }
    const TreeChange change;
    Link child = source->m_firstChild;
    while (child) {
        // Taken before the move, because removeChild clears the child's sibling link.
        Link next = child->m_nextSibling;
        FsNode* existing = target->findChild(child->m_name);
        // A file and a directory of one name do not mix: such a child stays in the source.
        if (existing == nullptr || existing->isDirectory() == child->isDirectory()) {
            removeChild(child->m_parent, child.get());
            if (!child->isDirectory()) {
                insertFile(child.get(), target, mode);
            } else if (existing != nullptr) {
                // Both sides have this directory, so the merge goes one level deeper and the
                // emptied source directory is left detached.
                mergeDirectory(existing, child.get(), mode);
            } else {
                pushChild(target, child.get());
                updatePathHash(child.get());
            }
        }
        child = std::move(next);
    }
    return true;
}

// Also takes a hidden copy out of its chain when the container is a file.
bool FsNode::removeChild(FsNode* container, FsNode* node)
{
    if (container == nullptr || node == nullptr || node->m_parent != container) {
        return false;
    }
    const TreeChange change;
    const Link hold(node);
    Link& link = linkTo(container, node);
    if (link.get() != node) {
        return false;
    }
    // Told before anything is unlinked, while the node's path can still be built.
    if (container->isLinked()) {
        if (FsRoot* root = FsRoot::instance()) {
            root->notifyChange(node);
        }
    }

    FsNode* uncovered = nullptr;
    FsNode* const previous = node->m_previousSibling;
    // A directory leaves with its children still attached, and a file without copies simply closes
    // the gap.
    if (node->isDirectory() || !node->m_firstChild) {
        link = std::move(node->m_nextSibling);
        if (link) {
            link->m_previousSibling = previous;
        }
    } else {
        // The newest shadowed copy takes the node's place and leads the rest of the chain.
        Link copy = std::move(node->m_firstChild);
        // If N hides C1 and C2, removing N puts C1 in its place in the directory with C2 hidden
        // below it, so the path now opens C1.
        uncovered = copy.get();
        uncovered->m_firstChild = std::move(uncovered->m_nextSibling);
        if (uncovered->m_firstChild) {
            uncovered->m_firstChild->m_previousSibling = nullptr;
        }
        for (FsNode* older = uncovered->m_firstChild.get(); older != nullptr; older = older->nextSibling()) {
            older->m_parent = uncovered;
        }
        uncovered->m_nextSibling = std::move(node->m_nextSibling);
        if (uncovered->m_nextSibling) {
            uncovered->m_nextSibling->m_previousSibling = uncovered;
        }
        uncovered->m_previousSibling = previous;
        uncovered->m_parent = container;
        link = std::move(copy);
    }
    node->m_parent = nullptr;
    node->m_previousSibling = nullptr;
    node->m_nextSibling.reset();
    // Only directories are indexed; the chain of hidden copies has no index.
    if (container->isDirectory()) {
        container->unindexChild(node, uncovered);
    }

    // The removed node leaves the hash table before the uncovered copy enters it under the same
    // path.
    updatePathHash(node);
    if (uncovered != nullptr) {
        updatePathHash(uncovered);
    }
    return true;
}

bool FsNode::removeProviderNodes(FsNode* directory, FsProvider* provider)
{
    if (directory == nullptr || provider == nullptr) {
        return false;
    }
    const TreeChange change;
    Link child = directory->m_firstChild;
    while (child) {
        Link next = child->m_nextSibling;
        // Going down first serves two ends: directories emptied on the way are removed too, and
        // the provider's hidden copies are gone before their file, so a copy uncovered below
        // belongs to another provider and may stay.
        removeProviderNodes(child.get(), provider);
        // An empty directory is removed whichever provider it has; the directory passed in at the
        // top stays.
        const bool emptyDirectory = child->isDirectory() && !child->m_firstChild;
        const bool providersFile = !child->isDirectory() && child->m_provider == provider;
        if (emptyDirectory || providersFile) {
            removeChild(directory, child.get());
        }
        child = std::move(next);
    }
    return true;
}

// Lets a node outside the tree be found through the root's hash table, with an id from the root
// standing in for its path hash. The node must be alone: no parent, next sibling or children, and
// no id yet. The id is given back when the node is inserted into the tree or destroyed.
bool FsNode::makeAddressable(FsNode* node)
{
    if (node == nullptr || node->m_parent != nullptr || node->m_nextSibling || node->m_firstChild ||
        node->hasAnonymousId()) {
        return false;
    }
    FsRoot* root = FsRoot::instance();
    if (root == nullptr) {
        return false;
    }
    const std::uint32_t id = root->allocNodeId();
    // 0 means that no id was given, and the node stays unchanged.
    if (id == 0) {
        return false;
    }
    // The linked flag makes the destructor and updatePathHash take this entry out again.
    node->setFlag(kFlagAnonymousId | kFlagLinked, true);
    node->m_pathHash = id;
    root->addHashLink(node, id);
    return true;
}

} // namespace Core
