/*
 * Queues the player's short on-screen messages by kind, lets them out one at a time, and keeps the
 * advisor's hints alongside. A message enters through playSignal, which stores raw numbers in the
 * slot of its kind and sets a timer; update counts the timers down and release picks the next one
 * and signals its kind to the GUI. The wording is built only when messageText is called, so names
 * are looked up at that moment. Hints have their own list with running ids and are announced by
 * signals too. Both halves take their time from the last update, so update has to run regularly.
 */
#include "client/Ui/UiProxyMessages.h"

#include "client/Action/Receive/RtEventUserMessageBlock.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/GuiSignals.h"
#include "client/Ui/NameTexts.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundDataMgr.h"
#include "client/Ui/UiEntryTexts.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "core/MT19937.h"
#include "database/Fleet/Convoy.h"
#include "database/GameNumbers.h"
#include "l10n/L10n.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Dialogs/GuiGenericDialog.h"
#include "shared/Sync/RtEventList.h"
#include "shared/Sync/Translation.h"

#include <algorithm>

namespace Client {

namespace {

namespace T = EntryTexts;

// One float per kind holds both state and order. From 1000 up to below 1007 the message waits its
// turn, a small positive value means it is being shown, and zero or less means idle. Since waiting
// timers start at about 1006 and run down in seconds, a message that has waited some six seconds
// falls below 1000 and is discarded by the next release.
constexpr float kWaiting = 1000.0f;
constexpr float kWaitEnd = 1007.0f;
constexpr float kQueued = 1006.0f;
// Keeps messages posted in the same frame in order: the first gets 1006.000, the second 1006.001,
// and release takes the smallest.
constexpr float kSerialStep = 0.001f;
// Must stay longer than the cool-down. messageText needs both above zero, so a shorter time would
// cut the message off before the next release.
constexpr float kShowSeconds = 3.0f;
constexpr float kCoolDown = 2.0f;
constexpr float kNoTargetBlock = 5.0f;
// Compared with "greater than" against the releases so far, so the fifth release still happens and
// later posts are refused until connect resets the count.
constexpr std::uint8_t kNoTargetLimit = 4;
constexpr float kHintAge = 5.0f;
constexpr float kAdviceInterval = 10.0f;
constexpr std::uint8_t kAllTowns = 255;
constexpr std::uint8_t kConvoyPlace = 128;

constexpr std::uint32_t kManualRepair = 34;
constexpr std::uint32_t kMoney = 46;
constexpr std::uint32_t kCowShip = 13;
constexpr std::uint32_t kNoTarget = 40;

constexpr std::int32_t kLogbookHintPage = 2;

// A peer's name for an HTML text field: cut to its first characters, then escaped.
Core::WideString peerText(std::u16string_view name)
{
    // The cut comes before the escaping, because cutting escaped text could split an entity in the
    // middle. The result may therefore be longer than kPeerNameLength.
    return Core::WideString(NGFxGUI::escapeHtml(name.substr(0, std::min(name.size(), UiProxyMessages::kPeerNameLength))));
}

Core::WideString textOf(const char* id) { return Core::fromTextId(id); }

Core::WideString filled(const char* id, std::initializer_list<Core::WideString> args)
{
    Core::WideString text = Core::fromTextId(id);
    T::fill(text, args);
    return text;
}

} // namespace

UiProxyMessages::UiProxyMessages() = default;

// Resets queue, blocks and counters for the new client. Slot contents can stay, since with all
// timers at zero messageText does not read them.
bool UiProxyMessages::connect(ClientData* client)
{
    m_client = client;
    m_active = false;
    m_coolDown = 0.0f;
    m_nextAdvice = 0.0f;
    m_noTargetReleases = 0;
    m_postSerial = 0;
    m_nextHintId = 1;
    m_timers.fill(0.0f);
    m_blocked.fill(false);
    return true;
}

void UiProxyMessages::signal(std::int32_t id, std::int32_t a, std::int32_t b, std::int32_t c) const
{
    if (GuiSignalDispatcher* signals = m_client != nullptr ? m_client->getGuiSignals() : nullptr) {
        signals->send(static_cast<GuiSignalId>(id), a, b, c);
    }
}

bool UiProxyMessages::soundOn() const
{
    Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr;
    return sound != nullptr && sound->isOn();
}

void UiProxyMessages::playEvent(const char* path) const
{
    if (Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr; sound != nullptr && path != nullptr) {
        sound->playEvent(path);
    }
}

// Posts a message or plays its sound. A kind out of range or currently blocked is dropped
// silently. There is one slot per kind, so at most one message of a kind can be pending.
void UiProxyMessages::playSignal(std::uint32_t kind, std::int32_t amount, std::uint8_t icon, std::uint8_t parameter,
                                 std::u16string_view text)
{
    if (kind >= kKindCount || m_blocked[kind]) {
        return;
    }
    // Manual repair and money are sounds only. They never reach the queue, which is why buildText
    // has no case for 34 or 46.
    if (kind == kManualRepair) {
        playEvent("vl/gui/signal/manualrepair");
        return;
    }
    if (kind == kMoney) {
        if (NGFxGUI::CGFxPlayer* player = m_client != nullptr ? m_client->getGuiPlayer() : nullptr) {
            player->playSound(amount > 0 ? "vl/gui/signal/moneyAdd" : "vl/gui/signal/moneySub");
        }
        return;
    }
    // These kinds overwrite a message of their own kind that is still waiting or shown, so the
    // newest numbers win. They also get a fresh timer and so move to the back of the queue.
    const bool replaces = kind == 11 || kind == 12 || kind == kNoTarget;
    if (kind == kNoTarget && m_noTargetReleases > kNoTargetLimit) {
        return;
    }
    // For the other kinds the first message wins: a repeat is ignored while the earlier one waits
    // or is shown.
    if (!replaces && m_active && m_timers[kind] > 0.0f) {
        return;
    }
    m_timers[kind] = kQueued + kSerialStep * static_cast<float>(m_postSerial);
    ++m_postSerial;
    UserMessageEntry& slot = m_slots[kind];
    slot.kind = static_cast<std::int32_t>(kind);
    slot.icon = icon;
    slot.parameter = parameter;
    slot.amount = amount;
    slot.text = Core::WideString(text);
    // With an idle queue the negative cool-down makes the next update release at once. While the
    // queue is running the cool-down is left alone, so a new post cannot shorten the current
    // message's time.
    if (!m_active) {
        m_coolDown = -1.0f;
        m_active = true;
    }
}

// Runs once per step with the current time in seconds. The time is stored even when the queue is
// idle, otherwise the first step after a pause would subtract the whole pause from a fresh timer
// and could discard the message unseen.
void UiProxyMessages::update(float now)
{
    m_postSerial = 0;
    if (m_active) {
        const float dt = now - m_lastUpdate;
        for (float& timer : m_timers) {
            timer -= dt;
        }
        // The step that brings the cool-down to zero does not release yet; the following one does.
        // Messages are thus slightly more than two seconds apart.
        if (m_coolDown > 0.0f) {
            m_coolDown -= dt;
        } else {
            release();
        }
    }
    m_lastUpdate = now;
    for (AdvisorHint& hint : m_hints) {
        // An old hint is signalled once: setting the time to kAged keeps the condition from
        // holding again. The hint stays in the list, so hintText and activateHint still find it
        // until removeHint is called.
        if (hint.timeAdded < kAged && now > hint.timeAdded + kHintAge) {
            signal(static_cast<std::int32_t>(GuiSignalId::Hint), 1, hint.id, 0);
            hint.timeAdded = kAged;
        }
    }
}

// Chooses the waiting message with the smallest timer, which is the oldest, and ends the ones
// shown or waiting too long. Example: five messages posted in one frame get turns after about 0, 2
// and 4 seconds; by the fourth turn more than six seconds have passed, the last two are below 1000
// and are dropped.
void UiProxyMessages::release()
{
    std::uint32_t winner = kKindCount;
    for (std::uint32_t kind = 0; kind < kKindCount; ++kind) {
        float& timer = m_timers[kind];
        // Catches three cases at once: idle timers that ran negative, the message just shown (3
        // minus about 2 seconds) and waiting ones that expired.
        if (timer < kWaiting) {
            timer = 0.0f;
        } else if (timer < kWaitEnd && (winner == kKindCount || timer < m_timers[winner])) {
            winner = kind;
        }
    }
    // Nothing waits any more, so the queue goes idle and the next playSignal starts it again.
    if (winner == kKindCount) {
        m_active = false;
        return;
    }
    // The signal carries only the kind. The text is fetched through messageText, which answers
    // once the timer and cool-down below are set.
    signal(static_cast<std::int32_t>(GuiSignalId::UserMessage), static_cast<std::int32_t>(winner), -1, 0);
    m_timers[winner] = kShowSeconds;
    m_coolDown = kCoolDown;
    if (winner == kCowShip && soundOn()) {
        playEvent("vl/gui/signal/buntekuh");
    }
    if (winner == kNoTarget) {
        // The block refuses new posts of this kind for five seconds, so a player who keeps trying
        // without a target does not fill the queue.
        blockMessage(kNoTarget, kNoTargetBlock);
        ++m_noTargetReleases;
    }
}

// Positive seconds block a kind and schedule an event for the end of that time; zero or less lifts
// the block. A second request during a block changes nothing, so it does not extend the time.
// Blocking affects playSignal only: a message already queued is still released.
void UiProxyMessages::blockMessage(std::uint32_t kind, float seconds)
{
    if (kind >= kKindCount) {
        return;
    }
    if (!m_blocked[kind] && seconds > 0.0f) {
        if (RtEventList* events = m_client != nullptr ? m_client->getRtEvents() : nullptr) {
            events->insert(
                Core::RefPtr<RtEventList::Event>::adopt(new RtEventUserMessageBlock(kind, events->now() + seconds)));
        }
        m_blocked[kind] = true;
    } else if (m_blocked[kind] && seconds <= 0.0f) {
        m_blocked[kind] = false;
    }
}

Core::WideString UiProxyMessages::convoyName(std::int32_t networkId, bool& known) const
{
    const Shared::Translation* translation = m_client != nullptr ? m_client->getTranslation() : nullptr;
    // The cast also yields null when the id now belongs to a record that is not a convoy, so such
    // an id counts as unknown.
    const auto* convoy = translation != nullptr
                             ? dynamic_cast<const Database::Convoy*>(translation->find(static_cast<std::uint32_t>(networkId)))
                             : nullptr;
    known = convoy != nullptr;
    if (convoy == nullptr) {
        return Core::WideString();
    }
    Core::WideString name;
    convoyDisplayName(namesOf(m_client), *convoy, name);
    // Another player's convoy carries the name he typed.
    return peerText(name.view());
}

// Returns the text of a kind while a message is on show, and false when the queue is idle, the
// cool-down is over or the slot's values give no text. The output is then not to be used.
bool UiProxyMessages::messageText(std::uint32_t kind, Core::WideString& text) const
{
    if (!m_active || kind >= kKindCount || m_timers[kind] <= 0.0f || m_coolDown <= 0.0f) {
        return false;
    }
    const UserMessageEntry& slot = m_slots[kind];
    if (!buildText(slot, text)) {
        return false;
    }
    // Icon 0 means no icon. Otherwise the icon's text goes in front, for example number 7 takes
    // ID_MSG_ICON_07.
    if (slot.icon != 0) {
        const Core::WideString icon = T::numbered("ID_MSG_ICON_%02ld", slot.icon);
        text = Core::WideString(std::u16string(icon.view()) + std::u16string(text.view()));
    }
    return true;
}

// Turns a slot into text. The meaning of parameter and amount depends on the kind: the parameter
// may be a town, a good, a player slot or a variant, the amount gold, goods, a count or a convoy
// id. Whoever posts a kind must fill them as its case reads them. The numbers in the text ids do
// not follow the kinds, for example kind 20 uses ID_MSG_USER23.
bool UiProxyMessages::buildText(const UserMessageEntry& slot, Core::WideString& text) const
{
    const std::uint8_t p = slot.parameter;
    const std::int32_t a = slot.amount;
    const auto ua = static_cast<std::uint32_t>(a);
    switch (slot.kind) {
    case 0: text = filled("ID_MSG_USER00", {T::town(p)}); return true;
    case 1: text = textOf("ID_MSG_USER01"); return true;
    case 2: text = p == kAllTowns ? textOf("ID_MSG_USER02_ALL") : filled("ID_MSG_USER02", {T::town(p)}); return true;
    case 3: text = textOf("ID_MSG_USER03"); return true;
    case 4: text = textOf("ID_MSG_USER04"); return true;
    case 5: text = textOf("ID_MSG_USER05"); return true;
    case 6: text = textOf("ID_MSG_USER06"); return true;
    case 7:
    case 8: {
        // The parameter packs two values: the top bit selects convoy or office, the lower seven
        // bits the good. 133 is good 5 in a convoy, 5 the same good in an office. A good number
        // beyond the last good selects the text without a good's name.
        const std::uint8_t good = p & 127;
        const bool convoy = p >= kConvoyPlace;
        const Core::WideString place = textOf(convoy ? "ID_MSG_USER07_KONVOY" : "ID_MSG_USER07_KONTOR");
        if (good >= Database::kGoodCount) {
            text = filled(slot.kind == 7 ? "ID_MSG_USER07_ALL" : "ID_MSG_USER08_ALL",
                          {place, T::goodsMessageAmount(ua)});
        } else {
            text = filled(slot.kind == 7 ? "ID_MSG_USER07" : "ID_MSG_USER08",
                          {place, T::goodsMessageAmount(ua), T::good(good)});
        }
        return true;
    }
    case 9: text = filled("ID_MSG_USER09", {T::goodsMessageAmount(ua)}); return true;
    case 10: text = filled("ID_MSG_USER10", {T::gold(a)}); return true;
    case 11:
    case 12:
        if (p >= Database::kGoodCount) {
            return false;
        }
        // Two amounts share the 32 bits, the first in the upper half: 0x000A0014 gives 10 and 20.
        // Each is limited to 65535, and the unsigned copy keeps the shift from dragging in a sign
        // bit.
        text = filled(slot.kind == 11 ? "ID_MSG_USER11" : "ID_MSG_USER12",
                      {T::goodsMessageAmount(ua >> 16), T::goodsMessageAmount(ua & 0xFFFF), T::good(p)});
        return true;
    case 13: text = textOf("ID_MSG_USER13"); return true;
    case 14:
        text = textOf(p == 1 ? "ID_MSG_USER14_TREK" : p == 2 ? "ID_MSG_USER14_ALL" : "ID_MSG_USER14");
        return true;
    case 15: text = filled("ID_MSG_USER15", {T::gold(a)}); return true;
    case 16: text = filled("ID_MSG_USER16", {T::town(p), T::gold(a)}); return true;
    case 17: text = textOf(p != 0 ? "ID_MSG_USER17_TREK" : "ID_MSG_USER17"); return true;
    case 18: text = textOf(p != 0 ? "ID_MSG_USER18_TREK" : "ID_MSG_USER18"); return true;
    case 19: text = textOf(p != 0 ? "ID_MSG_USER19_TREK" : "ID_MSG_USER19"); return true;
    case 20: text = textOf("ID_MSG_USER23"); return true;
    case 21:
    case 36: {
        // The convoy may be gone by the time the text is read: its name stays empty then.
        bool known = false;
        const Core::WideString name = convoyName(a, known);
        text = filled("ID_MSG_USER_TMPL_TEXT_NAME",
                      {textOf(slot.kind == 21 ? "ID_MSG_USER25_AUTOTRADE" : "ID_MSG_USER_EXPEDITION_RETURN"), name});
        return true;
    }
    case 22: text = filled(a != 0 ? "ID_MSG_USER26_1" : "ID_MSG_USER26", {T::town(p)}); return true;
    case 23: text = textOf("ID_MSG_USER27"); return true;
    case 24: {
        Core::WideString name;
        if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
            std::vector<UiNetPlayerRow> rows;
            // The parameter is a player slot, resolved against the current player list. If no row
            // has that slot, the name stays empty and the message still appears.
            proxies->net().fillPlayerList(rows);
            for (const UiNetPlayerRow& row : rows) {
                if (row.slot == p) {
                    name = peerText(row.name.view());
                    break;
                }
            }
        }
        text = filled("ID_MSG_USER28", {name});
        return true;
    }
    case 25: text = filled("ID_MSG_USER29", {T::gold(a)}); return true;
    case 26: text = filled("ID_MSG_USER30", {T::goodsMessageAmount(ua)}); return true;
    case 27: text = textOf("ID_MSG_USER_PIRATE_TOWN"); return true;
    case 28: text = textOf("ID_MSG_USER_PIRATE_SHIP"); return true;
    case 29: text = textOf("ID_MSG_USER_PIRATE_BLOCKADE"); return true;
    case 30: text = textOf("ID_MSG_USER_ESCAPE_SUCCESS"); return true;
    case 31: text = textOf("ID_MSG_USER_ESCAPE_FAIL"); return true;
    case 32: {
        // Only the reasons 2 to 5 have a text; any other amount makes messageText return false.
        const char* id = a == 2   ? "ID_MSG_USER_BATTLESHIP_CONVOY"
                         : a == 3 ? "ID_MSG_USER_BATTLESHIP_GUNS"
                         : a == 4 ? "ID_MSG_USER_BATTLESHIP_NUMBER"
                         : a == 5 ? "ID_MSG_USER_BATTLESHIP_ORDER"
                                  : nullptr;
        if (id == nullptr) {
            return false;
        }
        text = textOf(id);
        return true;
    }
    case 33: text = textOf("ID_MSG_USER_PATROL_TOWN"); return true;
    case 35: text = filled("ID_MSG_USER_TOWNFROZEN", {T::town(p)}); return true;
    case 37:
        text = a != 0 ? filled("ID_MSG_USER_CASTAWAY_DELIVER", {T::town(p), T::gold(a)})
                      : filled("ID_MSG_USER_CASTAWAY_CREATE", {T::town(p)});
        return true;
    case 38: text = filled("ID_MSG_USER_CONVOY_DESTROYED", {T::unsignedNumber(p), T::unsignedNumber(ua)}); return true;
    case 39: text = textOf("ID_MSG_USER_DEFENCE_CONVOY"); return true;
    case 40: text = textOf("ID_MSG_USER_BATTLESHIP_NO_TARGET"); return true;
    case 41: text = filled("ID_MSG_USER_PASSENGERS", {T::unsignedNumber(ua), T::town(p)}); return true;
    case 42:
    case 43: {
        bool known = false;
        const Core::WideString name = convoyName(a, known);
        text = filled(slot.kind == 42 ? "ID_MSG_USER24" : "ID_MSG_USER25", {T::unsignedNumber(p), name});
        return true;
    }
    case 44: text = filled("ID_MSG_USER15", {T::gold(a)}); return true;
    case 45: text = filled("ID_MSG_USER_INVALIDHARBOUR", {T::town(p)}); return true;
    case 47: text = filled("ID_MSG_USER_PLAYER_KICKED", {peerText(slot.text.view())}); return true;
    case 48: text = filled("ID_MSG_USER_PLAYER_JOINED", {peerText(slot.text.view())}); return true;
    case 49: text = filled("ID_MSG_USER_PLAYER_LEFT", {peerText(slot.text.view())}); return true;
    case 50: {
        // Parameters 0 to 2 choose their own text and all higher ones share the last. Only the low
        // byte of the amount is shown.
        const char* id = p == 0   ? "ID_MSG_USER_TREASUREMAPFOUND0"
                         : p == 1 ? "ID_MSG_USER_TREASUREMAPFOUND1"
                         : p == 2 ? "ID_MSG_USER_TREASUREMAPFOUND2"
                                  : "ID_MSG_USER_TREASUREMAPFOUND3";
        text = filled(id, {T::unsignedNumber(ua & 0xFF)});
        return true;
    }
    default: return false;
    }
}

// Advises on a town by hint and voice (setting 1) or by voice alone (setting 2); 0 turns it off.
// The waiting time is shared with convoyAdvice, so one kind of advice also holds back the other:
// after advice at second 100, the next comes only after second 110.
void UiProxyMessages::townAdvice(std::uint32_t town)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    const std::int32_t setting = options != nullptr ? options->current.values.advisor.hintTown : 0;
    if (setting == 0 || !(m_lastUpdate > m_nextAdvice)) {
        return;
    }
    // The client needs no null check from here on: without one the setting would be 0 and the
    // method would have returned.
    Core::MT19937* random = m_client->getRandom();
    // The low two bits give a variant from 0 to 3, used for both the hint text and the voice line.
    // Without a generator it is 0.
    const std::int32_t variant = random != nullptr ? static_cast<std::int32_t>(random->nextUInt32() & 3u) : 0;
    if (setting == 1) {
        addHint(AdvisorHint::kTown, variant, static_cast<std::int32_t>(town));
    }
    if (setting == 1 || setting == 2) {
        UiProxySet* proxies = m_client->getUiProxies();
        // Serial 0 is taken as no video playing; the voice stays silent during a video, while the
        // hint is still shown.
        const bool videoIdle = proxies == nullptr || proxies->video().currentSerial() == 0;
        Sound* sound = m_client->getSound();
        const SoundDataMgr* data = sound != nullptr ? sound->soundData() : nullptr;
        if (videoIdle && soundOn() && data != nullptr) {
            // The voice lines lie in one flat list, a fixed number per town, so the variant is
            // added to the town's first index. Past the end of the list the general town line is
            // played.
            const std::size_t index = town * SoundDataMgr::kHintsPerTown + static_cast<std::size_t>(variant);
            playEvent(index < data->townHints.size() ? data->townHints[index] : data->hintTown);
        }
    }
    m_nextAdvice = m_lastUpdate + kAdviceInterval;
}

void UiProxyMessages::convoyAdvice()
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    const std::int32_t setting = options != nullptr ? options->current.values.advisor.hintConvoy : 0;
    if (setting == 0 || !(m_lastUpdate > m_nextAdvice)) {
        return;
    }
    if (setting == 1) {
        addHint(AdvisorHint::kConvoy, 0, 0);
    }
    if ((setting == 1 || setting == 2) && soundOn()) {
        Sound* sound = m_client->getSound();
        const SoundDataMgr* data = sound != nullptr ? sound->soundData() : nullptr;
        if (data != nullptr) {
            playEvent(data->hintConvoy);
        }
    }
    m_nextAdvice = m_lastUpdate + kAdviceInterval;
}

// Stores the hint before signalling its id, so that a receiver asking hintText at once finds it.
// Ids only count up between connects, so a removed hint's id is not given to a new one.
void UiProxyMessages::addHint(std::int32_t type, std::int32_t variant, std::int32_t town)
{
    const std::int32_t id = m_nextHintId;
    m_hints.push_back({id, type, variant, town, m_lastUpdate});
    signal(static_cast<std::int32_t>(GuiSignalId::Hint), 0, id, 0);
    ++m_nextHintId;
}

bool UiProxyMessages::hintText(std::int32_t id, Core::WideString& text, std::int32_t& iconKind) const
{
    const auto hint = std::ranges::find(m_hints, id, &AdvisorHint::id);
    if (hint == m_hints.end()) {
        return false;
    }
    switch (hint->type) {
    case AdvisorHint::kTown:
        // There are two texts for four variants: 0 takes the first, 1 to 3 share the second.
        text = filled(hint->variant != 0 ? "ID_ADVISOR_HINT_TOWN_01" : "ID_ADVISOR_HINT_TOWN_00",
                      {T::town(static_cast<std::uint32_t>(hint->town))});
        iconKind = 0;
        break;
    case AdvisorHint::kConvoy:
        text = textOf("ID_ADVISOR_HINT_CONVOY");
        iconKind = 0;
        break;
    case AdvisorHint::kChronicle:
        text = textOf("ID_HINT_CHRONICLE");
        iconKind = 1;
        break;
    case AdvisorHint::kInformation:
        text = textOf("ID_HINT_INFO");
        iconKind = 2;
        break;
    default: break;
    }
    return true;
}

// Opens the window that belongs to the hint. The result tells only whether the hint exists, so it
// is true even when no window could be opened. The hint itself stays until removeHint is called.
bool UiProxyMessages::activateHint(std::int32_t id)
{
    const auto hint = std::ranges::find(m_hints, id, &AdvisorHint::id);
    if (hint == m_hints.end()) {
        return false;
    }
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr) {
        return true;
    }
    switch (hint->type) {
    case AdvisorHint::kChronicle: proxies->chronicle().setOpen(true); break;
    case AdvisorHint::kInformation:
    case AdvisorHint::kTown:
    case AdvisorHint::kConvoy:
        // The logbook window opens on its page (the information page for an information hint).
        proxies->logbookWindow().setOpen(true, hint->type == AdvisorHint::kInformation ? kLogbookHintPage : 0);
        break;
    default: break;
    }
    return true;
}

// An unknown id is ignored, so removing a hint twice does no harm.
void UiProxyMessages::removeHint(std::int32_t id)
{
    const auto hint = std::ranges::find(m_hints, id, &AdvisorHint::id);
    if (hint != m_hints.end()) {
        m_hints.erase(hint);
    }
}

} // namespace Client
