/*
 * Loads, holds and writes the player's options and key bindings. init is meant to be called
 * repeatedly: it reads the default text first, then the user's file over it, or binary defaults if
 * there is no such file, and returns true once options are in. Later loads and file changes arrive
 * as messages and lead through the same readers. `current` is what the game uses, `saved` the copy
 * taken at the last read, and `pending` holds values not yet applied, which a new read discards.
 */
#include "client/UserOptions.h"

#include "client/ClientData.h"
#include "client/ControlConfig.h"
#include "client/FileRequest.h"
#include "core/Hash.h"
#include "core/IniDocument.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsReplacingWriter.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "platform/kit/MemoryStreamReader.h"
#include "platform/os/Locale.h"
#include "render/DeviceCaps.h"
#include "services/integration/Platform_Win32.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"

#include <algorithm>
#include <optional>
#include <string>

namespace Client {

namespace {

constexpr std::uint32_t kNoKey = ControlBinding::kNoKey;

// Key 1 and key 2 of a control's defaults, no key for one it lacks.
void takeDefaultKeys(const std::vector<std::uint32_t>& keys, KeyBinding& binding)
{
    binding.key1 = !keys.empty() ? keys[0] : kNoKey;
    binding.key2 = keys.size() > 1 ? keys[1] : kNoKey;
}

std::string keyboardKey(const KeyBinding& binding, int slot)
{
    // Slots count from 1 here, so a control named Jump has the keys Jump_1 and Jump_2. setBinding
    // counts its slots from 0.
    return binding.controlName + "_" + std::to_string(slot);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The length is compared first because std::equal reads as many characters of the text as the
    // prefix has. Only ASCII letters are folded; other bytes must match exactly.
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                      [&](char a, char b) { return lower(a) == lower(b); });
}

// Whether the tree's file is too large to be read as options; reported when it is. A file whose
// size the tree does not know is checked again once read.
bool refusedForSize(std::uint32_t pathHash, const char* path)
{
    const Core::FsRoot* tree = Core::FsRoot::instance();
    const Core::FsNode* node = tree != nullptr ? tree->findNodeByHash(pathHash) : nullptr;
    const std::optional<std::uint64_t> size = node != nullptr ? node->getAttribute("size") : std::nullopt;
    // A file of exactly kMaxFileBytes is still accepted. An unknown size passes here and is caught
    // by parseText.
    if (!size || *size <= UserOptions::kMaxFileBytes) {
        return false;
    }
    CORE_REPORT(UserOptions::kRefusedFileCode, "Client::UserOptions::init",
                "%s is refused: it holds %llu bytes, an options file at most %zu; the defaults are used", path,
                static_cast<unsigned long long>(*size), UserOptions::kMaxFileBytes);
    return true;
}

} // namespace

UserOptions::UserOptions() = default;

UserOptions::~UserOptions() = default;

Core::FsProviderWin32* UserOptions::userFolder() const
{
    Integration::Platform_Win32* platform = m_client != nullptr ? m_client->getPlatform() : nullptr;
    // Null until the platform has mounted the folder; init waits for that, and save fails without
    // it.
    return platform != nullptr && platform->isUserFolderMounted() ? platform->userFolder() : nullptr;
}

bool UserOptions::init(ClientData* client)
{
    m_client = client;
    // Tried again at each call, since the control configuration may not be there at the first one.
    if (current.bindings.empty()) {
        buildBindings();
    }
    if (!m_defaultsAsked) {
        m_defaultsAsked = true;
        m_defaultsPathHash = Core::hashString(0, kDefaultsPath);
        if (!refusedForSize(m_defaultsPathHash, kDefaultsPath)) {
            // The defaults are requested once, and the user's file is not looked for in this call.
            // If the file was refused, m_defaults stays empty and the next call goes straight on
            // to the user's file.
            m_defaults = requestFile(m_defaultsPathHash);
        }
        return m_ready;
    }
    if (m_defaults) {
        // While the defaults stream, nothing else is started: the user's file must be read after
        // them, or they would overwrite the player's values.
        if (m_defaults->record().state() != Core::ResourceManagerBase::ResourceData::Streaming) {
            // One that failed to load is left out.
            if (const Core::RefPtr<Core::Buffer> bytes = m_defaults->buffer()) {
                readText(*bytes, true);
            }
            m_defaults.reset();
        }
        return m_ready;
    }
    if (!m_options) {
        if (userFolder() != nullptr) {
            // Runs again at each call until a file is found, so everything in it must bear being
            // repeated.
            takeOptionsFile();
        }
    } else if (!m_ready) {
        // Catches a file that is loaded by the time of this call; otherwise the load is asked for
        // again and onResourceLoaded may finish the job first.
        m_ready = m_options->isLoaded();
        if (m_ready) {
            readOptions(false);
        } else {
            m_options->requestLoad();
        }
    }
    return m_ready;
}

void UserOptions::takeOptionsFile()
{
    // Each connection is made once, as this method can run many times before a file turns up.
    if (!m_changedConnection) {
        if (Core::MessageQueue* system = Core::ThreadSystemQueue::get()) {
            m_changedConnection =
                system->connect(Core::FsRoot::MsgNodeChangeMessage::kId, this, &UserOptions::onFileChanged);
        }
    }
    m_optionsPathHash = Core::hashString(0, kOptionsPath);
    m_options = findFile(m_optionsPathHash);
    if (m_options && refusedForSize(m_optionsPathHash, kOptionsPath)) {
        m_options.reset();
    }
    m_loadedFromDefaults = false;
    if (!m_options) {
        m_options = findFile(Core::hashString(0, kBinaryDefaultsPath));
        // Records which format m_options holds: readOptions picks the binary or the text reader by
        // it, and applyFirstRun takes it as the sign of a first start.
        m_loadedFromDefaults = static_cast<bool>(m_options);
    }
    if (!m_loadedConnection) {
        if (Core::MessageQueue* system = Core::ThreadSystemQueue::get()) {
            m_loadedConnection =
                system->connect(Core::ResourceManagerBase::kLoadDoneId, this, &UserOptions::onResourceLoaded);
        }
    }
    if (!m_controlsConnection && m_client != nullptr) {
        if (Core::MessageQueue* queue = m_client->getMessageQueue()) {
            m_controlsConnection =
                queue->connect(ControlConfig::kDefaultsLoadedId, this, &UserOptions::onControlDefaultsLoaded);
        }
    }
    if (m_options) {
        m_ready = m_options->isLoaded();
        if (m_ready) {
            readOptions(false);
        } else {
            m_options->requestLoad();
        }
        return;
    }
    // Neither file: the options as they are make the user's file, which a later call finds.
    // It is written once: writing it again each frame would keep the tree from taking it in.
    if (m_wroteMissingFile) {
        return;
    }
    // A failed write leaves the flag false, so the next call tries again and reports the error
    // again.
    m_wroteMissingFile = save();
    if (!m_wroteMissingFile) {
        CORE_ERROR(kErrorCode, "Client::UserOptions::init", "/user/options.cfg and /ini/options.ini are missing!");
    }
}

void UserOptions::buildBindings()
{
    const ControlConfig* config = m_client != nullptr ? m_client->getControlConfig() : nullptr;
    if (config == nullptr) {
        return;
    }
    current.bindings.clear();
    for (std::size_t index = 0; index < config->controls().size(); ++index) {
        const ControlBinding& control = config->controls()[index];
        KeyBinding binding;
        // The ini name ties a binding to its lines in the options file, the id to the control at
        // run time.
        binding.controlName = control.iniName;
        binding.controlId = control.id;
        takeDefaultKeys(config->getDefaultKeys(index), binding);
        current.bindings.push_back(std::move(binding));
    }
    // Both copies start equal, so the defaults do not show up as a change.
    saved.bindings = current.bindings;
}

void UserOptions::readOptions(bool fullRead)
{
    const Core::RefPtr<Core::Buffer> bytes = m_options ? m_options->buffer() : Core::RefPtr<Core::Buffer>();
    if (!bytes) {
        return;
    }
    // The flag must match the file in m_options, as the two formats have nothing in common.
    if (m_loadedFromDefaults) {
        readBinary(*bytes);
    } else {
        readText(*bytes, fullRead);
    }
}

bool UserOptions::parseText(std::string_view text, bool fullRead, Settings& settings)
{
    // Checked before anything is parsed, so a refused text leaves the settings untouched.
    if (text.size() > kMaxFileBytes) {
        return false;
    }
    Core::IniDocument document;
    document.parse(text.size(), text.data());
    // Values are read into the existing settings, which is how the user's file comes to lie over
    // the defaults read earlier.
    settings.values.readIni(document, fullRead);
    readKeyboard(document, settings.bindings);
    return true;
}

void UserOptions::readText(const Core::Buffer& bytes, bool fullRead)
{
    if (!parseText(std::string_view(bytes.data(), bytes.size()), fullRead, current)) {
        // The file grew past the limit after its size was looked at: the options stay.
        CORE_REPORT(kRefusedFileCode, "Client::UserOptions::readText",
                    "An options file of %u bytes is refused, an options file holds at most %zu", bytes.size(),
                    kMaxFileBytes);
        return;
    }
    // What was just read becomes the new reference copy, and a town view still pending is dropped
    // so that it cannot override the fresh values.
    saved = current;
    pending.flags = 0;
    postChanged();
}

void UserOptions::readBinary(const Core::Buffer& bytes)
{
    kit::MemoryStreamReader stream(bytes.data(), bytes.size());
    {
        Serialization::BinaryInArchive archive(stream);
        current.values.readBinary(archive);
    }
    // Chosen from the display at start-up.
    current.values.video.fullScreenWidth = -1;
    current.values.video.fullScreenHeight = -1;
    current.values.video.fullScreenRate = -1;
    const Core::FsRoot* tree = Core::FsRoot::instance();
    const Core::FsNode* locales = tree != nullptr ? tree->findNode(kLocaleFolder) : nullptr;
    // The language read from the binary file is handed in as the fallback, for when there is no
    // locale folder or it has no subfolders.
    current.values.game.language = chooseLanguage(os::localeLanguage(), locales, current.values.game.language);
    // Only the values are copied: the binary file carries no key bindings, so those in `saved`
    // stay.
    saved.values = current.values;
    pending.flags = 0;
    postChanged();
}

// Picks the locale subfolder for the system's language, else English, else the first subfolder,
// else the current language. With a system language of "de-DE" and the folders "fr", "en" and
// "de", `chosen` goes from "fr" to English, and then "de" matches and is returned at once. With
// "pl-PL" the same folders give English.
std::string UserOptions::chooseLanguage(std::string_view systemLanguage, const Core::FsNode* localeFolder,
                                        std::string current)
{
    if (localeFolder == nullptr) {
        return current;
    }
    std::string chosen;
    const std::string_view wanted = systemLanguage.substr(0, 2);
    for (const Core::FsNode* child = localeFolder->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (!child->isDirectory()) {
            continue;
        }
        const std::string_view name(child->name());
        // The length test matters: an empty prefix would match the first folder, whatever its
        // name.
        if (wanted.size() == 2 && startsWithIgnoringCase(name, wanted)) {
            return std::string(name);
        }
        if (startsWithIgnoringCase(name, "en")) {
            // English replaces an earlier first folder, and as `chosen` is then filled, later
            // folders do not displace it.
            chosen = kEnglish;
        } else if (chosen.empty()) {
            chosen = name;
        }
    }
    return chosen.empty() ? current : chosen;
}

void UserOptions::readKeyboard(Core::IniDocument& document, std::vector<KeyBinding>& bindings)
{
    if (!document.selectSection(kKeyboardSection)) {
        return;
    }
    const Core::IniSection* section = document.currentSection();
    for (KeyBinding& binding : bindings) {
        for (int slot = 1; slot <= 2; ++slot) {
            const char* name = section->getValue(keyboardKey(binding, slot).c_str());
            // A missing line keeps the key the binding already has and does not mark it as
            // changed.
            if (name == nullptr) {
                continue;
            }
            // An empty or unknown name is no key.
            (slot == 1 ? binding.key1 : binding.key2) = ControlConfig::keyCodeFromName(name);
            // Set even if the file names the default key, so the player's line survives later
            // changes of the defaults and is written again by save.
            binding.changedByUser = true;
        }
    }
}

void UserOptions::writeKeyboard(Core::IniDocument& document) const
{
    for (const KeyBinding& binding : current.bindings) {
        // Bindings left at their defaults are not written, so they keep following the control
        // configuration.
        if (!binding.changedByUser) {
            continue;
        }
        for (int slot = 1; slot <= 2; ++slot) {
            const char* name = ControlConfig::keyNameFromCode(slot == 1 ? binding.key1 : binding.key2);
            // Both slots are written even if one was changed. A key without a name becomes an
            // empty text, which readKeyboard reads back as no key.
            document.setValue(kKeyboardSection, keyboardKey(binding, slot).c_str(), name != nullptr ? name : "");
        }
    }
}

bool UserOptions::save()
{
    Core::FsProviderWin32* folder = userFolder();
    // The text goes through a replacing writer and counts as saved only when commit reports Done.
    // `saved` is not touched here.
    const Core::RefPtr<Core::FsReplacingWriter> writer =
        folder != nullptr ? folder->createReplacingWriter(kOptionsFileName) : Core::RefPtr<Core::FsReplacingWriter>();
    if (!writer) {
        return false;
    }
    Core::IniDocument document;
    current.values.writeIni(document);
    writeKeyboard(document);
    document.write(writer.get());
    return writer->commit() == Core::FsReplacingWriter::Outcome::Done;
}

void UserOptions::reset()
{
    // The connections go first, so no message handler runs on the state being cleared below. The
    // option values stay; the bindings are emptied, which makes the next init build them again.
    m_loadedConnection.reset();
    m_changedConnection.reset();
    m_controlsConnection.reset();
    m_client = nullptr;
    m_options.reset();
    m_defaults.reset();
    m_loadedFromDefaults = false;
    m_optionsPathHash = 0;
    m_defaultsPathHash = 0;
    m_defaultsAsked = false;
    m_wroteMissingFile = false;
    m_ready = false;
    current.bindings.clear();
    saved.bindings.clear();
}

std::vector<std::uint32_t> UserOptions::getBindings(std::uint32_t controlId) const
{
    std::vector<std::uint32_t> keys;
    for (const KeyBinding& binding : current.bindings) {
        if (binding.controlId == controlId) {
            // Keys come in pairs, first and second slot, and a slot without a key yields kNoKey.
            // An unknown control gives an empty list.
            keys.push_back(binding.key1);
            keys.push_back(binding.key2);
        }
    }
    return keys;
}

void UserOptions::setBinding(int slot, std::uint32_t controlId, std::uint32_t key)
{
    if (slot != 0 && slot != 1) {
        return;
    }
    for (KeyBinding& binding : current.bindings) {
        if (binding.controlId != controlId) {
            continue;
        }
        std::uint32_t& value = slot == 0 ? binding.key1 : binding.key2;
        // Setting the key a binding already has does not mark it as the player's own, so it can
        // still follow new defaults.
        if (value != key) {
            value = key;
            binding.changedByUser = true;
        }
    }
}

void UserOptions::setPendingTownView(const OptionValues::TownView& values)
{
    pending.townView = values;
    // The flag, not the values, tells getPendingTownView that something is waiting.
    pending.flags |= kPendingTownView;
}

bool UserOptions::getPendingTownView(OptionValues::TownView& out) const
{
    if ((pending.flags & kPendingTownView) == 0) {
        return false;
    }
    out = pending.townView;
    return true;
}

bool UserOptions::applySafeMode(Core::RegistryPage& application)
{
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    const char* key = strings != nullptr ? strings->intern(Core::Registry::kSafeMode) : nullptr;
    // A missing entry reads as 0, which means no safe mode.
    if (key == nullptr || application.getInt(key, 0) == 0) {
        return false;
    }
    OptionValues& values = current.values;
    values.townView.details = 2;
    values.video.shaderPerformance = 2;
    values.townView.objectsFactor = 0.0f;
    values.townView.citizenFactor = 0.0f;
    values.townView.shadow = false;
    values.townView.cloudShadow = false;
    values.video.postEffects = false;
    values.video.particles = false;
    values.video.vsync = false;
    values.video.fullScreen = false;
    values.video.windowedWidth = 800;
    values.video.windowedHeight = 600;
    // The request holds for one start: clearing it keeps the next start from lowering the options
    // again. The lowered values are in `current` alone; nothing is saved here.
    application.setInt(key, 0);
    return true;
}

bool UserOptions::applyFirstRun(const Render::DeviceCaps& caps)
{
    if (!m_loadedFromDefaults) {
        return false;
    }
    struct Level {
        std::uint32_t textureWidthAbove;
        std::int32_t details;
        float factor;
    };
    // The largest textures a device takes tell how much detail it carries.
    constexpr Level kLevels[] = {{8192, 5, 1.0f}, {4096, 4, 0.8f}, {2048, 3, 0.6f}, {0, 2, 0.4f}};
    OptionValues::TownView& townView = current.values.townView;
    for (const Level& level : kLevels) {
        // The table runs from high to low and the first match wins. The comparison is strict: a
        // width of 8192 fails the first row and gets details 4 and factor 0.8, while 16384 gets 5
        // and 1.0. The last row takes whatever is left, even a width of 0.
        if (caps.maxTextureWidth > level.textureWidthAbove || level.textureWidthAbove == 0) {
            townView.details = level.details;
            townView.objectsFactor = level.factor;
            townView.citizenFactor = level.factor;
            break;
        }
    }
    townView.shadow = true;
    // Devices without 3.0 vertex shaders draw the town without its crowds and shadows.
    if (caps.shaderLevel < 2) {
        // Must come after the table, since it overrides the factors chosen there; the details
        // level is kept.
        townView.objectsFactor = 0.0f;
        townView.citizenFactor = 0.0f;
        townView.shadow = false;
    }
    // Writes the choice into the user's file. The result is not looked at: true means that the
    // first-run values were applied.
    save();
    return true;
}

void UserOptions::postChanged() const
{
    // Without a client there is no queue, and the change goes unannounced.
    if (Core::MessageQueue* queue = m_client != nullptr ? m_client->getMessageQueue() : nullptr) {
        const auto message = Core::makeRef<Core::Message>(kOptionsChangedId);
        queue->post(*message);
    }
}

void UserOptions::onResourceLoaded(const Core::Message& message)
{
    const auto& done = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message);
    // The system queue reports every finished load, so both the id and the manager must match the
    // options file.
    if (!m_options || done.resourceId() != m_options->id() || done.manager() != m_options->manager()) {
        return;
    }
    // Also the way in for a file that onFileChanged has requested again; such a read happens even
    // though m_ready is already true.
    readOptions(true);
    m_ready = true;
}

void UserOptions::onFileChanged(const Core::Message& message)
{
    // A hash of 0 means takeOptionsFile has not run yet, so there is no file to compare with.
    if (m_optionsPathHash == 0 ||
        static_cast<const Core::FsRoot::MsgNodeChangeMessage&>(message).pathHash() != m_optionsPathHash) {
        return;
    }
    // A file grown too large is not read: the options stay as they are.
    if (refusedForSize(m_optionsPathHash, kOptionsPath)) {
        return;
    }
    m_options = findFile(m_optionsPathHash);
    // The watched path is the user's text file, so the text reader is the right one from here on,
    // even if the binary defaults were in use until now.
    m_loadedFromDefaults = false;
    if (m_options) {
        m_options->requestLoad();
    }
}

void UserOptions::onControlDefaultsLoaded(const Core::Message&)
{
    const ControlConfig* config = m_client != nullptr ? m_client->getControlConfig() : nullptr;
    if (config == nullptr) {
        return;
    }
    bool changed = false;
    for (std::size_t index = 0; index < config->controls().size(); ++index) {
        const std::uint32_t id = config->controls()[index].id;
        const std::vector<std::uint32_t> keys = config->getDefaultKeys(index);
        for (KeyBinding& binding : current.bindings) {
            // Keys the player has set, or that the options file names, are not replaced by the new
            // defaults.
            if (binding.controlId != id || binding.changedByUser) {
                continue;
            }
            const KeyBinding before = binding;
            takeDefaultKeys(keys, binding);
            changed = changed || binding != before;
        }
    }
    if (changed) {
        // `saved` follows, so that new defaults do not look like an edit by the player.
        saved.bindings = current.bindings;
    }
    // Posted even if no key changed.
    postChanged();
}

} // namespace Client
