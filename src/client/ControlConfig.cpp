/*
 * Keeps the list of rebindable controls with their default keys and translates between key names
 * and key codes. init() is polled: it fills the list from the built-in table, then asks for an XML
 * file that may replace it. The file is read at once in takeFile() or later from the load-done
 * message, and both ways go through applyResource() to applyXml(). A change of language in the
 * user options sends another file down the same path. These steps share m_resource, the file last
 * asked for, and m_ready, which opens the last stage of init(); release() puts the object back to
 * its start.
 */
#include "client/ControlConfig.h"

#include "client/ClientData.h"
#include "client/Crc32.h"
#include "client/FileRequest.h"
#include "client/UserOptions.h"
#include "core/Hash.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/GenericResource.h"

#include "core/XmlText.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace Client {

namespace {

constexpr std::uint32_t kNoKey = ControlBinding::kNoKey;

// The names of the DirectInput key constants without "DIK_", behind "EKI_", with their values;
// sorted by name, byte for byte.
constexpr std::array<ControlConfig::KeyName, ControlConfig::kKeyNameCount> kKeyNames = {{
    {"EKI_0", 0x0B},           {"EKI_1", 0x02},           {"EKI_2", 0x03},           {"EKI_3", 0x04},
    {"EKI_4", 0x05},           {"EKI_5", 0x06},           {"EKI_6", 0x07},           {"EKI_7", 0x08},
    {"EKI_8", 0x09},           {"EKI_9", 0x0A},           {"EKI_A", 0x1E},           {"EKI_ABNT_C1", 0x73},
    {"EKI_ABNT_C2", 0x7E},     {"EKI_ADD", 0x4E},         {"EKI_APOSTROPHE", 0x28},  {"EKI_APPS", 0xDD},
    {"EKI_AT", 0x91},          {"EKI_AX", 0x96},          {"EKI_B", 0x30},           {"EKI_BACK", 0x0E},
    {"EKI_BACKSLASH", 0x2B},   {"EKI_C", 0x2E},           {"EKI_CALCULATOR", 0xA1},  {"EKI_CAPITAL", 0x3A},
    {"EKI_COLON", 0x92},       {"EKI_COMMA", 0x33},       {"EKI_CONVERT", 0x79},     {"EKI_D", 0x20},
    {"EKI_DECIMAL", 0x53},     {"EKI_DELETE", 0xD3},      {"EKI_DIVIDE", 0xB5},      {"EKI_DOWN", 0xD0},
    {"EKI_E", 0x12},           {"EKI_END", 0xCF},         {"EKI_EQUALS", 0x0D},      {"EKI_ESCAPE", 0x01},
    {"EKI_F", 0x21},           {"EKI_F1", 0x3B},          {"EKI_F10", 0x44},         {"EKI_F11", 0x57},
    {"EKI_F12", 0x58},         {"EKI_F13", 0x64},         {"EKI_F14", 0x65},         {"EKI_F15", 0x66},
    {"EKI_F2", 0x3C},          {"EKI_F3", 0x3D},          {"EKI_F4", 0x3E},          {"EKI_F5", 0x3F},
    {"EKI_F6", 0x40},          {"EKI_F7", 0x41},          {"EKI_F8", 0x42},          {"EKI_F9", 0x43},
    {"EKI_G", 0x22},           {"EKI_GRAVE", 0x29},       {"EKI_H", 0x23},           {"EKI_HOME", 0xC7},
    {"EKI_I", 0x17},           {"EKI_INSERT", 0xD2},      {"EKI_J", 0x24},           {"EKI_K", 0x25},
    {"EKI_KANA", 0x70},        {"EKI_KANJI", 0x94},       {"EKI_L", 0x26},           {"EKI_LBRACKET", 0x1A},
    {"EKI_LCONTROL", 0x1D},    {"EKI_LEFT", 0xCB},        {"EKI_LMENU", 0x38},       {"EKI_LSHIFT", 0x2A},
    {"EKI_LWIN", 0xDB},        {"EKI_M", 0x32},           {"EKI_MAIL", 0xEC},        {"EKI_MEDIASELECT", 0xED},
    {"EKI_MEDIASTOP", 0xA4},   {"EKI_MINUS", 0x0C},       {"EKI_MULTIPLY", 0x37},    {"EKI_MUTE", 0xA0},
    {"EKI_MYCOMPUTER", 0xEB},  {"EKI_N", 0x31},           {"EKI_NEXT", 0xD1},        {"EKI_NEXTTRACK", 0x99},
    {"EKI_NOCONVERT", 0x7B},   {"EKI_NONE", kNoKey},      {"EKI_NUMLOCK", 0x45},     {"EKI_NUMPAD0", 0x52},
    {"EKI_NUMPAD1", 0x4F},     {"EKI_NUMPAD2", 0x50},     {"EKI_NUMPAD3", 0x51},     {"EKI_NUMPAD4", 0x4B},
    {"EKI_NUMPAD5", 0x4C},     {"EKI_NUMPAD6", 0x4D},     {"EKI_NUMPAD7", 0x47},     {"EKI_NUMPAD8", 0x48},
    {"EKI_NUMPAD9", 0x49},     {"EKI_NUMPADCOMMA", 0xB3}, {"EKI_NUMPADENTER", 0x9C}, {"EKI_NUMPADEQUALS", 0x8D},
    {"EKI_O", 0x18},           {"EKI_OEM_102", 0x56},     {"EKI_P", 0x19},           {"EKI_PAUSE", 0xC5},
    {"EKI_PERIOD", 0x34},      {"EKI_PLAYPAUSE", 0xA2},   {"EKI_POWER", 0xDE},       {"EKI_PREVTRACK", 0x90},
    {"EKI_PRIOR", 0xC9},       {"EKI_Q", 0x10},           {"EKI_R", 0x13},           {"EKI_RBRACKET", 0x1B},
    {"EKI_RCONTROL", 0x9D},    {"EKI_RETURN", 0x1C},      {"EKI_RIGHT", 0xCD},       {"EKI_RMENU", 0xB8},
    {"EKI_RSHIFT", 0x36},      {"EKI_RWIN", 0xDC},        {"EKI_S", 0x1F},           {"EKI_SCROLL", 0x46},
    {"EKI_SEMICOLON", 0x27},   {"EKI_SLASH", 0x35},       {"EKI_SLEEP", 0xDF},       {"EKI_SPACE", 0x39},
    {"EKI_STOP", 0x95},        {"EKI_SUBTRACT", 0x4A},    {"EKI_SYSRQ", 0xB7},       {"EKI_T", 0x14},
    {"EKI_TAB", 0x0F},         {"EKI_U", 0x16},           {"EKI_UNDERLINE", 0x93},   {"EKI_UNLABELED", 0x97},
    {"EKI_UP", 0xC8},          {"EKI_V", 0x2F},           {"EKI_VOLUMEDOWN", 0xAE},  {"EKI_VOLUMEUP", 0xB0},
    {"EKI_W", 0x11},           {"EKI_WAKE", 0xE3},        {"EKI_WEBBACK", 0xEA},     {"EKI_WEBFAVORITES", 0xE6},
    {"EKI_WEBFORWARD", 0xE9},  {"EKI_WEBHOME", 0xB2},     {"EKI_WEBREFRESH", 0xE7},  {"EKI_WEBSEARCH", 0xE5},
    {"EKI_WEBSTOP", 0xE8},     {"EKI_X", 0x2D},           {"EKI_Y", 0x15},           {"EKI_YEN", 0x7D},
    {"EKI_Z", 0x2C},
}};

// Checks the order at compile time, because keyCodeFromName() would miss entries in an unsorted
// table. The comparison is strict, so a name entered twice fails as well. Order is by byte and not
// by number: "EKI_F1", "EKI_F10", "EKI_F2".
constexpr bool namesSorted()
{
    for (std::size_t i = 1; i < kKeyNames.size(); ++i) {
        if (!(std::string_view(kKeyNames[i - 1].name) < std::string_view(kKeyNames[i].name))) {
            return false;
        }
    }
    return true;
}
static_assert(namesSorted(), "the key names are searched by halves");

// A row of the built-in table. Keys are written as names and become codes only in
// builtInControls(), where a name absent from the key table turns into kNoKey without any error.
struct BuiltInControl {
    // Serves twice: as the name the user options use and as the name controlIdFromName() compares
    // with.
    const char* iniName;
    std::uint32_t id;
    const char* key1;
    const char* key2; // null: none
    // Lets one key serve several controls: EKI_TAB stands in the table three times, in groups 4, 3
    // and 1.
    std::uint32_t group;
};

// The controls the game works with when no file gives others. Their ids are fixed: a file names
// them through this table (see controlIdFromName).
constexpr std::array<BuiltInControl, ControlConfig::kBuiltInCount> kBuiltInControls = {{
    {"CAMERACONTROL_CAMERA_UP", 0xDD3EB80Du, "EKI_NEXT", nullptr, 1},
    {"CAMERACONTROL_CAMERA_DOWN", 0xAA8CF981u, "EKI_PRIOR", nullptr, 1},
    {"CAMERACONTROL_CAMERA_LEFT", 0xCC148ED2u, "EKI_A", "EKI_LEFT", 1},
    {"CAMERACONTROL_CAMERA_RIGHT", 0xA4A67C27u, "EKI_D", "EKI_RIGHT", 1},
    {"CAMERACONTROL_CAMERA_FORWARD", 0xC4CCE614u, "EKI_W", "EKI_UP", 1},
    {"CAMERACONTROL_CAMERA_BACK", 0xDBBDA88Du, "EKI_S", "EKI_DOWN", 1},
    {"CAMERACONTROL_BIND_CONVOY_1", 0x2199C365u, "EKI_1", nullptr, 1},
    {"CAMERACONTROL_BIND_CONVOY_2", 0xB89092DFu, "EKI_2", nullptr, 1},
    {"CAMERACONTROL_BIND_CONVOY_3", 0xCF97A249u, "EKI_3", nullptr, 1},
    {"CAMERACONTROL_BIND_CONVOY_4", 0x51F337EAu, "EKI_4", nullptr, 1},
    {"CAMERACONTROL_BIND_CONVOY_5", 0x26F4077Cu, "EKI_5", nullptr, 1},
    {"CAMERACONTROL_BIND_CONVOY_6", 0xBFFD56C6u, "EKI_6", nullptr, 1},
    {"CAMERACONTROL_BIND_CONVOY_7", 0xC8FA6650u, "EKI_7", nullptr, 1},
    {"CAMERACONTROL_BIND_CONVOY_8", 0x58457BC1u, "EKI_8", nullptr, 1},
    {"CAMERACONTROL_BIND_CONVOY_9", 0x2F424B57u, "EKI_9", nullptr, 1},
    {"CAMERACONTROL_BIND_CONVOY_10", 0xC922D335u, "EKI_0", nullptr, 1},
    {"CAMERA_TOGGLE_BORDERSCROLL", 0xF8F0AEEBu, "EKI_F9", nullptr, 1},
    {"BUILDING_ROTATE_LEFT", 0xD8BF51CEu, "EKI_E", nullptr, 1},
    {"BUILDING_ROTATE_RIGHT", 0xB0B38BB7u, "EKI_Q", nullptr, 1},
    {"CLOSE_DIALOG", 0x8BD2A90Cu, "EKI_ESCAPE", nullptr, 3},
    {"TOGGLE_DESCRIPTION_TOOLTIPS", 0x34379481u, "EKI_LCONTROL", "EKI_RCONTROL", 1},
    {"TOGGLE_DIALOG_BUILDER", 0x0E381EF5u, "EKI_B", nullptr, 1},
    {"TOGGLE_DIALOG_CHRONICLE", 0x866D6537u, "EKI_F5", nullptr, 1},
    {"TOGGLE_DIALOG_CONVOYLIST", 0x528001F7u, "EKI_F1", nullptr, 1},
    {"TOGGLE_DIALOG_KONTOR", 0x0E66FFEAu, "EKI_K", nullptr, 1},
    {"KONTOR_CYCLE_TOWN", 0x1B4C36C2u, "EKI_TAB", nullptr, 4},
    {"TOGGLE_DIALOG_LOGBOOK_ADVISOR", 0xFB92D204u, "EKI_F2", nullptr, 1},
    {"TOGGLE_DIALOG_LOGBOOK_INFO", 0x8A707EE4u, "EKI_F4", nullptr, 1},
    {"DIALOG_LOGBOOK_ASSIGNMENTS", 0x86D04E37u, "EKI_F3", nullptr, 1},
    {"TOGGLE_DIALOG_TAVERN", 0x20F277A1u, "EKI_T", nullptr, 1},
    {"TOGGLE_DIALOG_TRADE", 0x53959B1Fu, "EKI_M", nullptr, 1},
    {"TRADE_CYCLE_GOODS", 0x2522A042u, "EKI_TAB", nullptr, 3},
    {"HUD_CYCLE_CONVOY", 0x85B72FE5u, "EKI_TAB", nullptr, 1},
    {"HUD_ESCAPE", 0x6CE8F43Fu, "EKI_ESCAPE", nullptr, 1},
    {"GAMESPEED_DECREASE", 0x32A7D757u, "EKI_SUBTRACT", nullptr, 1},
    {"GAMESPEED_INCREASE", 0xABA5967Cu, "EKI_ADD", nullptr, 1},
    {"SEABATTLE_SELECT_1", 0x8D63C430u, "EKI_1", nullptr, 2},
    {"SEABATTLE_SELECT_2", 0x146A958Au, "EKI_2", nullptr, 2},
    {"SEABATTLE_SELECT_3", 0x636DA51Cu, "EKI_3", nullptr, 2},
    {"SEABATTLE_AMMO_A", 0x87980B34u, "EKI_F1", nullptr, 2},
    {"SEABATTLE_AMMO_B", 0x1E915A8Eu, "EKI_F2", nullptr, 2},
    {"SEABATTLE_AMMO_C", 0x69966A18u, "EKI_F3", nullptr, 2},
    {"GAMESPEED_FAST_FORWARD", 0x8E2955CFu, "EKI_SPACE", nullptr, 1},
    {"GAMESPEED_SUPERFAST_FORWARD", 0x371E8E3Au, "EKI_X", nullptr, 1},
    {"GAMESPEED_PAUSE", 0x45D67F0Du, "EKI_P", nullptr, 1},
    {"SEABATTLE_OPEN_OPTIONS", 0xDDE8BA0Cu, "EKI_ESCAPE", nullptr, 2},
    {"TOGGLE_CHAT", 0x33EACF4Eu, "EKI_C", nullptr, 1},
    // The sea-battle HUD's sail buttons answer these two.
    {"SEABATTLE_SAIL_MORE", 0x59DB0410u, "EKI_R", nullptr, 2},
    {"SEABATTLE_SAIL_LESS", 0x5A5203A4u, "EKI_F", nullptr, 2},
    // The HUD's back-to-the-sea-map button, the overlay's chat history and push to talk.
    {"BACK_TO_SEAMAP", 0xCE88BDE1u, "EKI_BACK", nullptr, 1},
    {"TOGGLE_CHAT_HISTORY", 0x3BABAA23u, "EKI_H", nullptr, 1},
    {"VOICE_PUSH_TO_TALK", 0x1177116Au, "EKI_V", nullptr, 1},
}};

// The first two "key" children of a control: its key and shift state in each slot.
void readKeys(const TiXmlElement& control, ControlBinding& binding)
{
    // Counts "key" elements, not usable keys: one with a missing or unknown name still takes its
    // slot, with kNoKey as its code. Further elements after the second are ignored, and a slot
    // without an element keeps the defaults of ControlBinding.
    int slot = 0;
    for (const TiXmlElement* key = control.FirstChildElement("key"); key != nullptr && slot < 2;
         key = key->NextSiblingElement("key"), ++slot) {
        const std::uint32_t code = ControlConfig::keyCodeFromName(key->Attribute("name"));
        const char* shift = key->Attribute("shiftstate");
        // The shift state is read as a decimal number; text that does not start with one gives 0,
        // the same as a missing attribute.
        const auto modifier = shift != nullptr ? static_cast<std::uint32_t>(std::strtoul(shift, nullptr, 10)) : 0u;
        if (slot == 0) {
            binding.key1 = code;
            binding.modifier1 = modifier;
        } else {
            binding.key2 = code;
            binding.modifier2 = modifier;
        }
    }
}

} // namespace

ControlConfig::ControlConfig() = default;

ControlConfig::~ControlConfig() { release(); }

// Besides the destructor's work this makes the object ready for a new init(): with the flags
// cleared and the list empty, the built-in controls, the file request and the descriptions all
// start over.
void ControlConfig::release()
{
    // The connections go first, so that no message calls back into an object whose other members
    // are already cleared.
    m_optionsConnection.reset();
    m_loadedConnection.reset();
    m_resource.reset();
    m_descriptions.release();
    m_controls.clear();
    m_client = nullptr;
    m_ready = false;
    m_requested = false;
    m_descriptionsStarted = false;
    m_language.clear();
}

std::span<const ControlConfig::KeyName> ControlConfig::keyNames() { return kKeyNames; }

// Finds the code by binary search and needs the exact spelling, including case: "EKI_A" gives
// 0x1E, while "eki_a" gives kNoKey. Null, unknown names and "EKI_NONE" all give kNoKey, so a
// caller cannot tell them apart.
std::uint32_t ControlConfig::keyCodeFromName(const char* name)
{
    if (name == nullptr) {
        return kNoKey;
    }
    const std::string_view wanted(name);
    const auto it = std::lower_bound(kKeyNames.begin(), kKeyNames.end(), wanted,
                                     [](const KeyName& entry, std::string_view text) { return entry.name < text; });
    // lower_bound returns the first entry not below the wanted name, which may be a different name
    // or the end, hence both tests.
    return it != kKeyNames.end() && it->name == wanted ? it->code : kNoKey;
}

// The reverse lookup has to walk the whole table, since it is sorted by name and not by code. A
// code without an entry gives null, but kNoKey has one and gives "EKI_NONE".
const char* ControlConfig::keyNameFromCode(std::uint32_t code)
{
    const auto it =
        std::find_if(kKeyNames.begin(), kKeyNames.end(), [code](const KeyName& entry) { return entry.code == code; });
    return it != kKeyNames.end() ? it->name : nullptr;
}

// A name in the built-in table gets the id fixed there; any other name gets its CRC-32 as id, so a
// file can define controls the table does not know. The comparison is exact, so a name in
// different case takes the CRC path.
std::uint32_t ControlConfig::controlIdFromName(std::string_view name)
{
    for (const BuiltInControl& control : kBuiltInControls) {
        if (name == control.iniName) {
            return control.id;
        }
    }
    return crc32(name);
}

// Expands the table into bindings. CAMERACONTROL_CAMERA_UP, for instance, becomes key1 0xD1 from
// "EKI_NEXT", key2 kNoKey because its second name is null, and group 1. Both modifiers stay 0, as
// the table has no shift states.
std::vector<ControlBinding> ControlConfig::builtInControls()
{
    std::vector<ControlBinding> controls;
    controls.reserve(kBuiltInControls.size());
    for (const BuiltInControl& control : kBuiltInControls) {
        ControlBinding binding;
        binding.id = control.id;
        binding.key1 = keyCodeFromName(control.key1);
        binding.key2 = keyCodeFromName(control.key2);
        binding.group = control.group;
        binding.iniName = control.iniName;
        controls.push_back(std::move(binding));
    }
    return controls;
}

// Returns true once the control list is settled and the descriptions are ready; until then it is
// to be called again. Each stage has its own guard, so repeated calls do not repeat finished work.
bool ControlConfig::init(ClientData* client)
{
    m_client = client;
    // Tried again on each call until the client has a message queue to connect to.
    if (!m_optionsConnection && client != nullptr) {
        if (Core::MessageQueue* queue = client->getMessageQueue()) {
            m_optionsConnection =
                queue->connect(UserOptions::kOptionsChangedId, this, &ControlConfig::onOptionsChanged);
        }
    }
    // The built-in list goes in before the file is requested, because applyXml() replaces it only
    // on success and a missing or unusable file must still leave working controls. The test for
    // empty keeps later calls from overwriting a list that came from a file.
    if (m_controls.empty()) {
        m_controls = builtInControls();
    }
    if (!m_requested) {
        m_requested = true;
        m_pathHash = Core::hashString(0, kDefaultsPath);
        // The connection is made before takeFile() sends the request, so that the message about
        // its completion finds a listener.
        if (Core::MessageQueue* system = Core::ThreadSystemQueue::get()) {
            m_loadedConnection =
                system->connect(Core::ResourceManagerBase::kLoadDoneId, this, &ControlConfig::onResourceLoaded);
        }
        // Without a resource no load message will follow, so the built-in list counts as final.
        if (!takeFile(m_pathHash)) {
            m_ready = true;
        }
    }
    if (!m_ready) {
        return false;
    }
    // The descriptions wait for m_ready, thus for the list to be settled, and are started a single
    // time until release().
    if (!m_descriptionsStarted) {
        m_descriptionsStarted = true;
        m_descriptions.start(client);
    }
    return m_descriptions.isReady();
}

// The index is a position in the current list, not a control id, and positions can change when a
// file replaces the list. The result holds two codes, with kNoKey for an unused slot, or is empty
// when the index is out of range. Shift states are not included.
std::vector<std::uint32_t> ControlConfig::getDefaultKeys(std::size_t index) const
{
    if (index >= m_controls.size()) {
        return {};
    }
    return {m_controls[index].key1, m_controls[index].key2};
}

// An unknown id gives 0, which is also the group a ControlBinding starts with. If an id occurs
// twice, the first entry decides.
std::uint32_t ControlConfig::getGroup(std::uint32_t controlId) const
{
    const auto it = std::find_if(m_controls.begin(), m_controls.end(),
                                 [controlId](const ControlBinding& control) { return control.id == controlId; });
    return it != m_controls.end() ? it->group : 0;
}

// Reads a whole control list from XML and swaps it in only if the root has the expected name and
// at least one named control was found; otherwise it returns false and the current list stays. The
// new list is not merged with the old one: a built-in control the file leaves out is gone
// afterwards.
bool ControlConfig::applyXml(const char* text)
{
    TiXmlDocument document;
    Core::parseXmlText(document, text != nullptr ? std::string_view(text) : std::string_view());
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), kRootName) != 0) {
        return false;
    }
    // Groups from a file are CRC-32 values of their names, unlike the small numbers of the
    // built-in table. As the list is replaced whole, the two kinds do not mix in it.
    const std::uint32_t defaultGroup = crc32(kDefaultGroupName);
    std::vector<ControlBinding> controls;
    for (const TiXmlElement* control = root->FirstChildElement("control"); control != nullptr;
         control = control->NextSiblingElement("control")) {
        const char* name = control->Attribute("name");
        // Without a name there is no id to derive, so the element is skipped and the rest of the
        // file still counts.
        if (name == nullptr) {
            continue;
        }
        ControlBinding binding;
        binding.id = controlIdFromName(name);
        binding.group = defaultGroup;
        readKeys(*control, binding);
        if (const char* iniName = control->Attribute("inisection")) {
            binding.iniName = iniName;
        }
        if (const char* group = control->Attribute("group")) {
            binding.group = crc32(group);
        }
        controls.push_back(std::move(binding));
    }
    if (controls.empty()) {
        return false;
    }
    // The list is in place before the message is posted, so a receiver that reads it in response
    // finds the new controls. Without a client or queue the list is still replaced and only the
    // news is left out.
    m_controls = std::move(controls);
    if (Core::MessageQueue* queue = m_client != nullptr ? m_client->getMessageQueue() : nullptr) {
        const auto message = Core::makeRef<Core::Message>(kDefaultsLoadedId);
        queue->post(*message);
    }
    return true;
}

// Load-done messages arrive for other resources too, so both the resource id and the manager must
// match the file last requested. A late message for a file that takeFile() has since replaced is
// ignored by the same test.
void ControlConfig::onResourceLoaded(const Core::Message& message)
{
    const auto& done = static_cast<const Core::ResourceManagerBase::LoadDoneMessage&>(message);
    if (!m_resource || done.resourceId() != m_resource->id() || done.manager() != m_resource->manager()) {
        return;
    }
    applyResource();
    // Set whether or not the file was accepted, since a rejected one leaves the earlier list in
    // force and that list is final too.
    m_ready = true;
}

// Runs on any change of the options but acts only when the language is set and differs from the
// one last handled, so other changes do not load the file again.
void ControlConfig::onOptionsChanged(const Core::Message&)
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return;
    }
    const std::string& language = options->current.values.game.language;
    if (language.empty() || language == m_language) {
        return;
    }
    // Remembered before the request and whatever its outcome, so a language without a file is not
    // asked for again at the next change.
    m_language = language;
    std::string folder = language;
    // Lowers only A to Z, independent of the locale: "German" becomes "german", and other bytes
    // pass unchanged.
    std::transform(folder.begin(), folder.end(), folder.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    // The folder takes the place of "%s", which the path constant must contain; the +2 skips those
    // two characters. With a pattern "a/%s/b" slot is 2, the tail starts at 4 and "german" gives
    // "a/german/b".
    const std::string_view pattern = kLocalisedDefaultsPath;
    const std::size_t slot = pattern.find("%s");
    const std::string path =
        std::string(pattern.substr(0, slot)) + folder + std::string(pattern.substr(slot + 2));
    takeFile(Core::hashString(0, path.c_str()));
}

// False means that no resource was obtained. True covers a file already read, one that failed and
// one still loading; for the last, onResourceLoaded() finishes the work.
bool ControlConfig::takeFile(std::uint32_t pathHash)
{
    m_resource = requestFile(pathHash);
    if (!m_resource) {
        return false;
    }
    // A file loaded already (asked for before) sends no news: it is read now. One that cannot
    // be read leaves the list as it is.
    if (m_resource->isLoaded()) {
        applyResource();
        m_ready = true;
    } else if (m_resource->hasFailed()) {
        m_ready = true;
    }
    return true;
}

// Does nothing without a resource or buffer, so the current list stays.
void ControlConfig::applyResource()
{
    const Core::RefPtr<Core::Buffer> bytes = m_resource ? m_resource->buffer() : Core::RefPtr<Core::Buffer>();
    if (bytes) {
        // The copy adds the terminating zero that applyXml() relies on, as the buffer is described
        // by pointer and size only. A zero byte inside the file would end the text there.
        const std::string text(bytes->data(), bytes->size());
        applyXml(text.c_str());
    }
}

} // namespace Client
