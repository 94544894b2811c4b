#pragma once
#include "client/ControlDescription.h"
#include "core/Messaging/MessageId.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Core {
class GenericResource;
class Message;
} // namespace Core

namespace Client {

class ClientData;

// The lines of the key-assignment screen: built in, replaced by "/ini/controldescriptions.xml"
// once that has loaded, and again whenever the file changes.
class ControlDescriptions {
public:
    // Posted to the client's queue after a file replaced the list.
    static constexpr Core::MessageId kLoadedId{9, 0x41};
    static constexpr const char* kPath = "/ini/controldescriptions.xml";
    static constexpr const char* kRootName = "controldescriptions";
    static constexpr std::size_t kBuiltInCount = 55;

    ControlDescriptions();
    ~ControlDescriptions();
    ControlDescriptions(const ControlDescriptions&) = delete;
    ControlDescriptions& operator=(const ControlDescriptions&) = delete;

    // Fills the built-in list and asks for the file: ready at once when there is none,
    // otherwise once it has loaded (or failed to).
    void start(ClientData* client);
    bool isReady() const { return m_ready; }
    // Drops the file, the subscriptions and the list.
    void release();

    // Reads a descriptions document: when its root is right and it holds at least one entry
    // naming a control, those entries replace the list and the client hears of it. True then.
    bool applyXml(const char* text);

    const std::vector<ControlDescription>& descriptions() const { return m_descriptions; }
    static std::vector<ControlDescription> builtInDescriptions();

private:
    // Holds the file and asks for it.
    void requestFile();
    void applyResource();
    void onResourceLoaded(const Core::Message& message);
    void onFileChanged(const Core::Message& message);

    ClientData* m_client = nullptr;
    std::vector<ControlDescription> m_descriptions;
    bool m_ready = false;
    std::uint32_t m_pathHash = 0;
    Core::RefPtr<Core::GenericResource> m_resource;
    Core::MessageQueue::ConnectionRef m_loadedConnection;
    Core::MessageQueue::ConnectionRef m_changedConnection;
};

} // namespace Client
