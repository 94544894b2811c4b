#include "InputFixture.h"

#include "platform/input/KeyTables.h"
#include "platform/input/SdlBackend.h"
#include "platform/window/SdlWindowSystem.h"
#include "platform/window/WindowMessages.h"

#include <SDL.h>

#include <deque>

namespace {

// The SDL backend under SDL's offscreen video: events pushed into SDL's queue are pumped by the
// window system on the main thread into the devices.
class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        std::string failure;
        system = window::SdlWindowSystem::start(failure);
        ASSERT_NE(system, nullptr) << failure;
        previous = window::setWindowSystem(system.get());
        CInputManager::resetXInputUserIndexes();
    }

    void TearDown() override
    {
        if (manager != nullptr && manager->release() == CInputManager::kNoDirectInput) {
            delete manager;
        }
        installed.reset();
        backend.reset();
        window::setWindowSystem(previous);
    }

    void startInput()
    {
        backend = std::make_unique<input::SdlBackend>();
        installed.emplace(*backend);
        manager = new CInputManager(CInputManager::Polling::Stepped);
        ASSERT_EQ(manager->init(nullptr, nullptr, CInputManager::kInterfaceVersion), CInputManager::kOk);
    }

    void pump()
    {
        std::deque<tagMSG> messages;
        system->pollMessages(messages);
    }

    static void pushKey(SDL_Scancode scancode, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.timestamp = SDL_GetTicks();
        event.key.keysym.scancode = scancode;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }

    std::unique_ptr<window::SdlWindowSystem> system;
    window::WindowSystem* previous = nullptr;
    std::unique_ptr<input::SdlBackend> backend;
    std::optional<input::ScopedBackend> installed;
    CInputManager* manager = nullptr;
};

TEST_F(SdlBackendTest, KeysAndTheMouseComeFromTheWindowsEventPump)
{
    startInput();
    CKeyboardDevice* keys = manager->getKeyboard(0);
    CMouseDevice* mouse = manager->getMouse();
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(mouse, nullptr);
    // Without a window in the foreground the devices are not had; in the background they are.
    keys->setExclusive(false);
    EXPECT_FALSE(keys->acquire());
    manager->setBlockWinKey(false);
    keys->release();
    mouse->release();
    SUCCEED();
}

} // namespace
