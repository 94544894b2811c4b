#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Core {
class MessageQueue;
} // namespace Core

namespace Integration {

class ClientApp;
class ConsoleUtility;
class User;

// What the client reaches of the operating system: the per-user folder with options, missions
// and save games, the local user with its save games, and the console utility of the lobby.
// What happens to the user folder is posted on the platform's queue "Platform" (PlatformMessage).
class Platform : public Core::ReferencedObject {
public:
    static constexpr const char* kQueueName = "Platform";

    Platform();
    ~Platform() override;

    // Mounts the user folder at "/user"; true also when it is mounted already.
    virtual bool mountUserFolder(std::uint32_t saveSignature) = 0;
    virtual void unmountUserFolder() = 0;
    // Made on first request and kept.
    virtual User* getUser() = 0;
    virtual bool isUserFolderMounted() const = 0;
    virtual bool hasUser() const = 0;
    virtual ConsoleUtility* getConsoleUtility() const = 0;
    // Made on first call and kept until released.
    virtual ConsoleUtility* createConsoleUtility(ClientApp* client) = 0;
    virtual void releaseConsoleUtility() = 0;
    // Dispatches every message waiting on the platform's queue; true.
    virtual bool update();
    // The widest speaker mode of the sound device (a mode of the sound kit: 6 is 7.1).
    virtual int maxSoundConfiguration() const { return kMaxSoundConfiguration; }
    static constexpr int kMaxSoundConfiguration = 6;

    Core::MessageQueue& messageQueue() const { return *m_queue; }

private:
    Core::RefPtr<Core::MessageQueue> m_queue;
};

} // namespace Integration
