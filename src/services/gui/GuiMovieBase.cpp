/*
 * Runs one loaded movie on behalf of the GUI: it owns the view, the elements that stand for its
 * clips and a pointer to the active screen. Elements are stored under the crc32 of their clip
 * path, and a call from the movie's scripts finds its element through the same key. Input enters
 * through the handle functions and goes to the view or the active screen; the scripts answer
 * through Callback, where a numeric code picks the element or screen method to run. A view has to
 * be attached before onLoaded, because the scale and the screens' bindings are applied there.
 * close releases the clips, while the destructor cuts the remaining links back to this object.
 */
#include "services/gui/GuiMovieBase.h"

#include "core/Report.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiCursorManagerBase.h"
#include "services/gui/GuiExternalInterface.h"
#include "services/gui/GuiScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace NGFxGUI {

namespace {

constexpr const char* kSource = ".\\Elements\\GuiMovieBase";
constexpr const char* kPadVariable = "_level0.__system_CurrentPad";
constexpr const char* kTextFieldSuffix = ".textfeld"; // 9 characters
constexpr const char* kHitMaskSuffix = ".hitmask";    // behind the 11 of "button_set" and its dot
constexpr std::size_t kTextFieldCut = 9;
// 19 is the 11 characters of ".button_set" plus the 8 of ".hitmask", so cutting both leaves the
// path of the button itself.
constexpr std::size_t kHitMaskCut = 19;
constexpr char16_t kEnter = 13;
constexpr char16_t kEscape = 27;

bool endsWith(std::string_view text, std::string_view suffix)
{
    // The size test has to come first: for a shorter text the subtraction would wrap around and
    // substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The arguments of one call, read as the codes want them.
class Arguments {
public:
    // A null array counts as empty, so the index checks below also cover a call without arguments.
    Arguments(const movie::Value* args, std::uint32_t count) : m_args(args), m_count(args != nullptr ? count : 0) {}

    std::uint32_t count() const { return m_count; }
    bool isNumber(std::uint32_t i) const { return i < m_count && m_args[i].isNumber(); }
    bool isString(std::uint32_t i) const { return i < m_count && m_args[i].isString(); }
    bool isBool(std::uint32_t i) const { return i < m_count && m_args[i].isBool(); }
    double number(std::uint32_t i) const
    {
        // NaN and infinities become 0 like a missing argument, which keeps them out of the
        // coordinate arithmetic and the integer conversion.
        return isNumber(i) && std::isfinite(m_args[i].toNumber()) ? m_args[i].toNumber() : 0.0;
    }
    // Truncated; 0 when missing or not a number.
    std::int32_t integer(std::uint32_t i) const
    {
        // 3.9 gives 3 and -3.9 gives -3. The clamp comes before the cast because converting a
        // double outside the int32 range is undefined; 5e9 therefore ends as 2147483647.
        const double value = std::trunc(number(i));
        return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
    }
    std::string text(std::uint32_t i) const { return isString(i) ? m_args[i].toUtf8() : std::string(); }
    bool flag(std::uint32_t i) const { return isBool(i) && m_args[i].toBool(); }

private:
    const movie::Value* m_args;
    std::uint32_t m_count;
};

} // namespace

GuiMovieBase::GuiMovieBase(std::int32_t order, std::int32_t layer, Client::UiProxySet* owner, CGFxPlayer* player)
    : m_order(order), m_layer(layer), m_handler(Core::makeRef<GuiExternalInterface>(this)),
      m_queue(Core::makeRef<Core::MessageQueue>()), m_owner(owner), m_player(player)
{
}

GuiMovieBase::~GuiMovieBase()
{
    // The order matters: connections go first so that no message arrives during teardown, then the
    // elements lose their movie pointer, then the view loses its handler before it is destroyed.
    // The handler is reference counted and may outlive this object, so its pointer back is cleared
    // last.
    m_connections.clear();
    // Elements that live on elsewhere no longer name this movie.
    for (auto& [key, element] : m_elements) {
        element->setMovie(nullptr);
    }
    m_elements.clear();
    if (m_instance) {
        m_instance->setExternalInterface(nullptr);
    }
    m_instance.reset();
    m_handler->setMovie(nullptr);
}

bool GuiMovieBase::isVisible() const { return m_instance && m_instance->isVisible(); }

// Returns the visibility before the call, so a caller can restore it later. Without a view the
// result is false and the request is not remembered.
bool GuiMovieBase::setVisible(bool visible)
{
    if (!m_instance) {
        return false;
    }
    const bool previous = m_instance->isVisible();
    m_instance->setVisible(visible);
    return previous;
}

GuiElement* GuiMovieBase::addElement(GuiElement* element, std::uint32_t key)
{
    if (element == nullptr) {
        return nullptr;
    }
    // Adding the same element again under its key succeeds without binding it a second time.
    const auto found = m_elements.find(key);
    if (found != m_elements.end()) {
        if (found->second.get() == element) {
            return element;
        }
        // Two elements under one key (the same path twice, or two paths of one key): the second
        // is refused, the movie and the first element go on.
        Core::raiseReport(kReportChannel, kSource, __LINE__, "NGFxGUI::GuiMovieBase::addElement",
                          "Attempt to add element \"%s\" to movie clip again with different pointer!\n",
                          found->second->getPath());
        return nullptr;
    }
    // The map takes its own reference. bindClip runs last, when the element can already be found
    // by key and knows its movie.
    m_elements.emplace(key, element);
    element->setMovie(this);
    element->bindClip();
    return element;
}

void GuiMovieBase::addElementByPath(const char* path, GuiElement* element, bool mouseHandler, std::int32_t mask)
{
    // The key is the crc32 of the whole path, so the path must be spelled as the movie's scripts
    // report it. A refused element gets no mouse handler.
    GuiElement* added = addElement(element, crc32(path));
    if (added != nullptr && mouseHandler) {
        added->addMouseHandler(mask);
    }
}

GuiElement* GuiMovieBase::findElement(std::uint32_t key) const
{
    const auto found = m_elements.find(key);
    return found != m_elements.end() ? found->second.get() : nullptr;
}

void GuiMovieBase::attachView(std::unique_ptr<movie::MovieView> view)
{
    if (m_instance) {
        // The old view is cut off from the handler before the assignment below destroys it, so it
        // can't call back while it goes. A null view just drops the old one.
        m_instance->setExternalInterface(nullptr);
    }
    m_instance = std::move(view);
    if (m_instance) {
        m_instance->setExternalInterface(m_handler.get());
        m_instance->setVariable(kPadVariable, movie::Value(-1.0));
    }
}

std::unique_ptr<movie::MovieView> GuiMovieBase::detachView()
{
    if (m_instance) {
        m_instance->setExternalInterface(nullptr);
    }
    // Moving out leaves m_instance null, so the methods that test it do nothing until another view
    // is attached. The caller owns the result.
    return std::move(m_instance);
}

void GuiMovieBase::applyScale(double scale)
{
    // The factor is kept even without a view, because Callback divides mouse coordinates by it.
    // The movie's properties are percentages: a scale of 1.25 sets 125, and a reported x of 500
    // becomes 400 for the elements.
    m_scale = scale;
    if (m_instance) {
        m_instance->setVariable("_level0._xscale", movie::Value(scale * 100.0));
        m_instance->setVariable("_level0._yscale", movie::Value(scale * 100.0));
    }
}

void GuiMovieBase::setViewport(std::int32_t width, std::int32_t height, float scaleX, float)
{
    if (!m_instance) {
        return;
    }
    std::int32_t displayWidth = width;
    std::int32_t displayHeight = height;
    if (const CGFxPlayer* player = m_player) {
        displayWidth = player->displayWidth;
        displayHeight = player->displayHeight;
    }
    movie::Viewport viewport;
    viewport.left = 0;
    viewport.top = 0;
    viewport.width = width;
    viewport.height = height;
    // The buffer size is the part of the viewport that fits the display, never below 0. A width of
    // 1920 on a display 1280 wide keeps viewport.width at 1920 and sets bufferWidth to 1280.
    viewport.bufferWidth = std::max(0, std::min(width, displayWidth - viewport.left));
    viewport.bufferHeight = std::max(0, std::min(height, displayHeight - viewport.top));
    viewport.scale = scaleX;
    viewport.aspectRatio = 1.0f;
    m_instance->setViewport(viewport);
}

void GuiMovieBase::setScreen(GuiScreen* screen)
{
    // Null is ignored, so this can't be used to leave the movie without a screen. Setting the
    // current screen again causes no hide and show.
    if (screen == nullptr || screen == m_activeScreen) {
        return;
    }
    if (const CGFxPlayer* player = m_player; player != nullptr && player->cursorManager) {
        player->cursorManager->setCursor(GuiScreen::kCursorArrow);
    }
    // The old screen is hidden while it is still the active one; the new one is active before its
    // show runs, so calls made from show already reach it.
    if (m_activeScreen != nullptr) {
        m_activeScreen->hide();
    }
    m_activeScreen = screen;
    screen->show();
}

void GuiMovieBase::releaseTextInput()
{
    if (m_activeScreen == nullptr) {
        return;
    }
    // The input is told while the screen still names it as active, and is forgotten afterwards.
    // The keyboard is given up only if this movie holds it, so another movie's ownership stays
    // untouched.
    if (auto* input = guiCast<GuiTextInput>(m_activeScreen->activeTextInput())) {
        input->onDeactivate();
    }
    m_activeScreen->forgetActiveTextInput();
    if (CGFxPlayer* player = m_player; player != nullptr && player->keyboardOwner == this) {
        player->keyboardOwner = nullptr;
    }
}

bool GuiMovieBase::onLoaded()
{
    const CGFxPlayer* player = m_player;
    applyScale(player != nullptr ? player->uiScale : 1.0);
    // A copy: binding may add elements.
    const std::map<std::uint32_t, Core::RefPtr<GuiElement>> elements = m_elements;
    for (const auto& [key, element] : elements) {
        // The first screen that fails to bind ends the loading with false, and the screens after
        // it stay unbound. Elements added during the loop are not visited by it.
        if (auto* screen = guiCast<GuiScreen>(element.get()); screen != nullptr && !screen->bindElements()) {
            return false;
        }
    }
    return true;
}

void GuiMovieBase::onClose()
{
    if (m_activeScreen == nullptr) {
        return;
    }
    if (GuiFocusElement* focused = m_activeScreen->focusedElement()) {
        focused->unfocus();
        m_activeScreen->clearFocusedElement();
    }
    if (m_activeScreen->activeTextInput() != nullptr) {
        releaseTextInput();
    }
}

void GuiMovieBase::close()
{
    if (m_closed) {
        return;
    }
    // Set before anything else runs, so a close triggered from onClose or releaseClip returns at
    // once.
    m_closed = true;
    onClose();
    // The copy holds a reference to each element and keeps the loop valid if releaseClip changes
    // m_elements. The map itself is not emptied here.
    const std::map<std::uint32_t, Core::RefPtr<GuiElement>> elements = m_elements;
    for (const auto& [key, element] : elements) {
        if (!element->isReleased()) {
            element->releaseClip();
        }
    }
}

void GuiMovieBase::notifyElements()
{
    const std::map<std::uint32_t, Core::RefPtr<GuiElement>> elements = m_elements;
    for (const auto& [key, element] : elements) {
        element->notify();
    }
}

void GuiMovieBase::advance(float dt)
{
    // Elements run in the order of their keys, which are hashes, so nothing may depend on the
    // order they were added in. One taken out during the pass is still updated, since the copy
    // keeps it alive.
    const std::map<std::uint32_t, Core::RefPtr<GuiElement>> elements = m_elements;
    for (const auto& [key, element] : elements) {
        element->update(dt);
    }
}

void GuiMovieBase::afterDisplay()
{
    const std::map<std::uint32_t, Core::RefPtr<GuiElement>> elements = m_elements;
    for (const auto& [key, element] : elements) {
        element->afterDisplay();
    }
}

void GuiMovieBase::deactivate()
{
    if (m_activeScreen != nullptr) {
        // Focus is dropped before the message is posted, so a receiver finds the screen without a
        // focused element.
        if (GuiFocusElement* focused = m_activeScreen->focusedElement()) {
            focused->unfocus();
            m_activeScreen->clearFocusedElement();
        }
    }
    const auto message = Core::makeRef<Core::Message>(kDeactivatedMessage);
    m_queue->post(*message);
}

void GuiMovieBase::activate()
{
    const auto message = Core::makeRef<Core::Message>(kActivatedMessage);
    m_queue->post(*message);
}

// Game keys go to the active screen, where any type other than key up counts as a press. Other
// keys reach the view only while a text input is active, and then count as handled whatever the
// view does with them.
bool GuiMovieBase::handleKeyEvent(const movie::KeyEvent& event, bool gameKey)
{
    if (m_activeScreen == nullptr) {
        return false;
    }
    if (gameKey) {
        return event.type == movie::KeyEvent::kKeyUp ? m_activeScreen->onKeyRelease(event.code)
                                                     : m_activeScreen->onKeyPress(event.code);
    }
    if (m_activeScreen->activeTextInput() != nullptr && m_instance) {
        m_instance->handleKeyEvent(event);
        return true;
    }
    return false;
}

bool GuiMovieBase::handleCharEvent(char16_t character)
{
    // The view gets the character first, even without an active screen. Only Enter and Escape can
    // return true; other characters return false although the view received them.
    if (m_instance) {
        m_instance->handleCharEvent(character);
    }
    if (m_activeScreen == nullptr) {
        return false;
    }
    if (character == kEnter) {
        return m_activeScreen->confirmTextInput();
    }
    if (character == kEscape) {
        return m_activeScreen->cancelTextInput();
    }
    return false;
}

void GuiMovieBase::handleMouseEvent(const movie::MouseEvent& event)
{
    // The variable is set to 0 before the event is passed on, so scripts that react to this event
    // already see the new value.
    if (m_padResetPending != 0) {
        m_padResetPending = 0;
        if (m_instance) {
            m_instance->setVariable(kPadVariable, movie::Value(0.0));
        }
    }
    if (m_instance) {
        m_instance->handleMouseEvent(event);
    }
}

std::uint32_t GuiMovieBase::callbackKey(const char* path, std::int32_t code) const
{
    const std::string_view text(path);
    const bool mouseButtons = code == 6 || code == 7;
    const bool textCodes = code == 17 || code == 18 || code == 19;
    // Mouse and text codes may come from the text field inside an element, so the suffix is cut to
    // find the element. "shop.ok.textfeld" has 16 characters and is hashed over the first 7,
    // "shop.ok". The minimum of 10 leaves at least one character.
    if ((mouseButtons || textCodes) && text.size() >= 10 && endsWith(text, kTextFieldSuffix)) {
        return crc32n(path, static_cast<int>(text.size() - kTextFieldCut));
    }
    // Only the ".hitmask" end is compared; the 11 characters before it are taken to be
    // ".button_set". "a.button_set.hitmask" has 20 characters and yields the key of "a".
    if (mouseButtons && text.size() >= 20 && endsWith(text, kHitMaskSuffix)) {
        return crc32n(path, static_cast<int>(text.size() - kHitMaskCut));
    }
    return crc32(path);
}

// The method name carries the path of the calling clip, and argument 0 carries the code. A call
// without a numeric code is dropped silently.
void GuiMovieBase::Callback(const char* method, const movie::Value* args, std::uint32_t count)
{
    const Arguments a(args, count);
    if (a.count() == 0 || !a.isNumber(0)) {
        return;
    }
    const char* path = method != nullptr ? method : "";
    const std::int32_t code = a.integer(0);
    // The movie's scripts may close it or take elements out: what is used is held meanwhile.
    const Core::RefPtr<GuiMovieBase> self(this);
    const Core::RefPtr<GuiElement> element(findElement(callbackKey(path, code)));
    GuiFocusElement* focusElement = guiCast<GuiFocusElement>(element.get());
    const Core::RefPtr<GuiScreen> screen(m_activeScreen);
    // A scale of 0 is replaced by 1 so that the coordinate divisions below stay finite.
    const double scale = m_scale != 0.0 ? m_scale : 1.0;

    switch (code) {
    case 1: {
        // A path that already has an element is skipped here, so a script that announces its clip
        // twice doesn't trigger the report in addElement.
        if (a.count() < 2 || !a.isString(1) || findElement(crc32(path)) != nullptr) {
            return;
        }
        const std::string className = a.text(1);
        CGFxPlayer* player = m_player;
        Core::RefPtr<GuiElement> created;
        if (player != nullptr && player->hasScreenFactory(className.c_str())) {
            // adopt takes over the reference that comes with creation. It ends with this case, and
            // the one held by the map keeps the element alive.
            created = Core::RefPtr<GuiElement>::adopt(player->createByFactory(className.c_str(), path));
        } else {
            created = Core::RefPtr<GuiElement>::adopt(new GuiFocusElement(path, 0, 0));
        }
        addElement(created.get(), crc32(path));
        return;
    }
    case 2:
    case 3:
        if (screen && a.count() >= 2 && a.isNumber(1)) {
            if (code == 2) {
                screen->onKeyPress(a.integer(1));
            } else {
                screen->onKeyRelease(a.integer(1));
            }
        }
        return;
    case 4:
        if (focusElement != nullptr) {
            focusElement->fireAction();
        }
        return;
    case 5:
        if (auto* button = guiCast<GuiButton>(element.get())) {
            button->updateState();
        }
        return;
    case 6: {
        // The flag is remembered from here until the mouse up of code 7, because code 12 brings no
        // flag of its own. If argument 5 is not a bool, the earlier value stays.
        if (a.isBool(5)) {
            m_buttonFlag = a.flag(5);
        }
        const std::int32_t button = a.integer(2);
        const double x = a.number(3) / scale;
        const double y = a.number(4) / scale;
        // The element is asked first; the screen gets the press when there is no element or it
        // returns false. Code 7 works the same way.
        const bool handled = focusElement != nullptr && focusElement->onMouseDown(button, x, y, m_buttonFlag);
        if (!handled && screen) {
            screen->onMouseDown(button, x, y, m_buttonFlag);
        }
        return;
    }
    case 7: {
        const std::int32_t button = a.integer(2);
        const double x = a.number(3) / scale;
        const double y = a.number(4) / scale;
        const bool handled = focusElement != nullptr && focusElement->onMouseUp(button, x, y);
        if (!handled && screen) {
            screen->onMouseUp(button, x, y);
        }
        m_buttonFlag = false;
        return;
    }
    case 8:
        if (a.count() >= 5 && focusElement != nullptr) {
            // The coordinates are passed unscaled here, unlike in code 15, which divides them by
            // the movie scale for the screen.
            focusElement->onMouseMoveRaw(a.number(3), a.number(4), a.number(2));
        }
        return;
    case 9:
        if (screen && focusElement != nullptr) {
            // The old element is unfocused before the new one is set, even when both are the same.
            if (GuiFocusElement* focused = screen->focusedElement()) {
                focused->unfocus();
                screen->clearFocusedElement();
            }
            screen->setFocus(focusElement);
        }
        return;
    case 10:
        // Only the element that holds the focus can clear it. If code 9 for a second element
        // arrives before code 10 for the first, the second keeps its focus.
        if (screen && focusElement != nullptr && screen->focusedElement() == focusElement) {
            screen->clearFocus();
        }
        return;
    case 11:
        if (screen && a.count() >= 6 && a.isNumber(5) && std::strcmp(path, "null") != 0) {
            screen->onMouseWheel(a.number(5));
        }
        return;
    case 12:
        if (focusElement != nullptr) {
            focusElement->onPress(m_buttonFlag);
        }
        return;
    case 13:
        if (focusElement != nullptr) {
            focusElement->onRelease();
        }
        return;
    case 14:
        if (screen && focusElement != nullptr) {
            focusElement->onReleaseOutside();
            screen->clearFocus();
        }
        return;
    case 15:
        if (screen && a.count() >= 5) {
            screen->onMouseMove(a.number(3) / scale, a.number(4) / scale, a.number(2));
        }
        return;
    case 16:
        if (focusElement != nullptr) {
            focusElement->onElementCall16();
        }
        return;
    case 17:
        if (!screen) {
            return;
        }
        // A path without an element means that no known input is active, so the screen's active
        // input is cleared and the focus stays as it is.
        if (element == nullptr) {
            screen->setActiveTextInput(nullptr);
            return;
        }
        if (GuiFocusElement* focused = screen->focusedElement()) {
            focused->unfocus();
            screen->clearFocusedElement();
        }
        screen->setFocus(focusElement);
        screen->setActiveTextInput(element.get());
        return;
    case 18:
        if (!screen) {
            return;
        }
        if (element == nullptr) {
            screen->setActiveTextInput(nullptr);
            return;
        }
        if (focusElement != nullptr && screen->focusedElement() == focusElement) {
            focusElement->unfocus();
            screen->clearFocusedElement();
        }
        // releaseTextInput works on m_activeScreen, so it may run only if the screen held here is
        // still that one; the unfocus above can have changed it. The other test keeps a late call
        // from ending a different input.
        if (screen->activeTextInput() == element.get() && screen.get() == m_activeScreen) {
            releaseTextInput();
        }
        return;
    case 19:
        if (screen) {
            if (auto* input = guiCast<GuiTextInput>(element.get())) {
                input->onTextChanged();
            }
        }
        return;
    case 20:
        if (focusElement != nullptr) {
            const std::string first = a.text(1);
            const std::string third = a.text(3);
            // A missing or non-numeric argument 2 is passed as -1, not as the 0 that number would
            // return, so the element can tell it from a real 0.
            focusElement->onElementCall20(first.c_str(), a.isNumber(2) ? static_cast<float>(a.number(2)) : -1.0f,
                                          third.c_str());
        }
        return;
    case 21:
        if (focusElement != nullptr) {
            focusElement->onElementCall21(a.text(1).c_str());
        }
        return;
    case 22:
        if (focusElement != nullptr) {
            focusElement->onElementCall22(a.integer(1), a.integer(2));
        }
        return;
    case 23:
        if (focusElement != nullptr) {
            focusElement->onElementCall23(a.text(1).c_str(), a.text(2).c_str());
        }
        return;
    default:
        Core::raiseReport(kReportChannel, kSource, __LINE__, "NGFxGUI::GuiMovieBase::Callback",
                          "GuiMovieBase::Callback Unhandled Code:%d", code);
        return;
    }
}

} // namespace NGFxGUI
