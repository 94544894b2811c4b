/*
 * Runs save, load, list and delete requests against a real user folder and compares the results
 * with the files on disk. SavesTest mounts the folder and fetches the Saves object; run() then
 * drives a request step by step until it ends, and load() builds on it. A test can also call
 * doWork() itself to stop between two steps. Two views of the folder are in play, the disk and the
 * Core::FsRoot tree, and a newly saved file has to be waited for in the tree before it is loaded.
 */
#include "core/Hash.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsReplacingWriter.h"
#include "services/integration/Saves/ListGamesRequest_Win32.h"
#include "services/integration/Saves/LoadGameRequest_Win32.h"
#include "services/integration/Saves/SaveContainer.h"
#include "services/integration/Saves/SaveGameRequest_Win32.h"
#include "services/integration/Saves/Saves.h"
#include "services/integration/User.h"

#include "UserFolderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Integration::Request;
using Integration::SaveContainer;
using Info = Integration::Saves::SaveGameInfo;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSignature = Integration::Platform_Win32::kClientSaveSignature;

// Gives the same text on each call, so that what was saved can be compared with a second call
// instead of a kept copy.
std::string gameText()
{
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "Stralsund buys " + std::to_string(i) + " barrels of herring. ";
    }
    return text;
}

Core::RefPtr<Core::Buffer> buffer(const std::string& text)
{
    return Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<std::uint8_t>(Bytes(text.begin(), text.end())));
}

std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A save file as the save request writes it, with a change made to its bytes.
std::string saveFile(const char16_t* name, const char16_t* details, void (*change)(Bytes&) = nullptr)
{
    const std::string game = gameText();
    Bytes file = SaveContainer::fileStart(kSignature, {Core::WideString(name), Core::WideString(details)});
    Bytes payload = SaveContainer::compress(Bytes(game.begin(), game.end()));
    SaveContainer::scramble(payload);
    const auto block = SaveContainer::sizeBlock(static_cast<std::uint32_t>(game.size()), payload);
    file.insert(file.end(), block.begin(), block.end());
    file.insert(file.end(), payload.begin(), payload.end());
    // The change comes last, after the hashes were written, and they are not renewed, so an
    // altered byte no longer fits the hash that covers it.
    if (change != nullptr) {
        change(file);
    }
    return asText(file);
}

std::string olderFile(const char16_t* name)
{
    const std::string game = gameText();
    // The client's signature low byte first, written out as bytes; it has to agree with
    // kSignature, or the file would count as foreign.
    Bytes file = {0x53, 0x3B, 0xBE, 0xCD};
    const Bytes texts = SaveContainer::headerBytes({Core::WideString(name), Core::WideString(u"old")});
    file.insert(file.end(), texts.begin(), texts.end());
    for (int i = 0; i < 4; ++i) {
        file.push_back(static_cast<std::uint8_t>(game.size() >> (8 * i)));
    }
    Bytes payload = SaveContainer::compress(Bytes(game.begin(), game.end()));
    SaveContainer::scramble(payload);
    file.insert(file.end(), payload.begin(), payload.end());
    return asText(file);
}

class SavesTest : public IntegrationTest::UserFolderFixture {
protected:
    // The default file is there so that .user exists before SetUp mounts it; a derived fixture
    // that passes other files has to provide the folder through them.
    explicit SavesTest(const TestSupport::FolderFiles& files = {{".user/keep", "x"}}) : UserFolderFixture(files) {}

    void SetUp() override
    {
        ASSERT_TRUE(platform().mountUserFolder(kSignature));
        // A borrowed pointer that belongs to the user's side; the fixture does not delete it.
        saves = platform().getUser()->getSaves();
        ASSERT_NE(saves, nullptr);
    }

    // Runs the request's steps, with frames between them, until it ends; its result.
    std::int32_t run(Request& request)
    {
        // The condition does the work itself: each poll runs one step, and doWork() returning
        // false ends the wait. That means ended, not succeeded, so callers look at the result.
        EXPECT_TRUE(untilThen([&] { return !request.doWork(); }, "the request's end"));
        return request.getResult();
    }
    // What loading the file gives: its result and the game's text.
    std::pair<std::int32_t, std::string> load(const char* name)
    {
        const auto request = saves->loadGame(name);
        const std::int32_t result = run(*request);
        const Core::RefPtr<Core::Buffer> game = request->getBuffer();
        // The text is copied out before the local request goes away; a load without a buffer gives
        // an empty text.
        return {result, game ? std::string(game->data(), game->size()) : std::string()};
    }
    // The names in the save folder on disk.
    std::vector<std::string> onDisk()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(started().folder() / ".user" / "savegames")) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator promises no order, so the names are sorted to be comparable.
        // Folders and names with a leading dot are listed too, which makes leftovers visible.
        std::sort(names.begin(), names.end());
        return names;
    }
    Integration::Saves* saves = nullptr;
};

TEST_F(SavesTest, ASavedGameLoadsBackAndIsListedWithItsTexts)
{
    const auto request = saves->saveGame("Hansa Spring.sav", Core::WideString(u"ABCDEF"), Core::WideString(u""),
                                         buffer(gameText()));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->getResult(), Request::kResultRunning);
    // Compressing, scrambling and writing are one step each.
    EXPECT_TRUE(request->doWork());
    EXPECT_TRUE(request->doWork());
    // The third step does the writing and returns false because no step is left; the result tells
    // success from failure.
    EXPECT_FALSE(request->doWork());
    EXPECT_EQ(request->getResult(), Request::kResultDone);
    EXPECT_EQ(onDisk(), std::vector<std::string>{"Hansa Spring.sav"}) << "no temporary file is left";
    const std::string file = started().read(".user/savegames/Hansa Spring.sav");
    // The complemented signature, then H = 0x18 = 24 for the name ABCDEF and empty details. The
    // length 8 is given because the literal holds zero bytes, at which it would otherwise end.
    EXPECT_EQ(file.substr(0, 8), std::string("\xAC\xC4\x41\x32\x18\x00\x00\x00", 8));

    // A file the tree does not know yet fails to load at once, so the load waits for it here. The
    // tree has the name in lower case, while loadGame accepts the spelling used for saving.
    ASSERT_TRUE(untilInTree("/user/savegames/hansa spring.sav"));
    EXPECT_EQ(load("Hansa Spring.sav"), std::make_pair(std::int32_t{0}, gameText()));

    const auto list = saves->listGames();
    EXPECT_EQ(list->getCount(), 0) << "running with an empty list until its step";
    EXPECT_EQ(run(*list), Request::kResultDone);
    ASSERT_EQ(list->getCount(), 1);
    const Info& info = *list->getItem(0);
    // The hash is taken over the whole path in the tree, in lower case and with the start value 0;
    // the spelling on disk would give another one.
    EXPECT_EQ(info.pathHash, Core::hashString(0, "/user/savegames/hansa spring.sav"));
    EXPECT_EQ(info.displayName.view(), u"ABCDEF");
    EXPECT_EQ(info.details.view(), u"");
    EXPECT_EQ(info.status, Info::kHeaderRead);
    // An index past the end gives null.
    EXPECT_EQ(list->getItem(1), nullptr);
}

TEST_F(SavesTest, ACancelledOrFailedSaveLeavesTheOldFileWhole)
{
    started().write(".user/savegames/old.sav", "the old save");
    started().write(".user/savegames/folder.sav/inside", "a folder in the save's place");
    // A folder that holds the temporary name of blocked.sav, so that opening the file for that
    // save fails.
    fs::create_directories(started().folder() / ".user" / "savegames" / ".blocked.sav.part");

    const auto cancelled =
        saves->saveGame("old.sav", Core::WideString(u"New"), Core::WideString(u""), buffer(gameText()));
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->doWork());
    // Cancelled after compressing and before writing. The state changes at once, and a further
    // doWork() returns false without turning it into a failure.
    cancelled->cancel();
    EXPECT_EQ(cancelled->getResult(), Request::kResultCancelled);
    EXPECT_FALSE(cancelled->doWork());
    EXPECT_EQ(cancelled->getResult(), Request::kResultCancelled);

    // The request is still made here; the failure comes when it runs, unlike the refusals below,
    // which give no request.
    const auto empty = saves->saveGame("old.sav", Core::WideString(u"New"), Core::WideString(u""), buffer(""));
    ASSERT_TRUE(empty);
    EXPECT_EQ(run(*empty), Request::kResultFailed) << "a save without game data could never be loaded";

    const auto overFolder = saves->saveGame("folder.sav", Core::WideString(u"New"), Core::WideString(u""),
                                            buffer(gameText()));
    ASSERT_TRUE(overFolder);
    EXPECT_EQ(run(*overFolder), Request::kResultFailed) << "the file cannot take the folder's place";

    EXPECT_FALSE(saves->saveGame("blocked.sav", Core::WideString(u"New"), Core::WideString(u""), buffer(gameText())))
        << "no file can be opened";
    EXPECT_FALSE(saves->saveGame("../escape.sav", Core::WideString(u"New"), Core::WideString(u""), buffer(gameText())));
    fs::create_directories(started().folder() / "outside");
    // The link lies inside the save folder but leads out of .user, so its path looks harmless
    // until it is followed. On Windows making one needs the right to create symbolic links;
    // without it this call throws and the test fails.
    fs::create_directory_symlink(started().folder() / "outside", started().folder() / ".user" / "savegames" / "linked");
    EXPECT_FALSE(saves->saveGame("linked/out.sav", Core::WideString(u"New"), Core::WideString(u""), buffer(gameText())))
        << "nothing is written through a link out of the user folder";
    EXPECT_TRUE(fs::is_empty(started().folder() / "outside"));

    EXPECT_EQ(started().read(".user/savegames/old.sav"), "the old save");
    EXPECT_TRUE(fs::exists(started().folder() / ".user" / "savegames" / "folder.sav" / "inside"));
    // The complete list shows that no temporary file of the cancelled or failed saves is left; the
    // one .part entry is the folder made above.
    EXPECT_EQ(onDisk(), (std::vector<std::string>{".blocked.sav.part", "folder.sav", "linked", "old.sav"}));
    EXPECT_FALSE(fs::exists(started().folder() / ".user" / "escape.sav"));
}

// A save folder with every kind of file a user may have put there.
TestSupport::FolderFiles listedFiles()
{
    // Each altered file breaks one thing. Byte 20 is the high byte of the name's second letter, so
    // the header's hash fails. The fifth byte from the end lies in the payload and leaves the
    // header whole. A first byte of 0x50 fits neither layout's signature, and the tiny file is a
    // signature word with nothing behind it.
    return {
        {".user/savegames/good.sav", saveFile(u"Reval", u"Day 3")},
        {".user/savegames/header.sav", saveFile(u"Reval", u"Day 3", [](Bytes& f) { f[20] ^= 1; })},
        {".user/savegames/payload.sav", saveFile(u"Bergen", u"", [](Bytes& f) { f[f.size() - 5] ^= 1; })},
        {".user/savegames/foreign.sav", saveFile(u"Reval", u"", [](Bytes& f) { f[0] = 0x50; })},
        {".user/savegames/older.sav", olderFile(u"Stockholm")},
        {".user/savegames/tiny.sav", "\xAC\xC4\x41\x32"},
        {".user/savegames/sub/inner.sav", saveFile(u"Inner", u"")},
    };
}

class SaveFolderTest : public SavesTest {
protected:
    // The files go in through the constructor, so they are on disk before SetUp mounts the folder
    // and the list can find them without waiting.
    SaveFolderTest() : SavesTest(listedFiles()) {}
};

TEST_F(SaveFolderTest, TheListAndTheLoadsTellDamagedAndForeignFilesApart)
{
    const auto list = saves->listGames();
    ASSERT_EQ(run(*list), Request::kResultDone);
    // The list reads headers and not payloads: payload.sav is listed with its texts as good and
    // fails when loaded. Where the header cannot be used, the file name and a row of question
    // marks stand in for the texts, and the status tells damaged from foreign.
    const struct {
        const char* file;
        const char16_t* displayName;
        const char16_t* details;
        std::int32_t status;
        std::int32_t loadResult;
    } expected[] = {
        {"good.sav", u"Reval", u"Day 3", Info::kHeaderRead, Request::kResultDone},
        {"header.sav", u"header.sav", u" ??? ", Info::kHeaderDamaged, Request::kResultFailed},
        {"payload.sav", u"Bergen", u"", Info::kHeaderRead, Request::kResultFailed},
        {"foreign.sav", u"foreign.sav", u" ??? ", Info::kUnrecognised, Request::kResultForeign},
        {"older.sav", u"Stockholm", u"old", Info::kHeaderRead, Request::kResultDone},
    };
    ASSERT_EQ(list->getCount(), static_cast<std::int32_t>(std::size(expected))) << "no tiny file, no folder";
    for (const auto& e : expected) {
        SCOPED_TRACE(e.file);
        // Entries are looked up by path hash because the order of the list is not part of what is
        // tested.
        const std::uint32_t hash = Core::hashString(0, (std::string("/user/savegames/") + e.file).c_str());
        const Info* found = nullptr;
        for (std::int32_t i = 0; i < list->getCount(); ++i) {
            if (list->getItem(i)->pathHash == hash) {
                found = list->getItem(i);
            }
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->displayName.view(), e.displayName);
        EXPECT_EQ(found->details.view(), e.details);
        EXPECT_EQ(found->status, e.status);
        const auto [result, game] = load(e.file);
        EXPECT_EQ(result, e.loadResult);
        // A refused load must not hand out part of a game, so the text has to be empty unless the
        // result is done.
        EXPECT_EQ(game, e.loadResult == Request::kResultDone ? gameText() : "");
    }

    // Even for a missing file there is a request to ask; it has ended before its first step.
    const auto missing = saves->loadGame("missing.sav");
    EXPECT_EQ(missing->getResult(), Request::kResultFailed) << "no such file: failed at once";
    EXPECT_FALSE(missing->doWork());

    // Deleting takes the node from the tree, not a name, and must remove the file on disk as well.
    // The node is not used after that.
    Core::FsNode* good = Core::FsRoot::instance()->findNode("/user/savegames/good.sav");
    ASSERT_NE(good, nullptr);
    EXPECT_TRUE(saves->deleteGame(*good));
    EXPECT_FALSE(fs::exists(started().folder() / ".user" / "savegames" / "good.sav"));
}

} // namespace
