// The server's directory of the file tree, under which the world's web pages go: made when the
// server starts up, taken out when it shuts down.
#include "core/Vfs/VfsFixture.h"
#include "server/Engine/ServerData.h"
#include "shared/Data/Files/DataMgr.h"

#include <gtest/gtest.h>

namespace {

class WebDirectoryTest : public VfsTest::VfsFixture {};

TEST_F(WebDirectoryTest, TheServerDirectoryLivesFromStartUpToShutdown)
{
    const auto rules = Core::makeRef<Shared::DataMgr>();
    Server::ServerData server(*rules);
    EXPECT_EQ(root().findNode("/server"), nullptr);
    server.initialize({0.0f, 0, 1000});
    Core::FsNode* directory = root().findNode("/server");
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(directory, server.webDirectory());
    server.shutdown();
    EXPECT_EQ(root().findNode("/server"), nullptr);
    EXPECT_EQ(server.webDirectory(), nullptr);
}

} // namespace
