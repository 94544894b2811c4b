// The game proxy's save games: the texts a description splits into, the numbers of network
// saves, the names of new saves, and the list, load and delete over a user folder of the test's
// own.
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientDataDouble.h"
#include "client/State/StateMgr.h"
#include "client/Ui/UiProxySet.h"
#include "core/Hash.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsRoot.h"
#include "services/integration/Platform_Win32.h"
#include "services/integration/Saves/ListGamesRequest_Win32.h"
#include "services/integration/Saves/SaveGameRequest_Win32.h"
#include "services/integration/User.h"
#include "support/ClientServices.h"
#include "support/Eventually.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using Client::UiProxyGame;
using Client::UiSaveEntry;

// Two plain tests hand fixed texts to static functions of the game proxy; the others drive a
// connected proxy over a started core, a mounted user folder and real queues. There, files are
// written to disk first, through the saves service or as start files, and most tests then list
// them, because loading and deleting accept only keys of the current list. File work finishes over
// frames, so helpers pump the core and the proxy until a condition holds. Results are read back
// from the send queue, the state queue, the dialog list and the disk.
TEST(SaveDescription, SplitsIntoDatePlayTimePortraitAndMode)
{
    const struct {
        const char16_t* description;
        const char16_t* date;
        const char16_t* playTime;
        std::uint8_t portrait;
        const char16_t* mode;
    } cases[] = {
        {u"1. April 1350#2 T. 3 Std.&C#Freies Spiel (Stufe 1)", u"1. April 1350", u"2 T. 3 Std.", 2,
         u"Freies Spiel (Stufe 1)"},
        {u"1. April 1350#2 T. 3 Std.#Kampagne", u"1. April 1350", u"2 T. 3 Std.", 0, u"Kampagne"},
        {u"1. April#2 T.", u"1. April", u"2 T.", 0, u""},
        {u"#2 T.&D#Szenario 2", u"", u"", 3, u"Szenario 2"},
        {u"nothing to split", u"nothing to split", u"", 0, u""},
        {u"#", u"#", u"", 0, u""},
        // The letter after '&' is missing or lies below 'A'.
        {u"date#time&", u"date", u"time", 0, u""},
        {u"date#time&!#mode", u"date", u"time", 0, u"mode"},
        // No '#' before the '&': the text before it stands as the date.
        {u"date&B", u"date", u"", 1, u""},
        {u"", u"", u"", 0, u""},
    };
    // The portrait is the letter after '&' counted from 'A': "&B" gives 1, "&C" gives 2 and "&D"
    // gives 3. Without a usable letter it is 0, and the mode is still read after the next '#', as
    // in "date#time&!#mode".
    for (const auto& c : cases) {
        UiSaveEntry entry;
        UiProxyGame::splitDescription(c.description, entry);
        const std::u16string description(c.description);
        SCOPED_TRACE(std::string(description.begin(), description.end()));
        EXPECT_EQ(entry.dateText.view(), c.date);
        EXPECT_EQ(entry.playTimeText.view(), c.playTime);
        EXPECT_EQ(entry.portrait, c.portrait);
        EXPECT_EQ(entry.modeText.view(), c.mode);
    }
}

TEST(SaveNames, OnlyNetworkSavesCarryANumber)
{
    // The optional keeps two answers apart: "vln.vls" is a network save with the number 0, while a
    // single-player name has no number. The extension does not matter, since "vln4294967294" is
    // accepted without one.
    const struct {
        const char* name;
        std::optional<std::uint32_t> number;
    } cases[] = {
        {"vln3.vls", 3u},
        {"vln12.vls", 12u},
        {"vln.vls", 0u},
        {"vln4294967294", 4294967294u},
        {"vls0012_1041350.vls", std::nullopt},
        {"vln1", std::nullopt},  // shorter than five
        {"vln4294967295.vls", std::nullopt}, // one more would be no number
        {"vln99999999999999999999.vls", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UiProxyGame::networkSaveNumber(c.name), c.number) << c.name;
    }
}

class SavesClient : public ClientTest::ClientDataDouble {
public:
    Client::SendActionQueue* getSendQueue() override { return &sendQueue; }
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }

    // Members go in reverse order, so the state manager and the proxies are destroyed before the
    // queue, whose address the fixture hands to the state manager.
    Client::SendActionQueue sendQueue;
    Client::UiProxySet proxies;
    Client::StateMgr state;
};

// A user folder of the test's own, mounted for the client's saves.
class SaveFolderTest : public ::testing::Test {
protected:
    // The lambda adds the extra entry before the core is built from the list, so .user exists even
    // for tests that pass no files. Subclasses pass theirs here to have them on disk from the
    // start.
    explicit SaveFolderTest(TestSupport::FolderFiles files = {})
        : m_core([&] {
              files.emplace_back(".user/keep", "x");
              return files;
          }())
    {
    }

    // The folder is mounted before the proxies and the state manager are wired, so they find a
    // platform with its saves in place. If the mount fails, the assertion ends the set-up and the
    // test body is skipped, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_platform->mountUserFolder(Integration::Platform_Win32::kClientSaveSignature));
        client.platform = m_platform.get();
        client.proxies.connect(&client);
        client.state.init(&client, &client.sendQueue);
        services.clear();
    }
    // Runs the set-up backwards: the proxies let go while the platform pointer is still set, then
    // the pointer is cleared, and the folder is unmounted last.
    void TearDown() override
    {
        client.proxies.reset();
        client.platform = nullptr;
        m_platform->unmountUserFolder();
    }

    UiProxyGame& game() { return client.proxies.game(); }
    // Both pointers are followed without a check, so this belongs after the mount in SetUp.
    Integration::Saves& saves() { return *m_platform->getUser()->getSaves(); }

    // A save written whole by the saves service, then seen by the file tree.
    void writeSave(const std::string& file, const char16_t* name, const char16_t* details,
                   const std::string& bytes = std::string(200, 'g'))
    {
        auto buffer = Core::RefPtr<Core::Buffer>::adopt(
            new Core::ArrayBuffer<std::uint8_t>(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
        const auto request = saves().saveGame(file, Core::WideString(name), Core::WideString(details), buffer);
        ASSERT_TRUE(request);
        // The request is worked off here on the test's own thread, without any frames, until
        // doWork reports that nothing is left. Its result has a meaning only after that.
        while (request->doWork()) {
        }
        ASSERT_EQ(request->getResult(), Integration::Request::kResultDone);
        // A file on disk is not at once a node of the file tree, so the helper waits for it before
        // a test asks for the list. A failed assertion leaves only this helper; the calling test
        // goes on.
        ASSERT_TRUE(inTree(file));
    }
    ::testing::AssertionResult inTree(const std::string& file)
    {
        return TestSupport::eventually(
            [&] {
                // The frame belongs inside the condition: each new look at the tree comes after
                // the core has had another turn.
                TestSupport::StartedCore::frame();
                return Core::FsRoot::instance()->findNode(path(file).c_str()) != nullptr;
            },
            file);
    }
    static std::string path(const std::string& file) { return std::string(UiProxyGame::kSaveFolder) + "/" + file; }
    // The hash covers the folder and the file name with a start value of 0, which is how the
    // proxy's list keys its entries. A hash of the bare file name would match no entry.
    static std::uint32_t key(const std::string& file) { return Core::hashString(0, path(file).c_str()); }
    bool onDisk(const std::string& file) const
    {
        // Asks the disk itself and not the file tree, so a tree that lags behind cannot change the
        // answer.
        return std::filesystem::exists(m_core.folder() / ".user" / "savegames" / file);
    }
    // The list the screen shows, asked for and finished.
    void list()
    {
        // A finished request shows as a different list object, so addresses are compared and not
        // contents. Ten updates are the limit; if the old list still stands then, the assertion
        // fails instead of the loop hanging.
        const auto* before = game().saveList();
        game().requestSaveList();
        for (int frame = 0; frame < 10 && game().saveList() == before; ++frame) {
            game().update(0.0f);
        }
        ASSERT_NE(game().saveList(), before);
    }
    template <class Action>
    std::vector<const Action*> queued()
    {
        // Matches come in queue order. The pointers still belong to the queue, so they are good
        // only while it keeps its actions.
        std::vector<const Action*> found;
        for (auto* action = client.sendQueue.head(); action != nullptr; action = action->next()) {
            if (const auto* typed = dynamic_cast<const Action*>(action)) {
                found.push_back(typed);
            }
        }
        return found;
    }
    std::vector<std::int32_t> dialogKinds()
    {
        std::vector<std::int32_t> kinds;
        for (const auto& entry : client.proxies.dialogList().entries()) {
            kinds.push_back(entry->kind);
        }
        return kinds;
    }

    // The order of these members matters: the platform is built from the running core, and on
    // destruction the client goes first and the core with its folder last.
    TestSupport::StartedCore m_core;
    TestSupport::ClientServices services;
    Core::RefPtr<Integration::Platform_Win32> m_platform =
        Core::makeRef<Integration::Platform_Win32>(m_core.core(), Integration::Platform_Win32::kClientProductFolder,
                                                   Integration::Platform_Win32::kClientPublisherFolder);
    SavesClient client;
};

class NumberedSavesTest : public SaveFolderTest {
protected:
    // One byte per file is enough, since these tests depend on the names alone. The numbers 99 and
    // 12 are the highest of each kind, which shows whether the two kinds are mixed up.
    NumberedSavesTest()
        : SaveFolderTest({{".user/savegames/vln3.vls", "x"},
                          {".user/savegames/vln12.vls", "x"},
                          {".user/savegames/vls0099_1010.vls", "x"},
                          {".user/savegames/vls0001_1010.vls", "x"}})
    {
    }
};

TEST_F(NumberedSavesTest, TheNextNetworkSaveIsOneAboveTheHighestNetworkSave)
{
    // The numbers are compared as numbers: 12 beats 3, though "vln3" sorts after "vln12" as text,
    // and 12 + 1 gives 13. Had the single-player saves counted, the result would be 100.
    game().makeNetworkSaveName();
    EXPECT_EQ(game().netSaveCounter(), 13u) << "the single-player saves do not count";
    EXPECT_EQ(game().netSaveFileName(), "vln13.vls");
}

TEST_F(NumberedSavesTest, SavingSkipsATakenNameAndTheCounterNeverGoesBack)
{
    // Without a world the date is the first day: day 1, month 01, year count 0.
    game().saveGame(Core::WideString(u"First"));
    // 0001 is taken, so 0002 is the first free name; the existing 0099 does not push the number to
    // 100.
    EXPECT_EQ(game().saveFileName(), "vls0002_1010.vls");
    game().saveGame(Core::WideString(u"Second"));
    // Nothing answers the first save in this test, so its request is still open here. The second
    // name moves on to 0003 all the same, and both requests stay counted as unanswered.
    EXPECT_EQ(game().saveFileName(), "vls0003_1010.vls");
    EXPECT_EQ(queued<Client::ActionGameSave>().size(), 2u);
    EXPECT_EQ(game().unansweredSaveRequests(), 2u);
}

TEST_F(SaveFolderTest, TheListFillsTheScreensEntries)
{
    writeSave("vls0001_1010.vls", u"Hanse", u"1. April 1350#0 T. 1 Std.&D#Kampagne (Stufe 2)");
    list();
    ASSERT_EQ(game().saveList()->getCount(), 1);

    UiSaveEntry entry;
    ASSERT_TRUE(game().fillSaveEntry(0, entry));
    EXPECT_EQ(entry.name.view(), u"Hanse");
    EXPECT_EQ(entry.dateText.view(), u"1. April 1350");
    EXPECT_EQ(entry.playTimeText.view(), u"0 T. 1 Std.");
    EXPECT_EQ(entry.modeText.view(), u"Kampagne (Stufe 2)");
    EXPECT_EQ(entry.portrait, 3);
    EXPECT_EQ(entry.headerValue, Integration::Saves::SaveGameInfo::kHeaderRead);
    EXPECT_EQ(entry.key, key("vls0001_1010.vls"));
    EXPECT_NE(entry.time, 0);
    EXPECT_TRUE(game().isValidEntry(entry.key));

    // The list holds one entry, so 1 and -1 lie just outside it on either side. The same entry
    // object is used again with the values of the good fill still in it, which shows that a
    // refused fill also clears it.
    for (const std::int32_t index : {1, -1}) {
        EXPECT_FALSE(game().fillSaveEntry(index, entry)) << index;
        EXPECT_EQ(entry.headerValue, UiSaveEntry::kUnfilled);
        EXPECT_TRUE(entry.name.isEmpty());
    }
}

TEST_F(SaveFolderTest, AChosenSaveLoadsAndItsBytesGoToTheServer)
{
    // 300 bytes of 'z' differ from the helper's default in length and content, so the later
    // comparison cannot pass with another save's body.
    writeSave("vls0001_1010.vls", u"Hanse", u"", std::string(300, 'z'));
    list();
    game().askLoadGame(key("vls0001_1010.vls"));
    EXPECT_TRUE(game().isLoading());
    EXPECT_TRUE(dialogKinds().empty()) << "no game runs: nothing to ask";
    // Both states are queued as soon as the load is asked for, before the file has been read.
    EXPECT_EQ(client.state.stateQueue(),
              (std::vector<std::uint32_t>{Client::StateMgr::kInitGame, Client::StateMgr::kTown}));
    ASSERT_TRUE(TestSupport::eventually(
        [&] {
            // Both calls are needed: the frame drives the core, and the update lets the proxy
            // notice that its load has ended.
            TestSupport::StartedCore::frame();
            game().update(0.0f);
            return !game().isLoading();
        },
        "the load's end"));
    const auto loads = queued<Client::ActionLoadGame>();
    ASSERT_EQ(loads.size(), 1u);
    // The action carries the saved body alone, without the name and the details written beside it.
    EXPECT_EQ(loads[0]->payload().bytes, std::vector<std::uint8_t>(300, 'z'));
    EXPECT_EQ(queued<Client::ActionGamePauseOnTrade>().size(), 1u);
    EXPECT_FALSE(game().entryToLoad());
}

TEST_F(SaveFolderTest, AFailedLoadReturnsToTheMainMenuAndSendsNothing)
{
    writeSave("vls0001_1010.vls", u"Hanse", u"");
    list();
    // The file is damaged after it was listed.
    const std::filesystem::path file = m_core.folder() / ".user" / "savegames" / "vls0001_1010.vls";
    // 40 bytes are fewer than the 200 of the body, so the save cannot be read whole. The list was
    // made earlier and still holds the entry, so the load is started and fails only while reading.
    std::filesystem::resize_file(file, 40);
    game().askLoadGame(key("vls0001_1010.vls"));
    ASSERT_TRUE(TestSupport::eventually(
        [&] {
            TestSupport::StartedCore::frame();
            game().update(0.0f);
            return !game().isLoading();
        },
        "the load's end"));
    EXPECT_TRUE(queued<Client::ActionLoadGame>().empty());
    EXPECT_TRUE(queued<Client::ActionGamePauseOnTrade>().empty());
    // Asserted before back() is called, which is undefined on an empty vector.
    ASSERT_FALSE(client.state.stateQueue().empty());
    EXPECT_EQ(client.state.stateQueue().back(), Client::StateMgr::kMainMenu);
}

TEST_F(SaveFolderTest, AnEntryOutsideTheListIsNeitherLoadedNorDeleted)
{
    writeSave("vls0001_1010.vls", u"Hanse", u"");
    list();
    // A well-formed key, made like the real ones, but for a file that was never written and so is
    // not in the list.
    const std::uint32_t stranger = key("vls0002_1010.vls");
    game().askLoadGame(stranger);
    EXPECT_FALSE(game().isLoading());
    EXPECT_FALSE(game().entryToLoad());
    EXPECT_TRUE(client.state.stateQueue().empty());
    game().askDeleteGame(stranger);
    EXPECT_FALSE(game().entryToDelete());
    EXPECT_TRUE(dialogKinds().empty());
    // With no choice stored this must do nothing, and above all not fall back to some listed save.
    game().deleteChosenGame();
    EXPECT_TRUE(onDisk("vls0001_1010.vls"));
}

TEST_F(SaveFolderTest, DeletingAsksFirstThenRemovesTheFileAndListsAgain)
{
    writeSave("vls0001_1010.vls", u"Hanse", u"");
    // The second save is there to show that a confirmed delete takes the chosen file only.
    writeSave("vls0002_1010.vls", u"Bremen", u"");
    list();
    game().askDeleteGame(key("vls0001_1010.vls"));
    EXPECT_EQ(dialogKinds(), (std::vector<std::int32_t>{UiProxyGame::kGameDeleteDialog}));
    EXPECT_TRUE(onDisk("vls0001_1010.vls")) << "nothing goes before the answer";

    // Refusing forgets the choice; the answer then deletes nothing.
    game().forgetChosenDeleteSave();
    game().deleteChosenGame();
    EXPECT_TRUE(onDisk("vls0001_1010.vls"));

    // The choice was dropped above, so the save must be chosen again before the next delete can
    // act.
    game().askDeleteGame(key("vls0001_1010.vls"));
    game().deleteChosenGame();
    EXPECT_FALSE(onDisk("vls0001_1010.vls"));
    EXPECT_TRUE(onDisk("vls0002_1010.vls"));
    EXPECT_FALSE(game().entryToDelete());
}

TEST_F(SaveFolderTest, AnAutosaveWriteDeletesNothingAndAFinishedWriteListsAgain)
{
    writeSave("vlauto", u"Hanse", u"");
    writeSave("vls0001_1010.vls", u"Hanse", u"");
    list();
    const auto* listed = game().saveList();
    auto buffer =
        Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<std::uint8_t>(std::vector<std::uint8_t>(50, 1)));
    // The request is passed on unfinished. Unlike in writeSave, the test does not work it off
    // itself; the proxy's updates below see it through to its end.
    game().onSaveWritten(saves().saveGame("vlauto", Core::WideString(u"Hanse"), Core::WideString(u""), buffer), true,
                         {"vlauto", Core::WideString(u"Hanse")});
    for (int frame = 0; frame < 10 && game().isWatchingSave(); ++frame) {
        game().update(0.0f);
    }
    EXPECT_FALSE(game().isWatchingSave());
    EXPECT_TRUE(onDisk("vls0001_1010.vls")) << "an autosave never replaces the player's saves";
    EXPECT_NE(game().saveList(), listed) << "the list is asked for again";
}

} // namespace
