#pragma once
// The core started in a working folder of the test's own with a ".user" folder (filled with the
// given files) and the user's data folder moved inside it, so that no test reaches the real one;
// a platform over it, and frames run until a condition holds.
#include "core/Messaging/MessageQueue.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "services/integration/Platform_Win32.h"
#include "support/Eventually.h"
#include "support/StartedCore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace IntegrationTest {

// Sets an environment variable for the scope and puts the old value back.
class EnvOverride {
public:
    EnvOverride(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvOverride() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class UserFolderFixture : public ::testing::Test {
protected:
    explicit UserFolderFixture(const TestSupport::FolderFiles& files = {{".user/keep", "x"}})
        : m_core(files), m_dataHome("XDG_DATA_HOME", (m_core.folder() / "data-home").string())
    {
    }

    TestSupport::StartedCore& started() { return m_core; }

    Integration::Platform_Win32& platform()
    {
        if (!m_platform) {
            m_platform = Core::makeRef<Integration::Platform_Win32>(
                m_core.core(), Integration::Platform_Win32::kClientProductFolder,
                Integration::Platform_Win32::kClientPublisherFolder);
        }
        return *m_platform;
    }
    void dropPlatform() { m_platform.reset(); }

    // Runs frames until the condition holds.
    template <class Condition>
    ::testing::AssertionResult untilThen(Condition condition, const char* what)
    {
        return TestSupport::eventually(
            [&] {
                TestSupport::StartedCore::frame();
                return condition();
            },
            what);
    }
    ::testing::AssertionResult untilInTree(const std::string& path)
    {
        return untilThen([&] { return Core::FsRoot::instance()->findNode(path.c_str()) != nullptr; }, path.c_str());
    }

    void TearDown() override { m_platform.reset(); }

private:
    TestSupport::StartedCore m_core;
    EnvOverride m_dataHome;
    Core::RefPtr<Integration::Platform_Win32> m_platform;
};

} // namespace IntegrationTest
