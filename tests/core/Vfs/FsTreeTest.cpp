/*
 * Checks the tree of file nodes: paths and their hashes, several providers' files shadowing one
 * another under one name, merging, removal, anonymous ids, soft links and colliding hashes. Tests
 * build detached nodes with makeNode, hang them in with the static FsNode operations, and look
 * them up from root() by path or hash, or from a directory by name. Changes in the linked tree are
 * announced by path hash. takeChanges returns what has been collected and empties the collection,
 * so tests call it once to discard the effects of their set-up and again after the step they
 * check.
 */
#include "VfsFixture.h"

#include "core/Hash.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsSoftLinkProvider.h"
#include "core/MallocBuffer.h"
#include "core/Report.h"
#include "platform/os/Fatal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Core::FsNode;
using VfsTest::TestProvider;

// The helper gives several providers a file of the same path, the situation in which files shadow
// one another. A shadowed copy hangs below the visible file as its child, so a node that is no
// directory can still have children.
class FsTree : public VfsTest::VfsFixture {
protected:
    // Static because the report sink that fills it is a lambda without captures, which cannot
    // reach an instance member. The list outlives a single case, so its user clears it before each
    // round.
    static inline std::vector<std::string> s_reports;

    // Makes /ini (once) and a file sound.ini of the provider in it with the mode.
    FsNode* addSoundIni(Core::FsProvider* provider, int mode)
    {
        FsNode* ini = top()->findChild("ini");
        if (ini == nullptr) {
            auto made = makeNode(nullptr, "ini", true);
            EXPECT_TRUE(FsNode::insertInto(made.get(), mode, top()));
            ini = made.get();
        }
        auto file = makeNode(provider, "sound.ini");
        EXPECT_TRUE(FsNode::insertInto(file.get(), mode, ini));
        // The caller gets a pointer without a reference. It stays valid while the tree holds the
        // node, linked or shadowed, and must not be used once the node has been removed.
        return file.get();
    }

    // The names of the providers along a visible file's shadow chain, newest first.
    static std::vector<std::string> shadowChain(const FsNode* visible)
    {
        std::vector<std::string> names;
        // The copies are the visible file's children in sibling order. With providers A, B and C
        // inserted in front one after the other, C is visible and the walk gives B, then A.
        for (const FsNode* copy = visible->firstChild(); copy != nullptr; copy = copy->nextSibling()) {
            names.push_back(copy->provider()->name());
            EXPECT_EQ(copy->parent(), visible);
            // A shadowed copy must not answer to the path's hash, which belongs to the visible
            // file alone.
            EXPECT_FALSE(copy->isLinked());
        }
        return names;
    }
};

// A provider told apart by its name. It keeps the pointer it is given and copies nothing, so the
// text has to outlive the provider; the tests pass string literals.
class NamedProvider : public TestProvider {
public:
    explicit NamedProvider(const char* name) : m_name(name) {}
    const char* name() const override { return m_name; }

private:
    const char* m_name;
};

TEST(FsRootMessage, AChangedNodeIsMessageTypeOneSubTypeThree)
{
    // 0x0301 holds both numbers of the test's name: 3 in the high byte and 1 in the low byte.
    EXPECT_EQ(Core::FsRoot::MsgNodeChangeMessage::kId.value(), 0x0301u);
    const Core::FsRoot::MsgNodeChangeMessage message(287758117);
    EXPECT_EQ(message.id(), 0x0301u);
    EXPECT_EQ(message.pathHash(), 287758117u);
}

TEST_F(FsTree, PathHashIsTheHashOfTheWholePath)
{
    constexpr std::uint32_t kSoundIni = 287758117;
    // The hash starts from seed 0 and covers the leading slash and the directory part, so the same
    // file name in another directory is hashed from a different text.
    EXPECT_EQ(Core::hashString(0, "/ini/sound.ini"), kSoundIni);
    auto provider = Core::makeRef<TestProvider>();
    FsNode* file = addSoundIni(provider.get(), FsNode::kInsertInFront);
    EXPECT_EQ(file->pathHash(), kSoundIni);
    EXPECT_TRUE(file->isLinked());
    EXPECT_EQ(root().findNode("/ini/sound.ini"), file);
    EXPECT_EQ(root().findNodeByHash(kSoundIni), file);
    EXPECT_EQ(file->path(), "/ini/sound.ini");
    std::string relative;
    file->buildPath(top()->findChild("ini"), relative);
    EXPECT_EQ(relative, "sound.ini");
}

TEST_F(FsTree, LookupsOfTheEmptyPathASlashAndAnotherCase)
{
    auto provider = Core::makeRef<TestProvider>();
    addSoundIni(provider.get(), FsNode::kInsertInFront);
    // A node's path is its parent's path, a slash and its name. The root's own path is therefore
    // empty, while "/" would name a child without a name, which is not there.
    EXPECT_EQ(root().findNode(""), top());
    EXPECT_EQ(root().findNode("/"), nullptr);
    EXPECT_EQ(root().findNode("/INI/sound.ini"), nullptr);
    EXPECT_EQ(root().findNode("/ini/sound.ini/"), nullptr);
}

TEST_F(FsTree, InsertingInFrontShadowsAndRemovingTheProviderUncovers)
{
    auto q = Core::makeRef<NamedProvider>("Q");
    auto p = Core::makeRef<NamedProvider>("P");
    FsNode* older = addSoundIni(q.get(), FsNode::kInsertInFront);
    takeChanges();

    FsNode* newer = addSoundIni(p.get(), FsNode::kInsertInFront);
    EXPECT_EQ(takeChanges(), std::vector<std::uint32_t>{287758117u});
    EXPECT_EQ(root().findNode("/ini/sound.ini"), newer);
    EXPECT_EQ(shadowChain(newer), std::vector<std::string>{"Q"});

    // Nothing but the tree held `newer`, so that pointer must not be used after this call.
    // `older`, kept alive by the shadow chain, moves up and is linked again.
    EXPECT_TRUE(FsNode::removeProviderNodes(top(), p.get()));
    EXPECT_EQ(takeChanges(), std::vector<std::uint32_t>{287758117u});
    EXPECT_EQ(root().findNode("/ini/sound.ini"), older);
    EXPECT_TRUE(older->isLinked());
    EXPECT_EQ(older->firstChild(), nullptr);
}

TEST_F(FsTree, InsertingBehindLeavesTheExistingFileVisibleAndSaysNothing)
{
    auto q = Core::makeRef<NamedProvider>("Q");
    auto p = Core::makeRef<NamedProvider>("P");
    FsNode* existing = addSoundIni(q.get(), FsNode::kInsertInFront);
    takeChanges();
    addSoundIni(p.get(), FsNode::kInsertBehind);
    // What the path yields has not changed, so a listener would have nothing to read again.
    EXPECT_TRUE(takeChanges().empty());
    EXPECT_EQ(root().findNode("/ini/sound.ini"), existing);
    EXPECT_EQ(shadowChain(existing), std::vector<std::string>{"P"});
}

TEST_F(FsTree, ThreeCopiesChainNewestFirstAndRemovalUncoversTheSecondNewest)
{
    auto a = Core::makeRef<NamedProvider>("A");
    auto b = Core::makeRef<NamedProvider>("B");
    auto c = Core::makeRef<NamedProvider>("C");
    addSoundIni(a.get(), FsNode::kInsertInFront);
    FsNode* second = addSoundIni(b.get(), FsNode::kInsertInFront);
    FsNode* newest = addSoundIni(c.get(), FsNode::kInsertInFront);
    EXPECT_EQ(shadowChain(newest), (std::vector<std::string>{"B", "A"}));

    FsNode* ini = top()->findChild("ini");
    takeChanges();
    // B takes C's place under the directory and A moves from C's chain to B's: C with {B, A}
    // becomes B with {A}. The test holds no reference to `newest`, so the pointer is finished
    // after this.
    EXPECT_TRUE(FsNode::removeChild(ini, newest));
    EXPECT_EQ(takeChanges(), std::vector<std::uint32_t>{287758117u});
    EXPECT_EQ(root().findNode("/ini/sound.ini"), second);
    EXPECT_EQ(second->parent(), ini);
    EXPECT_EQ(shadowChain(second), std::vector<std::string>{"A"});
}

TEST_F(FsTree, RemovingAProviderRemovesEveryDirectoryLeftEmpty)
{
    auto p = Core::makeRef<NamedProvider>("P");
    auto q = Core::makeRef<NamedProvider>("Q");
    // The directories have no provider, so removing P takes them for being empty and not as nodes
    // of P.
    auto a = makeNode(nullptr, "a", true);
    auto b = makeNode(nullptr, "b", true);
    auto empty = makeNode(nullptr, "empty", true);
    auto keep = makeNode(nullptr, "keep", true);
    FsNode::insertInto(a.get(), 0, top());
    FsNode::insertInto(b.get(), 0, a.get());
    FsNode::insertInto(empty.get(), 0, top());
    FsNode::insertInto(keep.get(), 0, top());
    auto pFile = makeNode(p.get(), "x.txt");
    auto qFile = makeNode(q.get(), "y.txt");
    FsNode::insertInto(pFile.get(), 0, b.get());
    FsNode::insertInto(qFile.get(), 0, keep.get());

    // With x.txt gone, /a/b is empty and goes, which empties /a in turn. /empty held nothing from
    // the start and goes too, while /keep stays for Q's file.
    EXPECT_TRUE(FsNode::removeProviderNodes(top(), p.get()));
    EXPECT_EQ(root().findNode("/a"), nullptr);
    EXPECT_EQ(root().findNode("/a/b"), nullptr);
    EXPECT_EQ(root().findNode("/a/b/x.txt"), nullptr);
    EXPECT_EQ(root().findNode("/empty"), nullptr);
    EXPECT_EQ(root().findNode("/keep/y.txt"), qFile.get());
    // A null provider is answered with false, even though the directories in the tree carry none.
    EXPECT_FALSE(FsNode::removeProviderNodes(top(), nullptr));
}

TEST_F(FsTree, RefusedChangesLeaveTheTreeAsItWas)
{
    auto p = Core::makeRef<TestProvider>();
    auto file = makeNode(p.get(), "f");
    auto other = makeNode(p.get(), "g");
    auto dir = makeNode(nullptr, "d", true);
    EXPECT_FALSE(FsNode::insertInto(other.get(), 0, file.get())); // not a directory
    EXPECT_TRUE(FsNode::insertInto(file.get(), 0, top()));
    EXPECT_FALSE(FsNode::insertInto(file.get(), 0, top()));   // already there
    EXPECT_FALSE(FsNode::removeChild(dir.get(), file.get())); // not its parent

    // A file and a directory of one name do not mix, in either order.
    auto sameAsFile = makeNode(nullptr, "f", true);
    EXPECT_FALSE(FsNode::insertInto(sameAsFile.get(), 1, top()));
    EXPECT_TRUE(FsNode::insertInto(dir.get(), 1, top()));
    auto sameAsDir = makeNode(p.get(), "d");
    EXPECT_FALSE(FsNode::insertInto(sameAsDir.get(), 1, top()));
    EXPECT_EQ(root().findNode("/f"), file.get());
    EXPECT_EQ(root().findNode("/d"), dir.get());
    // A refused directory must not have ended up in the file's shadow chain either.
    EXPECT_EQ(file->firstChild(), nullptr);
}

TEST_F(FsTree, MergingADetachedTreeJoinsDirectoriesAndPlacesFiles)
{
    auto disk = Core::makeRef<NamedProvider>("disk");
    auto archive = Core::makeRef<NamedProvider>("archive");
    FsNode* diskIni = addSoundIni(disk.get(), FsNode::kInsertInFront);

    // The archive's tree: ini/sound.ini, ini/rules.ini, ui/menu.xml.
    auto archiveRoot = makeNode(nullptr, "archive", true);
    auto ini = makeNode(nullptr, "ini", true);
    auto ui = makeNode(nullptr, "ui", true);
    auto sound = makeNode(archive.get(), "sound.ini");
    auto rules = makeNode(archive.get(), "rules.ini");
    auto menu = makeNode(archive.get(), "menu.xml");
    FsNode::insertInto(ini.get(), 0, archiveRoot.get());
    FsNode::insertInto(ui.get(), 0, archiveRoot.get());
    FsNode::insertInto(sound.get(), 0, ini.get());
    FsNode::insertInto(rules.get(), 0, ini.get());
    FsNode::insertInto(menu.get(), 0, ui.get());
    takeChanges();

    // Merging moves the nodes themselves. The tree already has an ini directory, so the archive's
    // files go into that one, while ui has no counterpart and arrives as a new folder. The root of
    // the source is left empty.
    EXPECT_TRUE(FsNode::mergeDirectory(top(), archiveRoot.get(), FsNode::kInsertBehind));
    EXPECT_TRUE(takeChanges().empty()); // merging announces nothing
    EXPECT_EQ(archiveRoot->firstChild(), nullptr);
    EXPECT_EQ(root().findNode("/ini/sound.ini"), diskIni); // behind the loose file
    EXPECT_EQ(root().findNode("/ini/rules.ini"), rules.get());
    EXPECT_EQ(root().findNode("/ui/menu.xml"), menu.get());

    // Unmounting the archive leaves the loose file and drops the archive-only folder.
    FsNode::removeProviderNodes(top(), archive.get());
    EXPECT_EQ(root().findNode("/ini/sound.ini"), diskIni);
    // The archive's copy was shadowed behind the loose file, so removing a provider has to reach
    // into shadow chains as well as directories.
    EXPECT_EQ(diskIni->firstChild(), nullptr);
    EXPECT_EQ(root().findNode("/ui"), nullptr);
}

TEST_F(FsTree, AnonymousIdsStartAtTheModulusAndComeBackOldestFirst)
{
    auto p = Core::makeRef<TestProvider>();
    // Ids for nodes without a path begin at 0xFFFEF945. A released id is handed out again before a
    // new one is taken, which is why the node below gets 0xFFFEF946.
    EXPECT_EQ(root().allocNodeId(), 0xFFFEF945u);
    root().releaseNodeId(0xFFFEF945u);
    EXPECT_EQ(root().allocNodeId(), 0xFFFEF945u);

    auto node = makeNode(p.get(), "render-target");
    // The node is outside the tree and has no path. Its id takes the place of the path hash, so
    // findNodeByHash can reach it all the same.
    ASSERT_TRUE(FsNode::makeAddressable(node.get()));
    const std::uint32_t id = node->pathHash();
    EXPECT_EQ(id, 0xFFFEF946u);
    EXPECT_TRUE(node->hasAnonymousId());
    EXPECT_EQ(root().findNodeByHash(id), node.get());
    EXPECT_FALSE(FsNode::makeAddressable(node.get())); // has its id already

    // A path replaces the id, which comes back for the next request.
    EXPECT_TRUE(FsNode::insertInto(node.get(), 0, top()));
    EXPECT_FALSE(node->hasAnonymousId());
    EXPECT_EQ(root().findNodeByHash(id), nullptr);
    EXPECT_EQ(root().findNode("/render-target"), node.get());
    EXPECT_EQ(root().allocNodeId(), id);

    // An anonymous node that dies gives its id back too.
    auto temporary = makeNode(p.get(), "t");
    ASSERT_TRUE(FsNode::makeAddressable(temporary.get()));
    // Copied now, since the reset below destroys the node. By the sequence so far this is
    // 0xFFFEF947, the first id not yet handed out.
    const std::uint32_t temporaryId = temporary->pathHash();
    temporary.reset();
    EXPECT_EQ(root().findNodeByHash(temporaryId), nullptr);
    EXPECT_EQ(root().allocNodeId(), temporaryId);
}

TEST_F(FsTree, NoIdIsLeftOnceTheCounterIsUsedUp)
{
    std::uint32_t last = 0;
    // Zero means that no id is left. Counted from 0xFFFEF945 to 0xFFFFFFFE the loop takes 67258
    // ids; 0xFFFFFFFF is not handed out.
    for (std::uint32_t id = root().allocNodeId(); id != 0; id = root().allocNodeId()) {
        last = id;
    }
    EXPECT_EQ(last, 0xFFFFFFFEu);
    auto p = Core::makeRef<TestProvider>();
    auto node = makeNode(p.get(), "late");
    EXPECT_FALSE(FsNode::makeAddressable(node.get()));
    // A released id serves again although the counter is used up, and the waiting node receives
    // exactly that one.
    root().releaseNodeId(0xFFFEF950u);
    EXPECT_TRUE(FsNode::makeAddressable(node.get()));
    EXPECT_EQ(node->pathHash(), 0xFFFEF950u);
}

TEST_F(FsTree, ALinkIsAnnouncedRightAfterItsTargetAndFollowsItsTarget)
{
    auto memory = Core::makeRef<Core::FsMemoryProvider>();
    auto links = Core::makeRef<Core::FsSoftLinkProvider>();
    const auto bytes = Core::makeRef<Core::MallocBuffer>(3u);
    std::memcpy(bytes->bytes(), "abc", 3);
    auto target = Core::FsMemoryProvider::createNode(bytes.get(), memory.get(), "target.txt");
    // A link stores the hash of its target's path, not the node. It can be made before the target
    // is in the tree, and it is resolved again each time it is opened.
    auto link = Core::FsSoftLinkProvider::createNode(Core::hashString(0, "/target.txt"), links.get(), "link.txt");
    FsNode::insertInto(target.get(), 0, top());
    FsNode::insertInto(link.get(), 0, top());
    takeChanges();

    auto handle = link->open();
    ASSERT_TRUE(handle);
    // The zeroed array supplies the terminator that the file's three bytes lack.
    char text[8] = {};
    EXPECT_EQ(handle->read(text, 8), 3);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(link->getAttribute("size"), 3u);

    root().notifyChange(target.get());
    // A change of the target changes what the link yields, so the link's own path hash is
    // announced too.
    EXPECT_EQ(takeChanges(), (std::vector<std::uint32_t>{target->pathHash(), link->pathHash()}));

    // Without its target a link opens to nothing; with the target back it opens again.
    FsNode::removeChild(top(), target.get());
    takeChanges();
    EXPECT_FALSE(link->open());
    EXPECT_FALSE(link->getAttribute("size"));
    FsNode::insertInto(target.get(), 0, top());
    EXPECT_TRUE(link->open());
}

TEST_F(FsTree, NotificationsWaitWhileSuspendedAndADirectoryAnnouncesItsFiles)
{
    auto p = Core::makeRef<TestProvider>();
    auto dir = makeNode(nullptr, "dir", true);
    auto a = makeNode(p.get(), "a");
    auto b = makeNode(p.get(), "b");
    // New children go to the front of the list, so the directory holds b before a. The
    // announcement at the end follows this order.
    FsNode::insertInto(a.get(), 0, dir.get());
    FsNode::insertInto(b.get(), 0, dir.get());
    EXPECT_TRUE(takeChanges().empty()); // dir is outside the tree

    root().suspendNotifications();
    FsNode::insertInto(dir.get(), 0, top());
    EXPECT_TRUE(takeChanges().empty());
    root().resumeNotifications();

    root().notifyChange(dir.get());
    // The list names the two files and leaves out the directory itself. Both files appear once,
    // though the directory was inserted under suspension and then announced explicitly before this
    // call.
    EXPECT_EQ(takeChanges(),
              (std::vector<std::uint32_t>{Core::hashString(0, "/dir/b"), Core::hashString(0, "/dir/a")}));
}

TEST_F(FsTree, ALongChildListIsReleasedWithoutDeepRecursion)
{
    auto p = Core::makeRef<TestProvider>();
    auto dir = makeNode(nullptr, "many", true);
    FsNode* last = nullptr;
    // Releasing siblings by nested destructor calls would need at least one stack frame for each
    // node, 300000 deep here.
    for (int i = 0; i < 300000; ++i) {
        auto node = makeNode(p.get(), "n");
        // The list is linked by hand because insertInto would treat files of one name as copies
        // that shadow one another, not as siblings.
        node->setParent(dir.get());
        if (last == nullptr) {
            dir->setFirstChild(node.get());
        } else {
            last->setNextSibling(node.get());
        }
        last = node.get();
    }
    // More nodes than a reference count can hold keep their provider with one reference.
    EXPECT_EQ(p->nodeCount(), 300000u);
    // One reference is `p`, the other stands for the 300000 nodes together and is given up when
    // the last of them goes.
    EXPECT_EQ(p->referenceCount(), 2);
    dir.reset();
    EXPECT_EQ(p->nodeCount(), 0u);
    EXPECT_EQ(p->referenceCount(), 1);
}

// The names of a directory's children in list order.
std::vector<std::string> childNames(const FsNode* directory)
{
    std::vector<std::string> names;
    for (const FsNode* child = directory->firstChild(); child != nullptr; child = child->nextSibling()) {
        names.emplace_back(child->name());
        EXPECT_EQ(child->parent(), directory);
    }
    return names;
}

TEST_F(FsTree, ALargeDirectoryFindsItsChildrenByNameAndKeepsTheirOrder)
{
    auto p = Core::makeRef<NamedProvider>("P");
    auto q = Core::makeRef<NamedProvider>("Q");
    auto big = makeNode(nullptr, "big", true);
    FsNode::insertInto(big.get(), 0, top());
    std::vector<std::string> expected;
    // A new name goes to the head of the list, so f39 ends up first and f0 last, and `expected`
    // grows at its front to match.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i);
        auto file = makeNode(p.get(), name.c_str());
        ASSERT_TRUE(FsNode::insertInto(file.get(), 0, big.get()));
        expected.insert(expected.begin(), name);
    }
    // From here on the index has to be kept in step with the list, so the checks below compare
    // lookups by name with the order of the children after each kind of change.
    EXPECT_TRUE(big->hasChildIndex());
    EXPECT_EQ(childNames(big.get()), expected);
    for (const std::string& name : expected) {
        ASSERT_NE(big->findChild(name), nullptr) << name;
        EXPECT_EQ(big->findChild(name), root().findNode(("/big/" + name).c_str()));
    }
    EXPECT_EQ(big->findChild("f40"), nullptr);

    // In front: the new file takes the old one's place in the list; behind: nothing moves.
    auto front = makeNode(q.get(), "f10");
    auto behind = makeNode(q.get(), "f20");
    FsNode* old10 = big->findChild("f10");
    ASSERT_TRUE(FsNode::insertInto(front.get(), FsNode::kInsertInFront, big.get()));
    ASSERT_TRUE(FsNode::insertInto(behind.get(), FsNode::kInsertBehind, big.get()));
    EXPECT_EQ(childNames(big.get()), expected);
    EXPECT_EQ(big->findChild("f10"), front.get());
    EXPECT_EQ(shadowChain(front.get()), std::vector<std::string>{"P"});
    EXPECT_EQ(std::string(big->findChild("f20")->provider()->name()), "P");

    // Removing uncovers the copy in the same place; the first, last and a middle child go.
    ASSERT_TRUE(FsNode::removeChild(big.get(), front.get()));
    EXPECT_EQ(big->findChild("f10"), old10);
    EXPECT_EQ(childNames(big.get()), expected);
    for (const char* name : {"f39", "f0", "f25"}) {
        ASSERT_TRUE(FsNode::removeChild(big.get(), big->findChild(name)));
        EXPECT_EQ(big->findChild(name), nullptr);
        std::erase(expected, name);
    }
    EXPECT_EQ(childNames(big.get()), expected);
    auto again = makeNode(q.get(), "f25");
    ASSERT_TRUE(FsNode::insertInto(again.get(), 0, big.get()));
    // Removal leaves no trace of the old position: f25 is a new name again and goes to the head.
    expected.insert(expected.begin(), "f25");
    EXPECT_EQ(childNames(big.get()), expected);
    EXPECT_EQ(root().findNode("/big/f25"), again.get());

    // Removing a provider walks the list in order; the copy behind f20 goes with it.
    FsNode::removeProviderNodes(big.get(), q.get());
    // Q still owned the visible f25 and the copy behind f20; its f10 was removed earlier. The list
    // of names therefore loses one entry, from 38 to 37.
    std::erase(expected, "f25");
    EXPECT_EQ(childNames(big.get()), expected);
    EXPECT_EQ(big->findChild("f20")->firstChild(), nullptr);
    FsNode::removeProviderNodes(top(), p.get());
    EXPECT_EQ(top()->findChild("big"), nullptr);
}

TEST_F(FsTree, ALargeListBuiltInPlaceWithANameTwiceFindsTheFirstOfThem)
{
    auto p = Core::makeRef<TestProvider>();
    auto dir = makeNode(nullptr, "built", true);
    // The references keep the nodes usable after their removal and let the two "dup" nodes, at
    // positions 2 and 5, be told apart.
    std::vector<FsNode::Link> nodes;
    FsNode* last = nullptr;
    for (const char* name : {"a", "b", "dup", "c", "d", "dup", "e", "f", "g", "h", "i"}) {
        nodes.push_back(makeNode(p.get(), name));
        FsNode* node = nodes.back().get();
        node->setParent(dir.get());
        if (last == nullptr) {
            dir->setFirstChild(node);
        } else {
            last->setNextSibling(node);
        }
        last = node;
    }
    // The first insertion through the tree gives the long list its index.
    auto added = makeNode(p.get(), "new");
    // The directory is detached, so having an index does not depend on being in the tree. It is
    // built over a list that already repeats a name, and the earlier of the two must win, as in a
    // walk from the head.
    ASSERT_TRUE(FsNode::insertInto(added.get(), 0, dir.get()));
    ASSERT_TRUE(dir->hasChildIndex());
    EXPECT_EQ(dir->findChild("dup"), nodes[2].get());
    ASSERT_TRUE(FsNode::removeChild(dir.get(), nodes[2].get()));
    EXPECT_EQ(dir->findChild("dup"), nodes[5].get());
    ASSERT_TRUE(FsNode::removeChild(dir.get(), nodes[5].get()));
    EXPECT_EQ(dir->findChild("dup"), nullptr);
    EXPECT_EQ(childNames(dir.get()), (std::vector<std::string>{"new", "a", "b", "c", "d", "e", "f", "g", "h", "i"}));
}

TEST_F(FsTree, ACollisionOfTwoPathHashesIsFatal)
{
    // "/aaedof" and "/isaaaa" share the hash 3025910911.
    ASSERT_EQ(Core::hashString(0, "/aaedof"), Core::hashString(0, "/isaaaa"));
    auto p = Core::makeRef<TestProvider>();
    auto first = makeNode(p.get(), "aaedof");
    FsNode::insertInto(first.get(), 0, top());
    // GoogleTest runs the block in a child process, so the exit does not end the test run and this
    // process's tree stays as it was. The text is a pattern for the child's standard error; it
    // names the new path first and the linked one second.
    EXPECT_EXIT(
        {
            auto second = makeNode(p.get(), "isaaaa");
            FsNode::insertInto(second.get(), 0, top());
        },
        ::testing::ExitedWithCode(os::kFatalExitCode),
        "Error in 'Core::FsRoot::addHashLink' :\nhash collision /isaaaa == /aaedof");
}

TEST_F(FsTree, ANodeFromOutsideThatCollidesGivesWayInEitherOrder)
{
    // "/aaedof" and "/isaaaa" share the hash 3025910911.
    ASSERT_EQ(Core::hashString(0, "/aaedof"), Core::hashString(0, "/isaaaa"));
    // One pairing of the two names; "aaedof" is inserted first and "isaaaa" second. A node marked
    // as outside input yields to an unmarked one, and of two marked nodes the one already linked
    // stays.
    struct Case {
        const char* name;
        bool firstOutside;
        bool firstIsDirectory;
        bool secondOutside;
        const char* kept; // the name whose node holds the hash afterwards
    };
    const Case cases[] = {
        {"outside file first, own file later", true, false, false, "isaaaa"},
        {"own file first, outside file later", false, false, true, "aaedof"},
        {"outside folder first, own file later", true, true, false, "isaaaa"},
        {"two outside files: the later one", true, false, true, "aaedof"},
    };
    const Core::ReportSink previous = Core::replaceReportSink(
        [](std::uint32_t, int level, const char* text, int length) {
            if (level == Core::ReportLevelReport) {
                s_reports.emplace_back(text, static_cast<std::size_t>(length));
            }
        });
    auto p = Core::makeRef<TestProvider>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_reports.clear();
        auto first = makeNode(c.firstIsDirectory ? nullptr : p.get(), "aaedof", c.firstIsDirectory);
        if (c.firstOutside) {
            // The mark has to be set before the insertion, because the collision is decided there.
            first->markOutsideInput();
        }
        auto inside = makeNode(p.get(), "inside");
        // Filled while detached, so that linking the folder brings its file in as well and the
        // collision has to take out both.
        if (c.firstIsDirectory) {
            FsNode::insertInto(inside.get(), 0, first.get());
        }
        ASSERT_TRUE(FsNode::insertInto(first.get(), 0, top()));
        auto second = makeNode(p.get(), "isaaaa");
        if (c.secondOutside) {
            second->markOutsideInput();
        }
        // The result is not checked: in two of the four cases this is the node that gives way.
        FsNode::insertInto(second.get(), 0, top());

        const bool firstKept = std::strcmp(c.kept, "aaedof") == 0;
        FsNode* kept = firstKept ? first.get() : second.get();
        FsNode* leftOut = firstKept ? second.get() : first.get();
        // Lookup by path goes by the hash alone. Where "isaaaa" is kept, asking for "/aaedof"
        // finds it all the same, so the next lines check by name what the directory really holds.
        EXPECT_EQ(root().findNode("/aaedof"), kept);
        EXPECT_EQ(top()->findChild(c.kept), kept);
        // The node left out is taken out of the tree, with whatever it holds.
        EXPECT_EQ(top()->findChild(leftOut->name()), nullptr);
        EXPECT_EQ(leftOut->parent(), nullptr);
        EXPECT_FALSE(leftOut->isLinked());
        EXPECT_EQ(root().findNode("/aaedof/inside"), nullptr);
        // For the first case the text is "hash collision /aaedof == /isaaaa: /aaedof left out". It
        // is searched for as a part of the report, which may carry more around it.
        const std::string report = std::string("hash collision /") + leftOut->name() + " == /" + c.kept + ": /" +
                                   leftOut->name() + " left out";
        EXPECT_TRUE(std::any_of(s_reports.begin(), s_reports.end(),
                                [&](const std::string& r) { return r.find(report) != std::string::npos; }))
            << report;
        FsNode::removeChild(top(), kept);
        EXPECT_EQ(root().findNode("/aaedof"), nullptr);
    }
    Core::replaceReportSink(previous);
}

} // namespace
