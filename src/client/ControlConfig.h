#pragma once
#include "client/ControlBinding.h"
#include "client/ControlDescriptions.h"
#include "core/Messaging/MessageId.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Core {
class GenericResource;
class Message;
} // namespace Core

namespace Client {

class ClientData;

// The rebindable controls with their default keys: built in, replaced by
// "/ini/controldefaults.xml" once that has loaded and then by the copy of the interface
// language ("/ui/locale/<language>/controldefaults.xml") whenever the language changes. Holds
// the descriptions the key-assignment screen shows, and the table of key names.
class ControlConfig {
public:
    // Posted to the client's queue after a file replaced the control list.
    static constexpr Core::MessageId kDefaultsLoadedId{9, 0x40};
    static constexpr const char* kDefaultsPath = "/ini/controldefaults.xml";
    // %s: the options' language in lower case.
    static constexpr const char* kLocalisedDefaultsPath = "/ui/locale/%s/controldefaults.xml";
    static constexpr const char* kRootName = "controls";
    // The group of a control that names none.
    static constexpr const char* kDefaultGroupName = "GROUP_GLOBAL";
    static constexpr std::size_t kKeyNameCount = 145;
    static constexpr std::size_t kBuiltInCount = 52;

    struct KeyName {
        const char* name;
        std::uint32_t code;
    };

    ControlConfig();
    ~ControlConfig();
    ControlConfig(const ControlConfig&) = delete;
    ControlConfig& operator=(const ControlConfig&) = delete;

    // One step of loading; true once the control list and the descriptions are both ready.
    bool init(ClientData* client);
    // Drops the files, the subscriptions and both lists.
    void release();

    // Key 1 and key 2 of the control at the index; empty for an index outside the list.
    std::vector<std::uint32_t> getDefaultKeys(std::size_t index) const;
    // The group of the first control with the id; 0 when there is none.
    std::uint32_t getGroup(std::uint32_t controlId) const;

    // The code of a key name (compared byte for byte); no key for an unknown or absent name.
    static std::uint32_t keyCodeFromName(const char* name);
    // The first name with the code; null when none has it.
    static const char* keyNameFromCode(std::uint32_t code);
    // The table of key names, sorted by name.
    static std::span<const KeyName> keyNames();
    // The id of a control named in a file: the built-in control's id when the name is one of
    // theirs, otherwise the CRC-32 of the name.
    static std::uint32_t controlIdFromName(std::string_view name);
    static std::vector<ControlBinding> builtInControls();

    // Reads a control-defaults document: when its root is right and it names at least one
    // control, those controls replace the list and the client hears of it. True then.
    bool applyXml(const char* text);

    const std::vector<ControlBinding>& controls() const { return m_controls; }
    const ControlDescriptions& descriptions() const { return m_descriptions; }
    bool isReady() const { return m_ready; }
    // The language whose copy of the defaults was asked for last; empty before the first.
    const std::string& requestedLanguage() const { return m_language; }

private:
    // Holds the file and asks for it; false when the tree has none. A file that is there
    // already is read at once, one that cannot be read makes the list ready as it is.
    bool takeFile(std::uint32_t pathHash);
    void applyResource();
    void onResourceLoaded(const Core::Message& message);
    void onOptionsChanged(const Core::Message& message);

    ClientData* m_client = nullptr;
    ControlDescriptions m_descriptions;
    std::vector<ControlBinding> m_controls;
    std::uint32_t m_pathHash = 0;
    Core::RefPtr<Core::GenericResource> m_resource;
    bool m_ready = false;
    bool m_requested = false;
    bool m_descriptionsStarted = false;
    std::string m_language;
    Core::MessageQueue::ConnectionRef m_optionsConnection;
    Core::MessageQueue::ConnectionRef m_loadedConnection;
};

} // namespace Client
