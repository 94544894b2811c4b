#pragma once
#include "client/KeyBinding.h"
#include "client/OptionValues.h"
#include "core/Messaging/MessageId.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Core {
class Buffer;
class FsNode;
class FsProviderWin32;
class GenericResource;
class IniDocument;
class Message;
class RegistryPage;
} // namespace Core

namespace Render {
struct DeviceCaps;
}

namespace Client {

class ClientData;

// The player's settings: what the game uses now, the copy last read from a file (to see and
// revert changes) and the display values the options screens hold back until a change is
// confirmed. Read from "/defaults.cfg" when present, then from the user's "/user/options.cfg",
// or without that from the binary defaults "/ini/options.dat"; written to the user's file.
class UserOptions {
public:
    // Posted to the client's queue after every read of a file and every resynchronisation of
    // the key bindings.
    static constexpr Core::MessageId kOptionsChangedId{9, 0x2B};
    static constexpr const char* kOptionsPath = "/user/options.cfg";
    static constexpr const char* kOptionsFileName = "options.cfg";
    static constexpr const char* kBinaryDefaultsPath = "/ini/options.dat";
    static constexpr const char* kDefaultsPath = "/defaults.cfg";
    static constexpr const char* kLocaleFolder = "/ui/locale";
    // The language of the fallback when the user's language has no folder but English does.
    static constexpr const char* kEnglish = "enUS";
    static constexpr const char* kKeyboardSection = "Keyboard";
    // Site code of the report that neither the options nor their defaults can be had.
    static constexpr std::uint32_t kErrorCode = 30000;
    // Site code of the report of an options file refused for its size.
    static constexpr std::uint32_t kRefusedFileCode = 30001;
    // The largest options file read: the game writes a few kilobytes. A larger user's file is
    // refused with a report, and the binary defaults are read in its place.
    static constexpr std::size_t kMaxFileBytes = 64u << 10;
    // Set in the pending flags while a town-view part is held.
    static constexpr std::uint32_t kPendingTownView = 1u << 0;

    struct Settings {
        OptionValues values;
        std::vector<KeyBinding> bindings;

        bool operator==(const Settings&) const = default;
    };
    struct Pending {
        OptionValues::Video video;
        OptionValues::TownView townView;
        std::uint32_t flags = 0;
    };

    UserOptions();
    ~UserOptions();
    UserOptions(const UserOptions&) = delete;
    UserOptions& operator=(const UserOptions&) = delete;

    // One step of loading; true once the options are ready.
    bool init(ClientData* client);
    // Writes "options.cfg" into the user folder, replacing the old file whole or not at all.
    // False without a user folder or when the file cannot be written.
    bool save();
    // At client shutdown: forgets the client, the files and the ready state and empties the
    // current and the saved key bindings.
    void reset();

    // Key 1 and key 2 of every binding of the control.
    std::vector<std::uint32_t> getBindings(std::uint32_t controlId) const;
    // Slot 0 or 1 of every binding of the control; a binding whose key changes is marked as
    // the user's.
    void setBinding(int slot, std::uint32_t controlId, std::uint32_t key);
    void revertBindings() { current.bindings = saved.bindings; }
    void storeBindings() { saved.bindings = current.bindings; }
    void revertGameSettings() { current.values.game = saved.values.game; }
    void setPendingTownView(const OptionValues::TownView& values);
    // False (nothing copied) while no town-view part is held.
    bool getPendingTownView(OptionValues::TownView& out) const;

    // Start-up rules of the client object once the options are ready. Safe mode, when the
    // page's "SafeMode" is set: the lowest display settings; the value is then cleared. True
    // when applied.
    bool applySafeMode(Core::RegistryPage& application);
    // When the options did not come from the user's file: detail and town-view density from
    // the device's capabilities, then saved. True when applied.
    bool applyFirstRun(const Render::DeviceCaps& caps);

    // Reads the text form of an options file into the settings: its values, and the keys of the
    // bindings its keyboard section names. False, the settings as they were, for a text longer
    // than kMaxFileBytes.
    static bool parseText(std::string_view text, bool fullRead, Settings& settings);

    // The language of the first folder under the locale folder that begins with the system
    // language's two letters; otherwise "enUS" when a folder begins with "en", else the first
    // folder's name; `current` when there is no folder at all.
    static std::string chooseLanguage(std::string_view systemLanguage, const Core::FsNode* localeFolder,
                                      std::string current);

    bool isReady() const { return m_ready; }
    // The options came from "/ini/options.dat", not from the user's file.
    bool loadedFromDefaults() const { return m_loadedFromDefaults; }

    Settings current;
    // The video, sound, town-view, advisor and game parts and the bindings as last read.
    Settings saved;
    Pending pending;

private:
    // The platform's user folder while it is mounted; none otherwise.
    Core::FsProviderWin32* userFolder() const;
    void buildBindings();
    void takeOptionsFile();
    void readOptions(bool fullRead);
    void readText(const Core::Buffer& bytes, bool fullRead);
    void readBinary(const Core::Buffer& bytes);
    static void readKeyboard(Core::IniDocument& document, std::vector<KeyBinding>& bindings);
    void writeKeyboard(Core::IniDocument& document) const;
    void postChanged() const;
    void onResourceLoaded(const Core::Message& message);
    void onFileChanged(const Core::Message& message);
    void onControlDefaultsLoaded(const Core::Message& message);

    ClientData* m_client = nullptr;
    Core::RefPtr<Core::GenericResource> m_options;
    bool m_loadedFromDefaults = false;
    std::uint32_t m_optionsPathHash = 0;
    std::uint32_t m_defaultsPathHash = 0;
    Core::RefPtr<Core::GenericResource> m_defaults;
    bool m_defaultsAsked = false;
    // The user's file was written from the options because neither file was there; it is
    // read once the tree shows it.
    bool m_wroteMissingFile = false;
    bool m_ready = false;
    Core::MessageQueue::ConnectionRef m_loadedConnection;
    Core::MessageQueue::ConnectionRef m_changedConnection;
    Core::MessageQueue::ConnectionRef m_controlsConnection;
};

} // namespace Client
