/*
 * Shows the missions of one place, or of the logbook, as a list with a detail area, two action
 * buttons and an optional info text. The mode and list choice given to init steer everything after
 * it. Button presses go to the MissionHost; its changes come back as signals that adjust the list
 * and refill it through refresh or fillLogbook. Both end in updateSelection, or in the empty text
 * for a bare logbook. The selected mission id, with -1 for none, is the state they share, and init
 * must succeed before the handlers are connected.
 */
#include "services/gui/GuiMissions.h"

#include "core/TextPlaceholders.h"
#include "l10n/L10n.h"
#include "platform/movie/MovieView.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/Elements/GuiScrollText.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/ScreenHelpers.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

namespace NGFxGUI {

// Pins the type id at compile time, so a change that would alter it stops the build.
static_assert(GuiMissions::kTypeId == 0xDCF1ADE2u);

namespace {

// The texts of a mode: headline, no mission at all, none running, one running.
struct ModeTexts {
    const char* headline;
    const char* noMission;
    const char* noneRunning;
    const char* running;
};

// The row index is the mode's number, so the rows must stay in the order of the modes. The last
// row uses one text for both none running and one running.
constexpr ModeTexts kModeTexts[] = {
    {"ID_GUI_TAVERN_GUESTS_TITLE", "ID_GUI_TAVERN_GUESTS_NO", "ID_GUI_MISSION_NO_ACTIVE_INFO",
     "ID_GUI_MISSION_ACTIVE_INFO"},
    {"ID_GUI_TOWNHALL_MISSIONLIST_TITLE", "ID_GUI_TOWNHALL_MISSIONLIST_NO_MISSIONS_INFO",
     "ID_GUI_MISSION_NO_ACTIVE_INFO", "ID_GUI_MISSION_ACTIVE_INFO"},
    {"ID_GUI_GUILDHALL_MISSION_REQUIREMENT_TITLE", "ID_GUI_GUILDHALL_NO_MISSION", "ID_GUI_GUILDHALL_MISSION_INFO_TEXT",
     "ID_GUI_GUILDHALL_MISSION_ACTUAL_INFO_TEXT"},
    {"ID_GUI_TOWNGATE_CLAIMS_MISSIONLIST_TITLE", "ID_GUI_TOWNGATE_CLAIMS_MISSIONLIST_NO_MISSION",
     "ID_GUI_TOWNGATE_CLAIMS_MISSIONLIST_INFO", "ID_GUI_TOWNGATE_CLAIMS_MISSIONLIST_INFO"},
};

// With four rows, mode 3 gives the last one, while 4 or -1 gives nullptr. Callers must test for
// that.
const ModeTexts* modeTexts(std::int32_t mode)
{
    return mode >= 0 && mode < static_cast<std::int32_t>(std::size(kModeTexts)) ? &kModeTexts[mode] : nullptr;
}

// The state masks of the lists: running, offered, and the logbook's running, failed and done
// missions with the town check skipped.
constexpr std::int32_t kRunningMask = 1 << kMissionRunning;
constexpr std::int32_t kOfferedMask = 1 << kMissionOffered;
// The top bit is set in unsigned arithmetic and the whole is cast afterwards, as 0x80000000 does
// not fit a signed 32-bit value. The finished mask is negative.
constexpr std::int32_t kLogbookMask =
    static_cast<std::int32_t>(0x80000000u | (1u << kMissionRunning) | (1u << kMissionFailed) | (1u << kMissionDone));

// The action ids of the detail buttons.
constexpr std::int32_t kActionAbort = 1;
// These ids are this file's own and are read only by runAction; they are not the button flags the
// host returns.
constexpr std::int32_t kActionAccept = 2;
constexpr std::int32_t kActionFulfil = 4;

// Abort label choices.
constexpr std::int32_t kDeleteLabel = 0;
constexpr std::int32_t kAbortLabel = 1;

// The treasure map's whole picture and the masks' authored size.
constexpr double kMapWidth = 2048.0;
constexpr double kMapHeight = 1024.0;
constexpr double kMaskSize = 300.0;

// A button whose text child cannot be had keeps the caption it shows.
void setCaption(GuiButton& button, const char* textId)
{
    if (button.ensureTextChild()) {
        button.textChild()->setText(Core::fromTextId(textId).view());
    }
}

} // namespace

MissionListItem::MissionListItem(const char16_t* text, std::int32_t id, std::int32_t state, std::int32_t mode,
                                 std::int32_t avatar)
    : GuiListItem(id, 0, text, 2), avatar(avatar), state(state), mode(mode)
{
    html = true;
}

// Brings a row element in line with this item. The row is shown in any case, but its contents are
// written only when the item is marked changed or force is set. Code that alters an item must
// therefore set its changed flag, or the row keeps the old look.
void MissionListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    row->setShown(true);
    if (!changed && !force) {
        return;
    }
    if (row->ensureTextChild()) {
        GuiTextField& caption = *row->textChild();
        caption.setVerticalAlignCenter();
        caption.setHtmlText(text);
        caption.setTextColor(static_cast<std::uint32_t>(colour));
    }
    // Frames of a movie clip count from 1, so avatar 0 stands on frame 1.
    row->gotoAndStopChildFrame("button_set.icon_avatar", avatar + 1);
    // Offered and running missions both get the "none" icon; only a finished one is marked.
    const char* status = state == kMissionFailed ? "fail" : state == kMissionDone ? "ok" : "none";
    row->gotoAndStopChild("button_set.icon_status.icon", status);
    // The mission id doubles as the row's tooltip id.
    row->setTooltipId(id);
    // A disabled row stays focusable and selectable.
    row->setEnabled(enabled, true, true);
    row->setChecked(selected);
    // Cleared once everything is written, so the next unforced call skips the work.
    changed = false;
}

GuiMissions::GuiMissions(const char* path) : GuiScreen(path) {}

GuiMissions::~GuiMissions() = default;

// Looked up anew on each call and null without a player or while the player has no host. Callers
// must test the result each time.
MissionHost* GuiMissions::host() const
{
    const CGFxPlayer* player = this->player();
    return player != nullptr ? player->missionHost : nullptr;
}

std::string GuiMissions::childPath(const char* child) const { return std::string(getPath()) + "." + child; }

// Creates the controls, records the authored positions, connects the handlers and fills the list.
// It returns false when either button, the detail text or the list is not bound to a clip; nothing
// is connected or filled then. The info fields and the treasure map are optional and do not affect
// the result.
bool GuiMissions::init(std::int32_t mode, std::int32_t listChoice, std::uint32_t visibleRows, GuiTextField* owner,
                       bool withInfo)
{
    m_mode = mode;
    m_listChoice = listChoice;
    m_owner = owner;
    m_withInfo = withInfo;

    // The names of the two buttons do not tell their use: setDetailButtons puts abort or delete on
    // m_accept, and accept, fulfil or repay on m_cancel. Each gets a fresh element id, by which
    // its press message is matched below.
    m_accept = createButton(childPath("mission_details.button_accept").c_str(), ControlParts::freshElementId(), 0,
                            GuiButton::kDefaultClickSound);
    m_cancel = createButton(childPath("mission_details.button_cancel").c_str(), ControlParts::freshElementId(), 0,
                            GuiButton::kDefaultClickSound);
    m_details = createScrollText(childPath("mission_details.scrolltext").c_str(), ControlParts::freshElementId(), 0);
    if (withInfo) {
        m_infoHeadline = createTextField(childPath("info.headline").c_str());
        // Blank until showInfo sets the headline of the mode.
        if (m_infoHeadline) {
            m_infoHeadline->setText(u"");
            m_infoHeadline->setAlignment(GuiTextField::kAlignCenter);
            m_infoHeadline->setTextColor(kHeadlineColour);
        }
        m_infoText = createTextField(childPath("info.text_info").c_str());
    }
    m_list = createList(childPath("list_missions").c_str(), ControlParts::freshElementId(), GuiList::defaultRowFactory(),
                        visibleRows, 1, mode == kLogbook ? kLogbookListFlags : 0);

    const std::string mapPath = childPath("treasure_map");
    const movie::MovieView* instance = view();
    // Only a movie that has the clip gets map elements. Without it m_treasureMap stays empty and
    // showLogbookDetails falls back to text.
    if (instance != nullptr && instance->getVariable(mapPath).isDisplayObject()) {
        // The map's parts are only moved and toggled, so they need neither a mouse handler nor an
        // id of their own. A null child stands for the map clip itself.
        const auto plain = [this, &mapPath](const char* child) {
            const std::string path = child != nullptr ? mapPath + "." + child : mapPath;
            return Core::RefPtr<GuiFocusElement>(createFocusElementWithMask(path.c_str(), 0, false, 0));
        };
        m_treasureMap = plain(nullptr);
        m_mapPicture = plain("map");
        m_cross = plain("icon_x");
        m_mask = plain("masks");
        for (std::int32_t n = 0; n < kMapPieces; ++n) {
            // Large enough for any positive int: "part_" takes 5 characters, the number at most
            // 10, the terminator 1.
            char child[16];
            std::snprintf(child, sizeof child, "part_%d", static_cast<int>(n + 1));
            m_pieces[static_cast<std::size_t>(n)] = plain(child);
        }
        // Taken before showLogbookDetails first moves and scales the picture. These values stay
        // the fixed base for every later map, so shifts do not add up from one mission to the
        // next.
        if (m_mapPicture) {
            m_mapX = static_cast<float>(m_mapPicture->getVariableNumber("_x", 0.0));
            m_mapY = static_cast<float>(m_mapPicture->getVariableNumber("_y", 0.0));
            m_mapWidth = static_cast<float>(m_mapPicture->getVariableNumber("_width", 0.0));
            m_mapHeight = static_cast<float>(m_mapPicture->getVariableNumber("_height", 0.0));
        }
    }

    const auto bound = [](const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); };
    if (!bound(m_accept.get()) || !bound(m_cancel.get()) || !bound(m_details.get()) || !bound(m_list.get())) {
        return false;
    }

    // setDetailButtons centres a lone button, so the authored positions are kept here to put both
    // back when they appear together.
    m_acceptX = m_accept->getVariableNumber("_x", 0.0);
    m_cancelX = m_cancel->getVariableNumber("_x", 0.0);
    if (mode == kLogbook) {
        m_list->setTrackLength(kLogbookTrackLength);
    }

    GuiMovieBase* own = movie();
    ControlParts::connectPart(own, m_accept->elementId(), GuiMessage::kPressed, this, &GuiMissions::onAcceptPressed);
    ControlParts::connectPart(own, m_cancel->elementId(), GuiMessage::kPressed, this, &GuiMissions::onCancelPressed);
    ControlParts::connectPart(own, m_list->elementId(), GuiMessage::kChanged, this, &GuiMissions::onSelectionChanged);
    // Mission signals arrive on the player's queue, not the movie's. The connection is stored with
    // the movie's own ones.
    if (CGFxPlayer* player = this->player(); player != nullptr && own != nullptr) {
        own->connections().push_back(
            player->messageQueue().connect(kMissionSignalMessage, this, &GuiMissions::onMissionChanged));
    }

    // The logbook has a fill of its own with no info text; the other modes choose between running
    // and offered missions in refresh.
    if (mode == kLogbook) {
        fillLogbook();
    } else {
        refresh();
    }
    return true;
}

// Showing or hiding also ends the hold on the details that accepting a mission may have set.
void GuiMissions::setVisible(bool visible)
{
    setShown(visible);
    m_keepDetails = false;
}

// Fetches a text and fills its placeholder with the value that fits the mode: town name, guild
// player count or region info. Without a host the text comes back as it is, placeholder included.
Core::WideString GuiMissions::modeText(const char* id) const
{
    Core::WideString text = Core::fromTextId(id);
    MissionHost* source = host();
    if (source == nullptr) {
        return text;
    }
    const ModeTexts* texts = modeTexts(m_mode);
    std::u16string value;
    bool fill = false;
    switch (m_mode) {
    // The ids are compared by content through string_view, since comparing the bare pointers would
    // depend on where the literals are stored.
    case kTownHall:
        // The headline and the text for no mission name the town.
        fill = texts != nullptr && (std::string_view(id) == texts->headline || std::string_view(id) == texts->noMission);
        if (fill) {
            value = source->currentTownName();
        }
        break;
    case kGuildHall: {
        fill = true;
        char number[16];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(source->guildPlayerCount()));
        // Widens the digits one by one to char16_t, which is right because they are plain ASCII.
        value.assign(number, number + std::char_traits<char>::length(number));
        break;
    }
    case kTownGate:
        fill = true;
        value = source->regionInfo();
        break;
    default: break;
    }
    if (fill) {
        Core::textReplaceArgs(text, Core::TextArgList{value});
    }
    return text;
}

// Sets the headline and, if an id is given, the info text, then places the info above the list. A
// null id still shows the headline. It does nothing when init was told to go without info or the
// mode has no texts.
void GuiMissions::showInfo(const char* textId)
{
    const ModeTexts* texts = modeTexts(m_mode);
    if (!m_withInfo || texts == nullptr) {
        return;
    }
    if (m_infoHeadline) {
        m_infoHeadline->setText(modeText(texts->headline).view());
    }
    setVariableBool("info._visible", true);
    if (!m_infoText || textId == nullptr) {
        return;
    }
    m_infoText->setHtmlText(modeText(textId).view());
    // The text is set first, as its height enters the position. Say the list has _y 200 and
    // _height 300 and the text _height 40: with rows the info goes to 200 - 20 - 70 = 110. With no
    // rows the list's height is added, giving 410, down in the space the rows would have filled.
    double y = m_list->getVariableNumber("_y", 0.0) - 20.0;
    if (m_list->itemCount() == 0) {
        y += m_list->getVariableNumber("_height", 0.0);
    }
    y -= m_infoText->getVariableNumber("_height", 0.0) + 30.0;
    setVariableNumber("info._y", y);
}

// Rebuilds the list from the host. List choice 0 gives a running mission precedence: its details
// replace the list. Any other choice shows the offered missions even while one is running. Without
// a host both lists are empty, which leads to the text for no mission.
void GuiMissions::refresh()
{
    if (!m_list) {
        return;
    }
    if (m_mode == kLogbook) {
        fillLogbook();
        return;
    }
    MissionHost* source = host();
    std::vector<MissionEntry> running;
    std::vector<MissionEntry> offered;
    if (source != nullptr) {
        running = source->listMissions(m_mode, kRunningMask);
        offered = source->listMissions(m_mode, kOfferedMask);
    }
    const ModeTexts* texts = modeTexts(m_mode);
    if (m_listChoice != 0 || running.empty()) {
        if (!offered.empty()) {
            fillList(offered);
            showInfo(texts != nullptr ? texts->noneRunning : nullptr);
        } else {
            // Nothing to list: no row stays from before, and the info says there is no mission.
            if (m_list->itemCount() > 0) {
                m_list->clear();
                m_list->fillRows();
            }
            // The selection survives an empty list as long as the host still lists the mission, so
            // its details can remain, for instance after the last offer was accepted.
            if (m_selected != -1 && (source == nullptr || !source->isListed(m_selected))) {
                m_selected = -1;
            }
            showInfo(texts != nullptr ? texts->noMission : nullptr);
        }
    } else {
        // Only the first running mission is taken. The list is emptied, so updateSelection finds
        // no selected row and keeps this id.
        m_selected = running.front().id;
        showDetails(m_selected);
        m_list->clear();
        m_list->fillRows();
        showInfo(texts != nullptr ? texts->running : nullptr);
    }
    updateSelection();
}

// Replaces all rows with the entries, in their order, and carries the selection over by mission
// id. If the selected mission is no longer among them, the selection falls back to -1.
void GuiMissions::fillList(const std::vector<MissionEntry>& entries)
{
    MissionHost* source = host();
    m_list->clear();
    for (const MissionEntry& entry : entries) {
        const std::u16string title = source != nullptr ? source->missionTitle(entry.id) : std::u16string();
        const std::int32_t avatar = source != nullptr ? source->missionAvatar(entry.id) : 0;
        m_list->addItem(
            Core::makeRef<MissionListItem>(title.c_str(), entry.id, entry.state, entry.mode, avatar).get());
    }
    if (m_selected != -1) {
        if (m_list->findItemById(m_selected) != nullptr) {
            // The selected mission's row becomes current and selected; it is drawn checked.
            m_list->selectById(m_selected);
            // Marked changed along with selected, as fillRow would otherwise skip the item.
            if (GuiListItem* item = m_list->findItemById(m_selected); item != nullptr && !item->selected) {
                item->selected = true;
                item->changed = true;
            }
            if (GuiListElement* row = m_list->currentRowElement()) {
                row->setChecked(true);
            }
        } else {
            m_selected = -1;
        }
    }
    m_list->fillRows();
    if (m_withInfo) {
        setVariableBool("info._visible", true);
    }
    setVariableBool("list_missions._visible", true);
}

bool GuiMissions::treasureMapShown() const { return m_treasureMap && m_treasureMap->getVariableBool("_visible"); }

// Takes the selection over from the list, brings the details up to date and then settles the
// parent's empty text. With no selected current row, m_selected keeps its value.
void GuiMissions::updateSelection()
{
    if (const GuiListItem* current = m_list->currentItem(); current != nullptr && current->selected) {
        m_selected = current->id;
    }
    // After accepting under list choice 1 the details on screen are left alone. With list choice 0
    // the hold has no effect and they are built again.
    if (!m_keepDetails || m_listChoice == 0) {
        if (m_mode == kLogbook) {
            showLogbookDetails(m_selected);
        } else {
            showDetails(m_selected);
        }
    }
    // Details or map fill the space, so the parent's empty clip is hidden. Otherwise it is placed
    // at the height of the info, or of the list when there is no info, with a single space as its
    // text.
    if (getVariableBool("mission_details._visible") || treasureMapShown()) {
        setVariableBool("_parent.empty._visible", false);
        return;
    }
    const double y = m_withInfo ? getVariableNumber("info._y", 0.0) : m_list->getVariableNumber("_y", 0.0);
    showEmptyListTextInParent(m_owner.get(), this, true, y, Core::WideString(u" "));
}

// Hides the details first and shows them only at the end, so every early return leaves them
// hidden: no selection, no host, an unknown mission, or one that is neither offered nor running.
void GuiMissions::showDetails(std::int32_t id)
{
    setVariableBool("mission_details._visible", false);
    MissionHost* source = host();
    if (id == -1 || source == nullptr) {
        return;
    }
    const std::optional<MissionState> info = source->missionInfo(id);
    if (!info) {
        return;
    }
    std::u16string text;
    if (info->state == kMissionOffered) {
        setDetailButtons(source->missionDetails(id, text, true), kDeleteLabel);
    } else if (info->state == kMissionRunning) {
        const std::uint32_t flags = source->missionDetails(id, text, false);
        // Under list choice 1 a running mission is shown for reading only: flags 0 hide both
        // buttons.
        setDetailButtons(m_listChoice == 1 ? 0 : flags, kAbortLabel);
    } else {
        return;
    }
    m_details->setText(text);
    setVariableBool("mission_details._visible", true);
}

// Turns the host's flags into captions, actions and positions. One button serves accept, fulfil
// and repay, and the first of them that is set wins in that order; the other serves abort alone.
void GuiMissions::setDetailButtons(std::uint32_t flags, std::int32_t abortLabel)
{
    const bool cancelShown = (flags & (kMissionButtonAccept | kMissionButtonFulfil | kMissionButtonRepay)) != 0;
    const bool acceptShown = (flags & kMissionButtonAbort) != 0;
    m_cancel->setShown(cancelShown);
    m_accept->setShown(acceptShown);
    if ((flags & kMissionButtonAccept) != 0) {
        setCaption(*m_cancel, "ID_GUI_ACCEPT");
        m_cancelAction = kActionAccept;
    } else if ((flags & kMissionButtonFulfil) != 0) {
        setCaption(*m_cancel, "ID_GUI_FULFILL");
        m_cancelAction = kActionFulfil;
    } else if ((flags & kMissionButtonRepay) != 0) {
        setCaption(*m_cancel, "ID_GUI_REPAY");
        // Repaying runs the same host call as fulfilling; only the caption differs.
        m_cancelAction = kActionFulfil;
    }
    if (acceptShown) {
        setCaption(*m_accept,
                   abortLabel == kAbortLabel ? "ID_GUI_MISSION_ABORT_BUTTON" : "ID_GUI_MISSION_DELETE_BUTTON");
        m_acceptAction = kActionAbort;
    }
    // With authored positions 100 and 300, a lone button goes to 200. When both are shown they
    // return to 100 and 300, undoing an earlier centring.
    const double middle = (m_acceptX + m_cancelX) / 2.0;
    if (acceptShown && !cancelShown) {
        m_accept->setVariableNumber("_x", middle);
    } else if (cancelShown && !acceptShown) {
        m_cancel->setVariableNumber("_x", middle);
    } else if (acceptShown && cancelShown) {
        m_accept->setVariableNumber("_x", m_acceptX);
        m_cancel->setVariableNumber("_x", m_cancelX);
    }
}

void GuiMissions::onAcceptPressed(const Core::Message&) { runAction(m_acceptAction); }

void GuiMissions::onCancelPressed(const Core::Message&) { runAction(m_cancelAction); }

// Carries out the action stored for the pressed button on the selected mission. The list is not
// touched here; it follows when the host's signal reaches onMissionChanged.
void GuiMissions::runAction(std::int32_t action)
{
    MissionHost* source = host();
    if (m_selected == -1 || source == nullptr) {
        return;
    }
    switch (action) {
    case kActionAbort: source->abortOrDeleteMission(m_selected); break;
    case kActionAccept:
        source->acceptMission(m_selected);
        if (m_listChoice == 1) {
            // Keeps the accepted mission's details on screen while the list is refilled. The hold
            // ends with the next change of selection or call of setVisible.
            m_keepDetails = true;
        }
        break;
    case kActionFulfil: source->fulfilMission(m_selected); break;
    default: break;
    }
}

// Reacts only to a real change of mission, so a report for the row already selected does not reset
// the scroll position.
void GuiMissions::onSelectionChanged(const Core::Message&)
{
    const std::int32_t id = m_list->currentItem() != nullptr ? m_list->currentItemId() : -1;
    if (id == m_selected) {
        return;
    }
    m_selected = id;
    m_details->scrollToTop();
    // The details are fetched directly, as updateSelection would skip them while m_keepDetails is
    // set under a nonzero list choice. The hold is released only after that, at the end.
    if (m_mode == kLogbook) {
        showLogbookDetails(id);
    } else {
        showDetails(id);
    }
    updateSelection();
    m_keepDetails = false;
}

// Applies one mission signal to the list and then refills it. Signals are ignored while the screen
// is hidden or without a host or list. readMissionSignal stands last in the test, as it is the
// call that fills id and change.
void GuiMissions::onMissionChanged(const Core::Message& message)
{
    MissionHost* source = host();
    std::int32_t id = -1;
    std::int32_t change = -1;
    if (source == nullptr || !m_list || !getVariableBool("_visible") || !source->readMissionSignal(message, id, change)) {
        return;
    }
    if (m_mode == kLogbook) {
        if (change == kMissionRemoved) {
            if (m_list->removeItemById(id)) {
                setVariableBool("info._visible", true);
                setVariableBool("list_missions._visible", true);
                setVariableBool("mission_details._visible", false);
            }
            // Deselected before the refill, so the details of the removed mission do not linger.
            if (id == m_selected) {
                m_selected = -1;
                updateSelection();
            }
        } else if (change == kMissionChanged) {
            // The item is cast by type id, since the list hands out its base type; an item of
            // another type is passed over.
            if (auto* item = static_cast<MissionListItem*>(
                    m_list->findItemById(id) != nullptr ? m_list->findItemById(id)->cast(MissionListItem::kTypeId)
                                                        : nullptr)) {
                item->text = source->missionTitle(id);
                if (const std::optional<MissionState> info = source->missionInfo(id)) {
                    item->state = info->state;
                    item->mode = info->mode;
                }
                item->avatar = source->missionAvatar(id);
            }
            for (std::int32_t i = 0; i < m_list->itemCount(); ++i) {
                m_list->itemAt(i)->changed = true;
            }
        }
        fillLogbook();
        return;
    }

    bool removed = false;
    if (change == kMissionAdded) {
        const std::optional<MissionState> info = source->missionInfo(id);
        // The mission must belong to this mode, be listed by the host and not have a row yet,
        // which keeps a repeated signal from adding it twice.
        if (info && info->mode == m_mode && source->isListed(id) && m_list->findItemById(id) == nullptr) {
            const std::u16string title = source->missionTitle(id);
            m_list->addItem(
                Core::makeRef<MissionListItem>(title.c_str(), id, info->state, info->mode, source->missionAvatar(id))
                    .get());
        }
    } else if (change == kMissionRemoved) {
        removed = m_list->removeItemById(id);
    } else if (change == kMissionChanged) {
        // These lists hold offers, so a mission that has moved on loses its row. An offer just
        // accepted, for example, now reports as running and is removed.
        const std::optional<MissionState> info = source->missionInfo(id);
        if (info && info->mode == m_mode && source->isListed(id) &&
            (info->state == kMissionRunning || info->state == kMissionFailed || info->state == kMissionDone)) {
            removed = m_list->removeItemById(id);
        }
    }
    // The selection is settled on the shortened list before refresh reads it.
    if (removed) {
        updateSelection();
    }
    refresh();
}

// Lists running, failed and done missions and hides the whole screen when there are none. The
// empty text is therefore put into the parent, at height 0.
void GuiMissions::fillLogbook()
{
    MissionHost* source = host();
    const std::vector<MissionEntry> entries =
        source != nullptr ? source->listMissions(kLogbook, kLogbookMask) : std::vector<MissionEntry>();
    setVariableBool("_visible", !entries.empty());
    fillList(entries);
    if (m_list->itemCount() > 0) {
        updateSelection();
        return;
    }
    setVariableBool("mission_details._visible", false);
    m_selected = -1;
    showEmptyListTextInParent(m_owner.get(), this, true, 0.0, Core::fromTextId("ID_GUI_LOGBOOK_NO_MISSIONS"));
}

// Shows either the treasure map or the text with its buttons, never both. Both are hidden first,
// so no selection or no host leaves the area blank.
void GuiMissions::showLogbookDetails(std::int32_t id)
{
    setVariableBool("mission_details._visible", false);
    if (m_treasureMap) {
        m_treasureMap->setShown(false);
    }
    MissionHost* source = host();
    if (id == -1 || source == nullptr) {
        return;
    }
    // The host is asked for a map only if the movie has the clip to show it.
    const std::optional<TreasureMap> map = m_treasureMap ? source->treasureMapInfo(id) : std::nullopt;
    if (map) {
        // Scales the picture to the mask's present size. A mask 150 wide gives 150 / 300 = 0.5, so
        // the picture becomes 1024 wide; offsetU 0.25 then moves it 256 to the left of its
        // authored place.
        const double sx = (m_mask ? m_mask->getVariableNumber("_width", 0.0) : 0.0) / kMaskSize;
        const double sy = (m_mask ? m_mask->getVariableNumber("_height", 0.0) : 0.0) / kMaskSize;
        if (m_mapPicture) {
            m_mapPicture->setVariableNumber("_width", kMapWidth * sx);
            m_mapPicture->setVariableNumber("_height", kMapHeight * sy);
            m_mapPicture->setVariableNumber("_x", m_mapX - map->offsetU * kMapWidth * sx);
            m_mapPicture->setVariableNumber("_y", m_mapY - map->offsetV * kMapHeight * sy);
        }
        if (m_cross) {
            // The cross is placed by fractions of the size recorded in init, not of the scaled
            // picture: with a recorded width of 400, crossU 0.5 puts it 200 right of m_mapX.
            m_cross->setVariableNumber("_x", m_mapX + map->crossU * m_mapWidth);
            m_cross->setVariableNumber("_y", m_mapY + map->crossV * m_mapHeight);
            m_cross->setShown(map->cross);
        }
        for (std::int32_t n = 0; n < kMapPieces; ++n) {
            if (const auto& piece = m_pieces[static_cast<std::size_t>(n)]) {
                // A set bit hides the covering piece. Revealed 5, binary 101, hides part_1 and
                // part_3 and leaves the others shown.
                piece->setShown(((map->revealed >> n) & 1u) == 0);
            }
        }
        m_treasureMap->setShown(true);
        return;
    }
    std::u16string text;
    // This call supplies the text along with the flags, so it must come before setText.
    const std::uint32_t flags = source->detailButtons(id, text);
    const std::optional<MissionState> info = source->missionInfo(id);
    // A running mission is aborted; any other, or one without info, gets the delete caption.
    setDetailButtons(flags, info && info->state == kMissionRunning ? kAbortLabel : kDeleteLabel);
    m_details->setText(text);
    setVariableBool("mission_details._visible", true);
}

} // namespace NGFxGUI
