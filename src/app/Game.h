#pragma once
#include "core/RefPtr.h"
#include "platform/window/Window.h"

namespace Core {
class Core;
} // namespace Core

namespace Render {
class Device;
} // namespace Render

namespace Shared {
struct TimeInfo;
} // namespace Shared

namespace Client {
class CursorManager;
struct LoginData;
namespace Client {
class Data;
} // namespace Client
} // namespace Client

// The game: the simulation server on its own thread, the client object and the action exchange
// between them.
class Game {
public:
    explicit Game(Core::Core& core);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // True once the client object is ready; called again each frame until then.
    bool init(const Shared::TimeInfo& time, Render::Device* device, Client::CursorManager* cursors, HWND window,
              const Client::LoginData& login);
    // One frame on the main thread.
    void update(const Shared::TimeInfo& time);
    void shutdown();
    // The client object; none before it exists.
    Client::Client::Data* getClient() const;

private:
    Core::RefPtr<Client::Client::Data> m_client;
};
