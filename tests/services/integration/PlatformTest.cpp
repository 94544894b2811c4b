/*
 * Checks how the user folder is mounted and unmounted, and how long the user and the console
 * utility live, on the platform object that UserFolderFixture supplies. MessageRecorder connects
 * itself to the platform's queue and keeps one number per message; the tests call update() before
 * take(), so what came since the last take is compared as one list. State carries on from one
 * block of a test to the next, so the order of mounting, asking for the user and unmounting
 * matters.
 */
#include "core/Messaging/MessageQueue.h"
#include "core/Vfs/FsProviderWin32.h"
#include "services/integration/ConsoleUtility_Win32.h"
#include "services/integration/PlatformMessage.h"
#include "services/integration/Saves/Saves.h"
#include "services/integration/User.h"

#include "UserFolderFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Integration::PlatformMessage;

// The codes of the platform messages in the order they are dispatched.
struct MessageRecorder {
    explicit MessageRecorder(Core::MessageQueue& queue)
    {
        for (const auto code : {PlatformMessage::kUserFolderMounting, PlatformMessage::kUserFolderUnmounted,
                                PlatformMessage::kUserFolderMounted, PlatformMessage::kUserFolderUnmounting}) {
            // The queue is given the recorder's own address, so the recorder must stay where it
            // is, neither copied nor moved, while these connections last.
            connections.push_back(queue.connect(PlatformMessage::idOf(code), this, &MessageRecorder::onMessage));
        }
    }
    // Bits 8 to 15 of the id are the code: an id whose low half is 0x0200 gives 2.
    void onMessage(const Core::Message& message) { codes.push_back(static_cast<int>((message.id() >> 8) & 0xFF)); }
    // The codes since the last call.
    std::vector<int> take() { return std::exchange(codes, {}); }

    std::vector<Core::MessageQueue::ConnectionRef> connections;
    std::vector<int> codes;
};

using PlatformTest = IntegrationTest::UserFolderFixture;

TEST_F(PlatformTest, MountingAndUnmountingAnnounceThemselvesAndASecondMountChangesNothing)
{
    MessageRecorder recorder(platform().messageQueue());
    ASSERT_TRUE(platform().mountUserFolder(Integration::Platform_Win32::kClientSaveSignature));
    EXPECT_TRUE(platform().update());
    EXPECT_EQ(recorder.take(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(platform().isUserFolderMounted());
    EXPECT_NE(Core::FsRoot::instance()->findNode("/user/keep"), nullptr);

    // A different signature is passed on purpose: the call still returns true, but the signature
    // of the first mount stays in force.
    EXPECT_TRUE(platform().mountUserFolder(0x12345678u));
    platform().update();
    EXPECT_EQ(recorder.take(), std::vector<int>{}) << "the second mount posts nothing";
    EXPECT_EQ(platform().saveSignature(), Integration::Platform_Win32::kClientSaveSignature);

    // The user appears with the first getUser(), is handed out again by the next, and is gone
    // after the unmount, so the pointer is not used beyond that.
    EXPECT_FALSE(platform().hasUser());
    Integration::User* user = platform().getUser();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(platform().getUser(), user);
    EXPECT_TRUE(platform().hasUser());
    EXPECT_NE(user->getSaves(), nullptr);

    platform().unmountUserFolder();
    platform().update();
    EXPECT_EQ(recorder.take(), (std::vector<int>{3, 1}));
    EXPECT_FALSE(platform().isUserFolderMounted());
    EXPECT_FALSE(platform().hasUser());
    EXPECT_EQ(Core::FsRoot::instance()->findNode("/user/keep"), nullptr);

    platform().unmountUserFolder();
    platform().update();
    EXPECT_EQ(recorder.take(), std::vector<int>{}) << "nothing to unmount, nothing posted";
}

TEST_F(PlatformTest, AUserFolderBesideTheGameIsUsedAndNothingIsMadeInTheUsersDataFolder)
{
    ASSERT_TRUE(platform().mountUserFolder(Integration::Platform_Win32::kClientSaveSignature));
    // The empty last part gives the expected path a trailing separator; path comparison counts one
    // as a difference.
    EXPECT_EQ(fs::path(platform().userFolder()->baseFolder()), started().folder() / ".user" / "");
    EXPECT_FALSE(fs::exists(started().folder() / "data-home"));
}

TEST_F(PlatformTest, TheConsoleUtilityIsMadeOnceAndKeptUntilReleased)
{
    EXPECT_EQ(platform().getConsoleUtility(), nullptr);
    Integration::ConsoleUtility* utility = platform().createConsoleUtility(nullptr);
    ASSERT_NE(utility, nullptr);
    EXPECT_EQ(platform().createConsoleUtility(nullptr), utility);
    EXPECT_EQ(platform().getConsoleUtility(), utility);
    // update() has to work both while the utility exists and, below, after its release.
    EXPECT_TRUE(platform().update());

    platform().releaseConsoleUtility();
    EXPECT_EQ(platform().getConsoleUtility(), nullptr);
    EXPECT_TRUE(platform().update());
}

} // namespace
