/*
 * Runs the conversion provider over a virtual file tree: a converter claims sources by suffix and
 * names the files derived from them, the provider inserts these as siblings, and the content is
 * made when a derived file is read. The fixture builds the tree from memory files and calls
 * takeChanges to have pending messages handled, so a test decides when the provider learns of a
 * change. TestConverter records the hashes it is told about, and UpperHandle answers in capitals,
 * which sets derived content apart from stored content. The last test goes from a file on disk to
 * a loaded resource.
 */
#include "VfsFixture.h"

#include "core/Hash.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsConversionRecord.h"
#include "core/Vfs/FsConverter.h"
#include "core/Vfs/FsGeneratedHandle.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/GenericResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using Core::FsConversionProvider;
using Core::FsNode;
using Core::RefPtr;

// A missing node and one that cannot be read give different marker texts, so a failed comparison
// shows which of the two it was.
std::string contentOf(const FsNode* node)
{
    if (node == nullptr) {
        return "<no node>";
    }
    auto handle = node->open();
    const RefPtr<Core::Buffer> all = handle ? handle->readAll() : RefPtr<Core::Buffer>();
    return all ? std::string(all->data(), all->size()) : "<none>";
}

// Hashes with the start value 0, as the tree and the conversion records do, so the results can be
// compared with theirs.
std::uint32_t hashOf(const char* path) { return Core::hashString(0, path); }

// The source's current content in capitals, read when the derived file is first read.
class UpperHandle : public Core::FsGeneratedHandle {
public:
    // Keeps the path hash and not the node: a source that is replaced under the same path is then
    // found at the time of reading.
    explicit UpperHandle(std::uint32_t sourceHash) : m_sourceHash(sourceHash) {}
    RefPtr<Core::Buffer> generate() override
    {
        std::string text = contentOf(Core::FsRoot::instance()->findNodeByHash(m_sourceHash));
        // The parameter is unsigned char because toupper is undefined for negative values other
        // than EOF, which a plain char may hold.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
        return RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::vector<char>(text.begin(), text.end())));
    }

private:
    std::uint32_t m_sourceHash;
};

// Derives one file per source by replacing the ending (or several, `extra` appended to the
// stem each), and records what it is told.
class TestConverter : public Core::FsConverter {
public:
    TestConverter(const char* suffix, const char* ending, std::vector<std::string> extra = {})
        : m_suffix(suffix), m_ending(ending), m_extra(std::move(extra))
    {
    }
    const char* sourceSuffix() const override { return m_suffix.c_str(); }
    // Called when a derived file is opened, not when it is inserted, which is what the converted
    // counter is there to show. The handle gets the source's hash from the record, so the node
    // passed in is not needed.
    RefPtr<Core::FsHandle> convert(const FsNode&, Core::FsConversionRecord& record) override
    {
        ++converted;
        return RefPtr<Core::FsHandle>::adopt(new UpperHandle(record.sourcePathHash()));
    }
    void sourceChanged(std::uint32_t hash, Core::FsConversionRecord&) override { changed.push_back(hash); }
    void sourceRemoved(std::uint32_t hash, Core::FsConversionRecord&) override { removed.push_back(hash); }
    // Cuts the suffix off and appends the endings: "stone.matsource" without ".matsource" is
    // "stone", which gives "stone.mat". The name must be at least as long as the suffix, or the
    // subtraction would wrap around.
    void targetNames(std::string_view sourceName, std::vector<std::string>& names) override
    {
        const std::string stem(sourceName.substr(0, sourceName.size() - m_suffix.size()));
        names.push_back(stem + m_ending);
        for (const std::string& extra : m_extra) {
            names.push_back(stem + extra);
        }
    }

    int converted = 0;
    std::vector<std::uint32_t> changed;
    std::vector<std::uint32_t> removed;

private:
    std::string m_suffix;
    std::string m_ending;
    std::vector<std::string> m_extra;
};

class FsConversion : public VfsTest::VfsFixture {
protected:
    void SetUp() override
    {
        VfsFixture::SetUp();
        memory = Core::makeRef<Core::FsMemoryProvider>();
    }
    void TearDown() override
    {
        // The provider and the memory files are let go before the base fixture takes its own part
        // down, the reverse of SetUp.
        conversion.reset();
        buffers.clear();
        memory.reset();
        VfsFixture::TearDown();
    }

    // A memory file with the text inserted in front into the directory (made on the way).
    FsNode* addFile(const std::string& directoryPath, const char* name, const std::string& text)
    {
        FsNode* directory = top();
        // Index 1 skips the leading slash: "/a/b" gives the parts "a" and "b". For an empty path
        // the loop is not entered and the file lands in the top directory.
        std::size_t start = 1;
        while (start < directoryPath.size()) {
            // After the last slash find returns npos, which min turns into the end of the path.
            const std::size_t end = std::min(directoryPath.find('/', start), directoryPath.size());
            const std::string part = directoryPath.substr(start, end - start);
            FsNode* child = directory->findChild(part);
            if (child == nullptr) {
                const auto made = makeNode(nullptr, part.c_str(), true);
                // Once inserted, the node is held by the tree, so the plain pointer in child stays
                // usable after made goes out of scope.
                FsNode::insertInto(made.get(), FsNode::kInsertInFront, directory);
                child = made.get();
            }
            directory = child;
            start = end + 1;
        }
        buffers.push_back(
            RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::vector<char>(text.begin(), text.end()))));
        const auto node = Core::FsMemoryProvider::createNode(buffers.back().get(), memory.get(), name);
        EXPECT_TRUE(FsNode::insertInto(node.get(), FsNode::kInsertInFront, directory));
        // The caller gets a borrowed pointer, good for as long as the tree or a link holds the
        // node.
        return node.get();
    }

    // A provider over the tree with the converter, after the messages so far are handled.
    void startConversion(TestConverter* converter)
    {
        // Without this, the insertions made so far would still be pending and would reach the new
        // provider as changes. The existing files are to be found by the rescan instead.
        takeChanges();
        conversion = Core::makeRef<FsConversionProvider>();
        FsConversionProvider::addConverter(converter, conversion.get());
        FsConversionProvider::rescan(conversion.get());
    }

    static bool contains(const std::vector<std::uint32_t>& hashes, std::uint32_t hash)
    {
        return std::find(hashes.begin(), hashes.end(), hash) != hashes.end();
    }

    RefPtr<Core::FsMemoryProvider> memory;
    RefPtr<FsConversionProvider> conversion;
    std::vector<RefPtr<Core::Buffer>> buffers;
};

TEST_F(FsConversion, ASourceGetsItsDerivedSiblingAndItsChangesAnnounceBoth)
{
    addFile("/materials", "stone.matsource", "grey");
    addFile("/materials", "readme.txt", "not a source");
    auto converter = Core::makeRef<TestConverter>(".matsource", ".mat");
    startConversion(converter.get());

    const FsNode* derived = root().findNode("/materials/stone.mat");
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->provider(), conversion.get());
    EXPECT_EQ(derived->parent(), root().findNode("/materials"));
    EXPECT_EQ(converter->converted, 0); // nothing is converted before the file is opened
    EXPECT_EQ(contentOf(derived), "GREY");
    EXPECT_EQ(converter->converted, 1);
    // Size and time stay unreported even though the file has just been read.
    EXPECT_FALSE(derived->getAttribute("size"));
    EXPECT_FALSE(derived->getAttribute("time"));
    EXPECT_EQ(root().findNode("/materials/readme.mat"), nullptr);
    EXPECT_STREQ(conversion->name(), "FsConversionProvider");

    const std::uint32_t source = hashOf("/materials/stone.matsource");
    const std::uint32_t target = hashOf("/materials/stone.mat");
    const auto records = conversion->records(source);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->sourcePathHash(), source);
    EXPECT_EQ(records[0]->derivedPathHashes(), std::vector<std::uint32_t>{target});
    EXPECT_EQ(records[0]->converter().get(), converter.get());

    // Throws away what earlier steps announced, so that the next batch belongs to the notification
    // below.
    takeChanges();
    root().notifyChange(root().findNode("/materials/stone.matsource"));
    // One notification for the source comes out as two hashes, because the provider announces the
    // derived file as well.
    const std::vector<std::uint32_t> announced = takeChanges();
    EXPECT_TRUE(contains(announced, source));
    EXPECT_TRUE(contains(announced, target));
    EXPECT_EQ(converter->changed, std::vector<std::uint32_t>{source});

    // A newer copy of the source takes its place: the derived file follows it.
    addFile("/materials", "stone.matsource", "red");
    takeChanges();
    // The insertion counts as another change of the same path, hence the second entry. No second
    // record is made for it, and opening the derived file again reads the new text.
    EXPECT_EQ(converter->changed, (std::vector<std::uint32_t>{source, source}));
    EXPECT_EQ(contentOf(root().findNode("/materials/stone.mat")), "RED");
    EXPECT_EQ(conversion->records(source).size(), 1u);
}

TEST_F(FsConversion, TheDerivedFileHidesAFileOfItsNameAndRecordsTheVisibleHash)
{
    addFile("", "wall.mat", "stored copy");
    addFile("", "wall.matsource", "brick");
    auto converter = Core::makeRef<TestConverter>(".matsource", ".mat");
    startConversion(converter.get());

    const FsNode* visible = root().findNode("/wall.mat");
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible->provider(), conversion.get());
    EXPECT_EQ(contentOf(visible), "BRICK");
    // A node inserted in front of one with the same name takes the older one as its child, so the
    // hidden file is reached through firstChild. Later tests use the same link to detect a file
    // that was derived twice.
    ASSERT_NE(visible->firstChild(), nullptr);
    EXPECT_EQ(contentOf(visible->firstChild()), "stored copy");
    EXPECT_EQ(conversion->records(hashOf("/wall.matsource"))[0]->derivedPathHashes(),
              std::vector<std::uint32_t>{hashOf("/wall.mat")});
}

TEST_F(FsConversion, AFileDerivedFromOutsideInputGivesWayOnACollisionInEitherOrder)
{
    // The test rests on two different paths sharing one hash. Should the hash function change,
    // this assertion fails first and shows that a new pair is needed.
    ASSERT_EQ(hashOf("/aaedof.mat"), hashOf("/isaaaa.mat"));
    for (const bool ownFileFirst : {true, false}) {
        SCOPED_TRACE(ownFileFirst ? "own file first" : "derived file first");
        // A source from outside: taken out, marked and put back.
        const FsNode::Link source(addFile("", "aaedof.matsource", "brick"));
        // The link keeps the node alive while it is out of the tree. The mark is set before the
        // node goes back in and before the provider starts, so the provider meets the source
        // already marked.
        FsNode::removeChild(top(), source.get());
        source->markOutsideInput();
        ASSERT_TRUE(FsNode::insertInto(source.get(), FsNode::kInsertInFront, top()));
        FsNode* own = ownFileFirst ? addFile("", "isaaaa.mat", "own") : nullptr;
        auto converter = Core::makeRef<TestConverter>(".matsource", ".mat");
        startConversion(converter.get());
        if (!ownFileFirst) {
            // As long as nothing collides, the derived file is made as usual. It has to give way
            // on the insertion of the other file itself, since no messages are handled between
            // that and the checks.
            ASSERT_NE(top()->findChild("aaedof.mat"), nullptr);
            own = addFile("", "isaaaa.mat", "own");
        }

        EXPECT_EQ(root().findNode("/aaedof.mat"), own);
        EXPECT_EQ(top()->findChild("aaedof.mat"), nullptr);
        EXPECT_EQ(contentOf(top()->findChild("isaaaa.mat")), "own");
        // Clears the tree and drops the provider, so the second order starts from the same state
        // as the first.
        FsNode::removeChild(top(), own);
        FsNode::removeChild(top(), source.get());
        conversion.reset();
    }
}

TEST_F(FsConversion, LaterConvertersAreOfferedTheExistingFilesOnceAtTheNextRescan)
{
    addFile("/a", "one.matsource", "1");
    addFile("/a/b", "two.matsource", "2");
    auto mat = Core::makeRef<TestConverter>(".matsource", ".mat");
    startConversion(mat.get());
    ASSERT_NE(root().findNode("/a/one.mat"), nullptr);
    ASSERT_NE(root().findNode("/a/b/two.mat"), nullptr);

    // Without a new converter a rescan does nothing; with one, each source is offered once
    // to the new converter only.
    FsConversionProvider::rescan(conversion.get());
    // Matches the same sources by a shorter suffix: "one.matsource" without "source" is "one.mat",
    // which gives "one.mat.preview" and so no clash with the first converter's file.
    auto preview = Core::makeRef<TestConverter>("source", ".preview");
    FsConversionProvider::addConverter(preview.get(), conversion.get());
    // A null converter is ignored and leaves the count at 2.
    FsConversionProvider::addConverter(nullptr, conversion.get());
    EXPECT_EQ(conversion->converterCount(), 2u);
    FsConversionProvider::rescan(conversion.get());
    FsConversionProvider::rescan(conversion.get());
    // A second offer would put another node of the same name in front and leave the first as its
    // child, so an empty firstChild stands for a single offer.
    for (const char* path : {"/a/one.mat", "/a/one.mat.preview", "/a/b/two.mat"}) {
        const FsNode* node = root().findNode(path);
        ASSERT_NE(node, nullptr) << path;
        EXPECT_EQ(node->firstChild(), nullptr) << path << " was offered twice";
    }
    EXPECT_EQ(root().findNode("/a/one.matsource")->firstChild(), nullptr);
    // One record for each of the two converters that took this source.
    EXPECT_EQ(conversion->records(hashOf("/a/one.matsource")).size(), 2u);
    EXPECT_EQ(contentOf(root().findNode("/a/one.mat.preview")), "1");
}

TEST_F(FsConversion, ANewSourceGetsItsDerivedFileWhenItsChangeIsHandled)
{
    auto converter = Core::makeRef<TestConverter>(".matsource", ".mat");
    startConversion(converter.get());
    addFile("", "late.matsource", "late");
    // Inserting the source derives nothing yet; the provider acts when takeChanges has the message
    // handled.
    EXPECT_EQ(root().findNode("/late.mat"), nullptr);
    const std::vector<std::uint32_t> announced = takeChanges();
    ASSERT_NE(root().findNode("/late.mat"), nullptr);
    EXPECT_EQ(contentOf(root().findNode("/late.mat")), "LATE");
    // A source seen for the first time gets its files made and is not reported to the converter as
    // changed.
    EXPECT_TRUE(converter->changed.empty());
    // The derived file's insertion announces it in turn.
    EXPECT_TRUE(contains(announced, hashOf("/late.mat")));
}

TEST_F(FsConversion, ARemovedSourceTakesItsDerivedFilesAlong)
{
    addFile("", "gone.mat", "stored copy");
    FsNode* source = addFile("", "gone.matsource", "soon gone");
    auto converter = Core::makeRef<TestConverter>(".matsource", ".mat");
    startConversion(converter.get());
    // Holds the derived node beyond its removal from the tree, so its state can be checked
    // afterwards.
    const FsNode::Link held(root().findNode("/gone.mat"));
    ASSERT_EQ(held->provider(), conversion.get());

    FsNode::removeChild(top(), source);
    takeChanges();
    EXPECT_EQ(converter->removed, std::vector<std::uint32_t>{hashOf("/gone.matsource")});
    EXPECT_TRUE(conversion->records(hashOf("/gone.matsource")).empty());
    // The stored copy is visible again; the derived node held elsewhere opens nothing.
    EXPECT_EQ(contentOf(root().findNode("/gone.mat")), "stored copy");
    EXPECT_EQ(held->parent(), nullptr);
    EXPECT_FALSE(held->open());
    // Neither the insertion nor the failed open has called convert.
    EXPECT_EQ(converter->converted, 0);
}

TEST_F(FsConversion, AFailedInsertionEndsTheOfferForThatSourceOnly)
{
    // "one.b" is a directory: a file of that name cannot be inserted.
    const auto blocking = makeNode(nullptr, "one.b", true);
    FsNode::insertInto(blocking.get(), FsNode::kInsertInFront, top());
    FsNode* one = addFile("", "one.pair", "1");
    addFile("", "two.pair", "2");
    // The names are tried in order. For one.pair, "one.a" goes in and "one.b" then fails against
    // the directory; two.pair comes through with both files.
    auto converter = Core::makeRef<TestConverter>(".pair", ".a", std::vector<std::string>{".b"});
    startConversion(converter.get());

    ASSERT_NE(root().findNode("/one.a"), nullptr);
    EXPECT_TRUE(root().findNode("/one.b")->isDirectory());
    EXPECT_EQ(contentOf(root().findNode("/two.a")), "2");
    EXPECT_EQ(contentOf(root().findNode("/two.b")), "2");

    // The files made before the failure are kept with their record: a change of the source
    // does not make them again.
    root().notifyChange(one);
    takeChanges();
    // A repeated offer would have put a second "one.a" in front of this one. Since the record was
    // kept, the change goes to the converter as a change of a known source.
    EXPECT_EQ(root().findNode("/one.a")->firstChild(), nullptr);
    EXPECT_EQ(converter->changed, std::vector<std::uint32_t>{hashOf("/one.pair")});
}

TEST_F(FsConversion, TheProviderLetsGoOfItsRecordsAndConvertersWhenItGoes)
{
    addFile("", "last.matsource", "x");
    auto converter = Core::makeRef<TestConverter>(".matsource", ".mat");
    startConversion(converter.get());
    FsNode::Link held(root().findNode("/last.mat"));
    EXPECT_EQ(converter->referenceCount(), 3); // ours, the provider's list, the record
    // Out of the tree, the derived node lives on through the link held here.
    FsNode::removeChild(top(), held.get());
    takeChanges();

    conversion.reset();
    EXPECT_EQ(converter->referenceCount(), 3); // a derived node held elsewhere keeps the provider
    // Letting go of the node also lets go of the provider, and with it the references of its list
    // and its record: 3 goes down to 1.
    held.reset();
    EXPECT_EQ(converter->referenceCount(), 1);
    // A provider that goes away does not report its sources as removed.
    EXPECT_TRUE(converter->removed.empty());
    root().notifyChange(root().findNode("/last.matsource"));
    takeChanges(); // its change subscription went with it
    EXPECT_TRUE(converter->changed.empty());
}

// The whole way from a source on disk: the tree starts with the conversion provider, a
// converter registers, a resource is loaded from the derived file, and a change of the source
// on disk reaches the resource through the derived file's dependency.
TEST_F(FsConversion, ADerivedFileFollowsItsSourceOnDiskIntoALoadedResource)
{
    VfsTest::TempFolder folder;
    folder.write("materials/stone.matsource", "grey");
    auto tree = Core::makeRef<Core::FsRoot>();
    // UpperHandle looks the source up through the global instance, so the new tree has to be
    // installed there before a derived file is read.
    Core::FsRoot::replaceInstance(tree.get());
    {
        // Switched for the length of this block, because initialize finds the files on disk
        // through the working folder.
        const VfsTest::WorkingFolder inside(folder.path());
        ASSERT_TRUE(tree->initialize(core()));
    }
    Core::FsConversionProvider* provider = tree->conversionProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(tree->findNode("/materials/stone.mat"), nullptr); // no converter at start-up
    auto converter = Core::makeRef<TestConverter>(".matsource", ".mat");
    FsConversionProvider::addConverter(converter.get(), provider);
    FsConversionProvider::rescan(provider);
    const std::uint32_t derived = hashOf("/materials/stone.mat");
    ASSERT_NE(tree->findNodeByHash(derived), nullptr);

    auto manager = Core::makeRef<Core::GenericManager>(nullptr, Core::GenericManager::kManagerId);
    manager->setBudget(1000);
    RefPtr<Core::ResourceBase> resource = manager->getResource(derived);
    ASSERT_TRUE(resource);
    resource->requestLoad();
    ASSERT_TRUE(tickUntil([&] { return resource->isLoaded(); }));
    // Fetches the buffer anew on each call, as a reload may have put another one in its place.
    auto text = [&] {
        const RefPtr<Core::Buffer> buffer = static_cast<Core::GenericResource&>(*resource).buffer();
        return buffer ? std::string(buffer->data(), buffer->size()) : std::string("<none>");
    };
    EXPECT_EQ(text(), "GREY");

    folder.write("materials/stone.matsource", "granite");
    // Nothing is notified by hand here: the ticks have to pick up the write to disk and carry it
    // through to the resource.
    ASSERT_TRUE(tickUntil([&] { return text() == "GRANITE"; }));
    EXPECT_EQ(converter->changed, std::vector<std::uint32_t>{hashOf("/materials/stone.matsource")});
    // "GRANITE" takes 7 bytes. With the 4 bytes of "GREY" still counted it would be 11, so the old
    // content has been given back.
    EXPECT_EQ(manager->usage(), 7u);

    // The resource and its manager go while the tree is still installed, and the global instance
    // is cleared before the last reference to the tree is dropped.
    resource.reset();
    manager.reset();
    Core::FsRoot::replaceInstance(nullptr);
    tree.reset();
    EXPECT_EQ(converter->referenceCount(), 1); // the tree took its providers and records down
}

} // namespace
