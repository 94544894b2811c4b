/*
 * Runs one window of a movie: it routes input to elements, steps tweens that write movie
 * variables, and lets list rows be dragged between lists. A key press is offered to the focused
 * element first and to the key map second, and the map is silent while a text input is active. A
 * row drag spans onMouseDown, onMouseMove and onMouseUp, which share the pressed element, the
 * source list, the row and its image until the left button is released. Elements and lists are
 * held as plain pointers, so they must outlive their use here.
 */
#include "services/gui/GuiScreen.h"

#include "services/gui/GuiTooltipp.h"

#include "platform/movie/MovieView.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiCursorManagerBase.h"

#include <algorithm>

namespace NGFxGUI {

namespace {

// Key codes 165 to 168 are the arrow keys again (37 to 40).
constexpr std::int32_t kFirstAliasKey = 165;
constexpr std::int32_t kLastAliasKey = 168;
// Maps the alias range down onto the arrow keys: 165 - 128 = 37 and 168 - 128 = 40.
constexpr std::int32_t kAliasOffset = 128;
constexpr std::int32_t kLeftButton = 1;
constexpr double kDraggedRowAlpha = 50.0;

} // namespace

GuiScreen::GuiScreen(const char* path) : GuiGroupElement(path) { setKind(kKindScreen); }

GuiScreen::~GuiScreen() = default;

void GuiScreen::bindClip()
{
    GuiGroupElement::bindClip();
    gotoAndStop("Init");
}

void GuiScreen::playSound(const std::string& name) const
{
    if (CGFxPlayer* player = this->player(); player != nullptr && !name.empty()) {
        player->playSound(name.c_str());
    }
}

void GuiScreen::setCursor(std::int32_t type) const
{
    if (CGFxPlayer* player = this->player(); player != nullptr && player->cursorManager) {
        player->cursorManager->setCursor(type);
    }
}

void GuiScreen::setOpenSound(const char* name) { m_openSound = name != nullptr ? name : ""; }

// The flag and the clip's _visible are both set before onShow(), so a screen class can rely on
// them in its hook; the sound comes last.
void GuiScreen::show()
{
    setVisibleFlag(true);
    setElement("_visible", true);
    onShow();
    playSound(m_openSound);
}

void GuiScreen::hide()
{
    onHide();
    playSound(m_closeSound);
}

// Null only forgets the focused element. The element focused before gets no unfocus() from here;
// clearFocus() is the method that calls it.
void GuiScreen::setFocus(GuiFocusElement* element)
{
    m_focused = element;
    if (element == nullptr) {
        return;
    }
    element->focus();
    if (CGFxPlayer* player = this->player(); player != nullptr && player->cursorManager) {
        // A row of a drag list can be picked up, so focusing one switches to the drag cursor.
        // Other elements leave the cursor as it is.
        const bool row = std::any_of(m_dragLists.begin(), m_dragLists.end(),
                                     [element](const GuiList* list) { return list->hasRowElement(element); });
        if (row) {
            player->cursorManager->setCursor(kCursorDrag);
        }
    }
}

void GuiScreen::clearFocus()
{
    if (m_focused != nullptr) {
        m_focused->unfocus();
        m_focused = nullptr;
    }
}

// Hands the keyboard over: the old input is deactivated first, then a text input makes the movie
// the player's keyboard owner. Null or an element of another type ends text entry and leaves the
// player without an owner. Passing the input that is already active does nothing, so it isn't
// activated twice.
void GuiScreen::setActiveTextInput(GuiElement* element)
{
    if (element == m_activeTextInput) {
        return;
    }
    if (auto* old = guiCast<GuiTextInput>(m_activeTextInput)) {
        old->onDeactivate();
    }
    CGFxPlayer* player = this->player();
    if (auto* input = guiCast<GuiTextInput>(element)) {
        m_activeTextInput = input;
        input->onActivate();
        if (player != nullptr) {
            player->keyboardOwner = movie();
        }
        return;
    }
    m_activeTextInput = nullptr;
    if (player != nullptr) {
        player->keyboardOwner = nullptr;
    }
}

// The result says whether there was an active text input, not what became of its text. Setting the
// movie's selection focus to null takes the caret out of the field.
bool GuiScreen::confirmTextInput()
{
    auto* input = guiCast<GuiTextInput>(m_activeTextInput);
    if (input == nullptr) {
        return false;
    }
    input->confirmInput();
    if (movie::MovieView* instance = view()) {
        instance->invoke("Selection.setFocus", {movie::Value::null()});
    }
    return true;
}

bool GuiScreen::cancelTextInput()
{
    auto* input = guiCast<GuiTextInput>(m_activeTextInput);
    if (input == nullptr) {
        return false;
    }
    input->cancelInput(false);
    if (movie::MovieView* instance = view()) {
        instance->invoke("Selection.setFocus", {movie::Value::null()});
    }
    return true;
}

void GuiScreen::mapKeyDown(std::int32_t key, const char* path)
{
    // A null path is stored as an empty one, which onKeyDown() treats as unbound, so this also
    // switches a binding off. keyDownPath() still returns the empty string for such a key, not
    // null.
    m_keyDownMap.insert_or_assign(key, std::string(path != nullptr ? path : ""));
}

void GuiScreen::mapKeyUp(std::int32_t key, const char* path)
{
    m_keyUpMap.insert_or_assign(key, std::string(path != nullptr ? path : ""));
}

const std::string* GuiScreen::keyDownPath(std::int32_t key) const
{
    const auto found = m_keyDownMap.find(key);
    return found != m_keyDownMap.end() ? &found->second : nullptr;
}

// The movie files its elements by the CRC of their clip path, so the path must be spelled exactly
// as at registration. An element that can't take focus is answered as none.
GuiFocusElement* GuiScreen::findFocusElement(const char* path) const
{
    return movie() != nullptr ? guiCast<GuiFocusElement>(movie()->findElement(crc32(path))) : nullptr;
}

bool GuiScreen::onKeyPress(std::int32_t key)
{
    // Aliases are folded before anyone sees the key, so elements and key bindings need to know
    // only 37 to 40.
    if (key >= kFirstAliasKey && key <= kLastAliasKey) {
        key -= kAliasOffset;
    }
    if (m_focused != nullptr && m_focused->onKeyDown(key)) {
        return true;
    }
    return onKeyDown(key);
}

bool GuiScreen::onKeyRelease(std::int32_t key) { return onKeyUp(key); }

bool GuiScreen::onKeyDown(std::int32_t key)
{
    const auto found = m_keyDownMap.find(key);
    // While a text input is active, typed keys must not trigger bound elements, so the map is
    // skipped and the key stays unhandled.
    if (found == m_keyDownMap.end() || m_activeTextInput != nullptr || found->second.empty()) {
        return false;
    }
    GuiFocusElement* element = findFocusElement(found->second.c_str());
    return element != nullptr && element->onKeyDown(key);
}

bool GuiScreen::onKeyUp(std::int32_t key)
{
    const auto found = m_keyUpMap.find(key);
    if (found == m_keyUpMap.end() || m_activeTextInput != nullptr || found->second.empty()) {
        return false;
    }
    GuiFocusElement* element = findFocusElement(found->second.c_str());
    return element != nullptr && element->onKeyUp(key);
}

bool GuiScreen::onMouseWheel(double delta)
{
    if (m_activeTextInput != nullptr) {
        auto* input = guiCast<GuiFocusElement>(m_activeTextInput);
        // An active text input keeps the wheel to itself: it scrolls only while it also has the
        // focus, and otherwise the wheel goes to no element at all.
        return input != nullptr && input == m_focused && input->onMouseWheel(delta);
    }
    return m_focused != nullptr && m_focused->onMouseWheel(delta);
}

void GuiScreen::connectTooltip(std::int32_t kind, std::int32_t elementId, GuiMovieBase* movie, GuiTooltipp* tooltip,
                               void (GuiTooltipp::*method)(const Core::Message&))
{
    if (movie != nullptr && tooltip != nullptr && method != nullptr) {
        movie->connections().push_back(movie->queue().connect(GuiMessage::messageId(elementId, kind), tooltip, method));
    }
}

double GuiScreen::getMovieNumber(const char* path, double fallback) const
{
    const movie::MovieView* instance = view();
    if (instance == nullptr || path == nullptr) {
        return fallback;
    }
    const movie::Value value = instance->getVariable(path);
    return value.isNumber() ? value.toNumber() : fallback;
}

// Reuses the first tween that passes the match, or adds one, so that repeated calls need not stack
// tweens on the same member. The result is always true.
bool GuiScreen::startAnimation(const char* memberPath, std::int32_t frames, std::int32_t mode, std::int32_t id,
                               std::int32_t secondId, std::uint32_t matchFlags, double from, double to)
{
    const std::string path = memberPath != nullptr ? memberPath : "";
    const std::uint32_t key = crc32(path.c_str());
    GuiAnimation* tween = nullptr;
    for (GuiAnimation& candidate : m_tweens) {
        // A clear bit lets its test pass. With kMatchPath | kMatchId (5), path and id must agree
        // and the second id is ignored.
        const bool samePath = (matchFlags & kMatchPath) == 0 || candidate.memberKey == key;
        const bool sameSecond = (matchFlags & kMatchSecondId) == 0 || candidate.secondId == secondId;
        const bool sameId = (matchFlags & kMatchId) == 0 || candidate.id == id;
        if (samePath && sameSecond && sameId) {
            tween = &candidate;
            break;
        }
    }
    double start = from;
    if (tween == nullptr) {
        tween = &m_tweens.emplace_back();
    } else if ((matchFlags & kRestartFromStart) == 0) {
        // A reused tween goes on from where it stands, which avoids a jump: one that has reached
        // 40 and is now sent to 0 starts at 40, whatever "from" says. kRestartFromStart makes it
        // start at "from" instead.
        start = tween->current;
    }
    // Zero, negative and too large frame counts all become 1, not the nearest limit.
    tween->frames = frames <= 0 || frames > GuiAnimation::kMaxFrames ? 1 : frames;
    tween->frameCounter = 0;
    tween->id = id;
    tween->secondId = secondId;
    tween->memberPath = path;
    tween->memberKey = key;
    tween->mode = mode;
    tween->from = start;
    tween->to = to;
    tween->current = start;
    return true;
}

// Removes at most one tween, the first with this id or, unless secondId is -1, with this second
// id. Its member keeps the last value written, and no end message is posted.
bool GuiScreen::stopAnimation(std::int32_t id, std::int32_t secondId)
{
    const auto found = std::find_if(m_tweens.begin(), m_tweens.end(), [id, secondId](const GuiAnimation& tween) {
        return tween.id == id || (secondId != -1 && tween.secondId == secondId);
    });
    if (found == m_tweens.end()) {
        return false;
    }
    *found = std::move(m_tweens.back());
    m_tweens.pop_back();
    return true;
}

void GuiScreen::update(float dt)
{
    GuiGroupElement::update(dt);
    updateAnimations();
}

void GuiScreen::updateAnimations()
{
    std::size_t i = 0;
    while (i < m_tweens.size()) {
        GuiAnimation& tween = m_tweens[i];
        const bool finished = tween.step();
        // Written even on the finishing step, so the member holds the tween's last value before
        // the end is reported.
        setVariableNumber(tween.memberPath.c_str(), tween.current);
        if (!finished) {
            ++i;
            continue;
        }
        // Only tweens with a positive id report their end; use 0 or less when nobody waits for it.
        if (tween.id > 0 && movie() != nullptr) {
            const auto message = Core::makeRef<GuiAniMessage>(tween.id, tween.secondId);
            movie()->queue().post(*message);
        }
        // The last tween takes this place and is stepped next.
        if (i + 1 != m_tweens.size()) {
            m_tweens[i] = std::move(m_tweens.back());
        }
        m_tweens.pop_back();
    }
}

// Bounds are exclusive, and of overlapping lists the one added first wins. The clip's height is
// corrected by the rows that differ from the background rows: height 200, spacing 20, 10 rows and
// 8 background rows give 200 - 20 * 2 = 160.
GuiList* GuiScreen::dragListAt(double x, double y) const
{
    for (GuiList* list : m_dragLists) {
        const double width = list->getElementDouble("_width", 0.0);
        const double height = list->getElementDouble("_height", 0.0) -
                              list->rowSpacing * (static_cast<double>(list->rows) - list->backgroundRows);
        if (list->globalX < x && x < list->globalX + width && list->globalY < y && y < list->globalY + height) {
            return list;
        }
    }
    return nullptr;
}

bool GuiScreen::onMouseDown(std::int32_t button, double, double, bool)
{
    if (button == kLeftButton) {
        // Remembers what had the focus at the press. A drag begins only if the same element is
        // still focused when the mouse moves.
        m_pressedElement = m_focused;
    }
    return false;
}

void GuiScreen::moveDragImage(double x, double y)
{
    m_dragImage->setElement("_x", m_dragOffsetX + x);
    m_dragImage->setElement("_y", m_dragOffsetY + y);
}

void GuiScreen::startRowDrag(double x, double y)
{
    GuiList* list = dragListAt(x, y);
    if (list == nullptr) {
        return;
    }
    m_dragList = list;
    m_dragRow = m_pressedElement;
    m_dragImage = movie() != nullptr ? movie()->findElement(list->dragImageKey) : nullptr;
    if (m_dragImage == nullptr) {
        return;
    }
    // Keeps the grab point, so the image starts exactly over the row: row at 10, list at 100 and
    // mouse at 130 give -20, which puts the image at 110, and at 130 once the mouse reaches 150.
    m_dragOffsetX = m_dragRow->getElementDouble("_x", 0.0) + list->getElementDouble("_x", 0.0) - x;
    m_dragOffsetY = m_dragRow->getElementDouble("_y", 0.0) + list->getElementDouble("_y", 0.0) - y;
    moveDragImage(x, y);
    m_dragImage->setElement("_visible", true);
    m_dragRow->setElement("_alpha", kDraggedRowAlpha);
    onDragStart(m_dragList, m_dragRow, m_dragImage);
}

void GuiScreen::onMouseMove(double x, double y, double button)
{
    if (static_cast<std::int32_t>(button) != kLeftButton) {
        return;
    }
    if (!m_dragging) {
        if (m_pressedElement != nullptr && m_pressedElement == m_focused) {
            if (m_pressedElement->kind() == kKindListRow) {
                startRowDrag(x, y);
            }
            // Set for every pressed element, row or not, so a drag is tried once per press.
            // Without an image, later moves stop at the null check below.
            m_dragging = true;
        }
        return;
    }
    if (m_dragImage == nullptr || m_dragRow == nullptr) {
        return;
    }
    moveDragImage(x, y);
    GuiList* list = dragListAt(x, y);
    // Only lists that share the source list's drag image show where the row would land.
    if (list != nullptr && m_dragList != nullptr && list->dragImageKey == m_dragList->dragImageKey) {
        list->updateDropIndicator(x, y);
    }
    // The pointer has left the previous list, so its indicator must go before the new one is
    // remembered.
    if (list != m_hoverList && m_hoverList != nullptr) {
        m_hoverList->hideDropIndicator();
    }
    m_hoverList = list;
}

void GuiScreen::drop(double x, double y)
{
    // Parks the image one width to the left of its parent's origin as well as hiding it.
    m_dragImage->setElement("_x", -m_dragImage->getElementDouble("_width", 0.0));
    m_dragImage->setElement("_y", 0.0);
    m_dragImage->setElement("_visible", false);
    m_dragRow->setElement("_alpha", 100.0);
    GuiList* target = dragListAt(x, y);
    // The source list's flags decide what a drop may do, not the target's. With 0x18 a row can be
    // dropped in its own list or outside, while a drop on another list calls no hook.
    const std::uint32_t flags = m_dragList->flags;
    if (target == m_dragList) {
        if ((flags & kDropInList) != 0) {
            onDropInList(m_dragList, m_dragRow, m_dragList->dropIndex);
        }
    } else if (target != nullptr) {
        if ((flags & kDropOnOtherList) != 0) {
            onDropOnOtherList(m_dragList, m_dragRow, target, target->dropIndex);
        }
    } else if ((flags & kDropOutside) != 0) {
        onDropOutside(m_dragList, m_dragRow);
    }
    if (m_hoverList != nullptr) {
        m_hoverList->setElement("marker._visible", false);
        m_hoverList = nullptr;
    }
}

// Other buttons leave a running drag alone. The left one clears the whole drag state even after a
// plain click, since m_dragging may be set with no row or image behind it.
bool GuiScreen::onMouseUp(std::int32_t button, double x, double y)
{
    if (button != kLeftButton) {
        return false;
    }
    if (m_dragging && m_dragList != nullptr && m_dragRow != nullptr && m_dragImage != nullptr) {
        drop(x, y);
    }
    m_dragList = nullptr;
    m_dragRow = nullptr;
    m_dragImage = nullptr;
    m_dragging = false;
    m_pressedElement = nullptr;
    return false;
}

} // namespace NGFxGUI
