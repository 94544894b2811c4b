/*
 * Gives a GUI object two ways to its movie clip. The variable functions form a full path and go
 * through the movie's view; without a view they quietly return a fallback or false. The element
 * and clip functions use the value that bindClip stored, and report an error when it is not an
 * object. Playback and handler calls are invoked by path as well, so they need a view and a path
 * but not the bound clip.
 */
#include "services/gui/GuiElement.h"

#include "core/Report.h"
#include "platform/movie/MovieView.h"
#include "services/gui/GuiMovieBase.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace NGFxGUI {

namespace {

constexpr const char* kUninitialised =
    "GuiElement: Trying to access member \"%s\" of uninitialized object. Check if the object is in the movie clip!";
constexpr const char* kSource = ".\\Elements\\GuiElement";

} // namespace

// A path that setPath refuses leaves the defaults: an empty path and the key 0xFFFFFFFF.
GuiElement::GuiElement(const char* path) { setPath(path); }

GuiElement::~GuiElement() = default;

void GuiElement::setPath(const char* path)
{
    if (path == nullptr) {
        m_key = 0xFFFFFFFFu;
        m_path.clear();
        m_pathLength = 0;
        return;
    }
    const std::size_t length = std::strlen(path);
    // At the limit of 245 characters, the 255 usable ones leave room for the dot and a member name
    // of nine.
    if (length > static_cast<std::size_t>(kMaxPath)) {
        return;
    }
    m_path.assign(path, length);
    m_pathLength = static_cast<std::int32_t>(length);
    // Path, length and key change together. Navigation in GuiFocusElement hashes its target names
    // with the same function to look elements up.
    m_key = crc32(path);
}

// The result points into m_work, which the next call on this element overwrites, so use or copy it
// before asking for another path.
const char* GuiElement::memberPath(const char* member) const
{
    if (m_path.empty()) {
        m_work.clear();
        return m_work.c_str();
    }
    m_work = m_path;
    m_work += '.';
    m_work += member != nullptr ? member : "";
    // A path of 245 characters with a member of 12 makes 258, and the last three characters are
    // cut off.
    if (m_work.size() > static_cast<std::size_t>(kPathBuffer - 1)) {
        m_work.resize(kPathBuffer - 1);
    }
    return m_work.c_str();
}

movie::MovieView* GuiElement::view() const { return m_movie != nullptr ? m_movie->instance() : nullptr; }

CGFxPlayer* GuiElement::player() const { return m_movie != nullptr ? m_movie->player() : nullptr; }

// Can be called again to bind anew: the old clip is always replaced, by an undefined value if the
// path leads to anything but a display object.
void GuiElement::bindClip()
{
    movie::MovieView* instance = view();
    const movie::Value value = instance != nullptr ? instance->getVariable(m_path) : movie::Value();
    m_clip = value.isDisplayObject() ? value : movie::Value();
    // Having a view is enough to count as not released, even when no clip was found. Callers that
    // need the clip must test clip(), as GuiCredits::bindElements does.
    if (m_movie != nullptr && instance != nullptr) {
        m_visible = getVariableBool("_visible");
        m_released = false;
    }
}

// Path, key and movie are kept, so the functions that work by path still reach the movie and
// bindClip can bind the element again.
void GuiElement::releaseClip()
{
    m_clip = movie::Value();
    m_released = true;
}

bool GuiElement::getVariableBool(const char* member) const
{
    const movie::MovieView* instance = view();
    if (instance == nullptr) {
        return false;
    }
    const movie::Value value = instance->getVariable(memberPath(member));
    // Nothing is converted: a number 1 or a text "true" reads as false.
    return value.isBool() && value.toBool();
}

double GuiElement::getVariableNumber(const char* member, double fallback) const
{
    const movie::MovieView* instance = view();
    if (instance == nullptr) {
        return fallback;
    }
    const movie::Value value = instance->getVariable(memberPath(member));
    return value.isNumber() ? value.toNumber() : fallback;
}

std::int32_t GuiElement::getVariableInteger(const char* member, std::int32_t fallback) const
{
    const double value = getVariableNumber(member, fallback);
    // Converting NaN or a value outside the range to an integer is undefined in C++, so these give
    // the fallback. Values inside are cut toward zero: 12.9 becomes 12 and -12.9 becomes -12.
    if (!std::isfinite(value) || value < -2147483648.0 || value >= 2147483648.0) {
        return fallback;
    }
    return static_cast<std::int32_t>(value);
}

bool GuiElement::setVariableBool(const char* member, bool value)
{
    movie::MovieView* instance = view();
    return instance != nullptr && instance->setVariable(memberPath(member), movie::Value(value), true);
}

bool GuiElement::setVariableNumber(const char* member, double value)
{
    movie::MovieView* instance = view();
    return instance != nullptr && instance->setVariable(memberPath(member), movie::Value(value), true);
}

bool GuiElement::setVariableInteger(const char* member, std::int32_t value)
{
    // A double holds every 32-bit integer exactly, so nothing is lost on the way.
    return setVariableNumber(member, static_cast<double>(value));
}

movie::Value GuiElement::getTextFieldText() const
{
    const movie::MovieView* instance = view();
    return instance != nullptr ? instance->getVariable(memberPath("textfeld.text")) : movie::Value();
}

// Guards the access to clip members. The caller passes its own name so that the report shows which
// function was used on an unbound element.
bool GuiElement::clipIsObject(const char* member, const char* function) const
{
    if (m_clip.isObject()) {
        return true;
    }
    Core::raiseReport(kReportChannel, kSource, __LINE__, function, kUninitialised, member != nullptr ? member : "");
    return false;
}

double GuiElement::getElementDouble(const char* member, double fallback) const
{
    if (!clipIsObject(member, "NGFxGUI::GuiElement::getElementDouble")) {
        return fallback;
    }
    const movie::Value value = m_clip.getMember(member != nullptr ? member : "");
    // A member that is not a number gives the fallback without a report; only an unusable clip is
    // reported.
    return value.isNumber() ? value.toNumber() : fallback;
}

bool GuiElement::getElementBool(const char* member) const
{
    if (!clipIsObject(member, "NGFxGUI::GuiElement::getElementBool")) {
        return false;
    }
    const movie::Value value = m_clip.getMember(member != nullptr ? member : "");
    return value.isBool() && value.toBool();
}

// There is no fallback parameter, so 0 stands for a missing clip, a member that is not a number
// and a value out of range, as well as for a real 0.
std::int32_t GuiElement::getElementInteger(const char* member) const
{
    if (!clipIsObject(member, "NGFxGUI::GuiElement::getElementInteger")) {
        return 0;
    }
    const movie::Value value = m_clip.getMember(member != nullptr ? member : "");
    // The test is symmetric, so -2147483648 also gives 0 here, while getVariableInteger accepts
    // it.
    if (!value.isNumber() || !std::isfinite(value.toNumber()) || std::fabs(value.toNumber()) >= 2147483648.0) {
        return 0;
    }
    return static_cast<std::int32_t>(value.toNumber());
}

// The setters for clip members all end here; if the clip is not an object, the value is dropped
// after the report.
void GuiElement::setElementValue(const char* member, const movie::Value& value, const char* function)
{
    if (clipIsObject(member, function)) {
        m_clip.setMember(member != nullptr ? member : "", value);
    }
}

void GuiElement::setElement(const char* member, bool value)
{
    setElementValue(member, movie::Value(value), "NGFxGUI::GuiElement::setElement");
}

void GuiElement::setElement(const char* member, double value)
{
    setElementValue(member, movie::Value(value), "NGFxGUI::GuiElement::setElement");
}

void GuiElement::setElement(const char* member, const char* value)
{
    // Narrow text is taken as UTF-8, and null is written as an empty text rather than as
    // undefined.
    setElementValue(member, movie::Value::fromUtf8(value != nullptr ? value : ""), "NGFxGUI::GuiElement::setElement");
}

void GuiElement::setElement(const char* member, const char16_t* value)
{
    setElementValue(member, movie::Value(value), "NGFxGUI::GuiElement::setElement");
}

void GuiElement::setElement(const char* member, const Core::WideString& value)
{
    setElementValue(member, movie::Value(std::u16string(value.view())), "NGFxGUI::GuiElement::setElement");
}

void GuiElement::setElementUndefined(const char* member)
{
    // The member is given an undefined value; it is not deleted from the clip.
    setElementValue(member, movie::Value(), "NGFxGUI::GuiElement::setElementUndefined");
}

double GuiElement::getClipNumber(const char* member, double fallback) const
{
    if (!clipIsObject(member, "NGFxGUI::GuiElement::getClipNumber")) {
        return fallback;
    }
    const movie::Value value = m_clip.getMember(member != nullptr ? member : "");
    return value.isNumber() ? value.toNumber() : fallback;
}

void GuiElement::setClipNumber(const char* member, double value)
{
    setElementValue(member, movie::Value(value), "NGFxGUI::GuiElement::setClipNumber");
}

// True means only that the call was made; what the movie function returned, or whether it exists,
// is not passed on.
bool GuiElement::invokeOnPath(const char* path, movie::MovieView* view, const char* method, const movie::Value* args,
                              std::size_t count)
{
    if (view == nullptr || path == nullptr || method == nullptr) {
        return false;
    }
    std::string name = path;
    name += '.';
    name += method;
    // With null arguments the count is ignored and the method is called with none.
    view->invoke(name, std::span<const movie::Value>(args, args != nullptr ? count : 0));
    return true;
}

// For the path "_level0.menu" and the child "icon", gotoAndPlay is invoked as
// "_level0.menu.icon.gotoAndPlay". The name is built in a string of its own, so the length limit
// of memberPath does not apply.
void GuiElement::invokeOn(const char* child, const char* method, const movie::Value& argument)
{
    movie::MovieView* instance = view();
    if (instance == nullptr || m_path.empty()) {
        return;
    }
    std::string path = m_path;
    if (child != nullptr) {
        path += '.';
        path += child;
    }
    invokeOnPath(path.c_str(), instance, method, &argument, 1);
}

void GuiElement::gotoAndPlay(const char* label)
{
    invokeOn(nullptr, "gotoAndPlay", movie::Value::fromUtf8(label != nullptr ? label : ""));
}

void GuiElement::gotoAndStop(const char* label)
{
    invokeOn(nullptr, "gotoAndStop", movie::Value::fromUtf8(label != nullptr ? label : ""));
}

void GuiElement::gotoAndPlayChild(const char* child, const char* label)
{
    invokeOn(child != nullptr ? child : "", "gotoAndPlay", movie::Value::fromUtf8(label != nullptr ? label : ""));
}

void GuiElement::gotoAndStopChild(const char* child, const char* label)
{
    invokeOn(child != nullptr ? child : "", "gotoAndStop", movie::Value::fromUtf8(label != nullptr ? label : ""));
}

// The frame is passed as a number, which the movie takes as a frame position; a text would be
// looked up as a label.
void GuiElement::gotoAndStopFrame(std::int32_t frame) { invokeOn(nullptr, "gotoAndStop", movie::Value(frame)); }

void GuiElement::gotoAndStopChildFrame(const char* child, std::int32_t frame)
{
    invokeOn(child != nullptr ? child : "", "gotoAndStop", movie::Value(frame));
}

// Frames count from 1, so this plays the icon from its start.
void GuiElement::restartIcon() { invokeOn("icon", "gotoAndPlay", movie::Value(1)); }

void GuiElement::addMouseHandler(std::int32_t mask)
{
    movie::MovieView* instance = view();
    if (instance == nullptr || m_path.empty()) {
        return;
    }
    // The function is called by its bare name and gets the clip's path as text, so the bound clip
    // value is not needed here.
    instance->invoke("addMovieClipMouseHandler", {movie::Value::fromUtf8(m_path), movie::Value(mask)});
}

void GuiElement::addFocusHandler()
{
    movie::MovieView* instance = view();
    if (instance == nullptr || m_path.empty()) {
        return;
    }
    // The handler goes on the text field inside the clip, the same child that getTextFieldText
    // reads.
    instance->invoke("addMovieClipFocusHandler", {movie::Value::fromUtf8(m_path + ".textfeld")});
}

void GuiElement::addInputHandler()
{
    movie::MovieView* instance = view();
    if (instance == nullptr || m_path.empty()) {
        return;
    }
    instance->invoke("addMovieClipInputHandler", {movie::Value::fromUtf8(m_path + ".textfeld")});
}

} // namespace NGFxGUI
