/*
 * Runs the common life of a generic dialog: find its elements, fill them, fit the background to
 * the message, centre the result and pass the player's answer to the host. bindElements() drives
 * this in a fixed order, with fill() and layout() as the steps derived dialogs replace. Texts and
 * values come through the player's DialogHost, with plain fallbacks when there is none. Positions
 * live in the movie's "dialog" clip and are read back from it, so each step builds on what the
 * previous one wrote.
 */
#include "services/gui/Dialogs/GuiGenericDialog.h"

#include "services/gui/GuiTooltipp.h"

#include "core/TextPlaceholders.h"
#include "core/WideString.h"
#include "l10n/L10n.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"

#include <cstdio>

namespace NGFxGUI {

std::u16string DialogHost::text(const char* id) { return std::u16string(Core::fromTextId(id).view()); }

// Replaces each occurrence of the placeholder with plain digits: "%1 / %1" with 500 gives "500 /
// 500". The search resumes behind the inserted number, so inserted text is not scanned again. The
// index must be 0 to 9, since it becomes a single character.
std::u16string DialogHost::insertNumber(std::u16string text, std::int64_t value, int index)
{
    std::u16string placeholder = u"%";
    placeholder += static_cast<char16_t>(u'0' + index);
    const std::u16string number = asciiText(std::to_string(value));
    for (std::size_t at = text.find(placeholder); at != std::u16string::npos; at = text.find(placeholder, at + number.size())) {
        text.replace(at, placeholder.size(), number);
    }
    return text;
}

std::u16string DialogHost::decimalText(std::u16string text, float value)
{
    char digits[32];
    // The cast cuts toward zero, so 2.9 becomes "2".
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    return replaceArgs(text, {asciiText(digits)});
}

// Widens byte by byte, which is right for ASCII only; UTF-8 text with multi-byte characters would
// come out garbled.
std::u16string asciiText(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string replaceArgs(std::u16string_view text, std::initializer_list<std::u16string> args)
{
    Core::WideString wide(text);
    Core::textReplaceArgs(wide, Core::TextArgList(args));
    return std::u16string(wide.view());
}

// Works in one pass over the source, so the ampersand of an entity just written is not escaped a
// second time.
std::u16string escapeHtml(std::u16string_view text)
{
    std::u16string escaped;
    escaped.reserve(text.size());
    for (const char16_t unit : text) {
        switch (unit) {
        case u'&': escaped += u"&amp;"; break;
        case u'<': escaped += u"&lt;"; break;
        case u'>': escaped += u"&gt;"; break;
        case u'"': escaped += u"&quot;"; break;
        case u'\'': escaped += u"&#39;"; break;
        default: escaped += unit; break;
        }
    }
    return escaped;
}

std::u16string escapePeerText(std::u16string_view text) { return escapePeerText(text, kMaxPeerText); }

std::u16string escapePeerText(std::u16string_view text, std::size_t maxChars)
{
    // The cut comes before the escaping, so the cap counts source units and cannot split an
    // entity. 32 quotation marks pass the cap and grow to 192 units.
    std::u16string_view kept = text.substr(0, std::min(text.size(), maxChars));
    // Never cut a surrogate pair in two.
    if (!kept.empty() && kept.size() < text.size() && kept.back() >= 0xD800 && kept.back() <= 0xDBFF) {
        kept.remove_suffix(1);
    }
    return escapeHtml(kept);
}

GuiGenericDialog::GuiGenericDialog(const char* path) : GuiScreen(path) { setOpenSound(kOpenSound); }

GuiGenericDialog::~GuiGenericDialog() = default;

// Gives the absolute clip path: "_level0.connect2server" and "button_ok" become
// "_level0.connect2server.dialog.button_ok". The number and flag helpers below pass only the part
// from "dialog." on.
std::string GuiGenericDialog::childPath(const char* child) const
{
    return std::string(getPath()) + ".dialog." + child;
}

double GuiGenericDialog::dialogNumber(const char* member, double fallback) const
{
    return getVariableNumber((std::string("dialog.") + member).c_str(), fallback);
}

void GuiGenericDialog::setDialogNumber(const char* member, double value)
{
    setVariableNumber((std::string("dialog.") + member).c_str(), value);
}

void GuiGenericDialog::setDialogFlag(const char* member, bool value)
{
    setVariableBool((std::string("dialog.") + member).c_str(), value);
}

// Null without a player or without an installed host, so callers check the result each time.
DialogHost* GuiGenericDialog::host() const
{
    const CGFxPlayer* owner = player();
    return owner != nullptr ? owner->dialogHost : nullptr;
}

std::u16string GuiGenericDialog::text(const char* id) const
{
    if (DialogHost* dialogs = host()) {
        return dialogs->text(id);
    }
    return std::u16string(Core::fromTextId(id).view());
}

std::u16string GuiGenericDialog::textWith(const char* id, std::initializer_list<std::u16string> args) const
{
    return replaceArgs(text(id), args);
}

std::u16string GuiGenericDialog::gold(std::int64_t amount) const
{
    if (DialogHost* dialogs = host()) {
        return dialogs->insertNumber(dialogs->text("ID_GUI_NUM_PLAYER_GOLD"), amount, 1);
    }
    return asciiText(std::to_string(amount));
}

DialogFacts GuiGenericDialog::facts() const
{
    DialogHost* dialogs = host();
    // The host picks the values by the type name of the actual class, so that name must match what
    // the host expects.
    return dialogs != nullptr ? dialogs->dialogFacts(typeName()) : DialogFacts{};
}

bool GuiGenericDialog::bindElements()
{
    m_ok = createButton(childPath("button_ok").c_str(), kOkElementId, 0, kClickSound);
    m_cancel = createButton(childPath("button_cancel").c_str(), kCancelElementId, 0, kClickSound);
    m_title = createTextField(childPath("title").c_str());
    m_message = createTextField(childPath("mctext").c_str());
    // One missing element fails the whole bind before anything is filled or connected.
    if (!m_ok || !m_cancel || !m_title || !m_message) {
        return false;
    }
    // Has to precede fill(), so that the height layout() reads follows the message text.
    m_message->enableAutoHeight();
    m_width = dialogNumber("_width");
    m_height = dialogNumber("_height");
    fill();
    layout();
    // The base layout() already ends with this; the call matters for an override that does not
    // centre.
    centerOnScreen();
    GuiMovieBase* own = movie();
    if (own == nullptr) {
        return true;
    }
    own->setScreen(this);
    // The movie's list holds all the connections, including the one to the player's queue below.
    // Without a movie the dialog is filled but its buttons stay unconnected.
    own->connections().push_back(
        own->queue().connect(GuiMessage::messageId(kOkElementId, GuiMessage::kPressed), this, &GuiGenericDialog::onOkPressed));
    own->connections().push_back(own->queue().connect(GuiMessage::messageId(kCancelElementId, GuiMessage::kPressed),
                                                      this, &GuiGenericDialog::onCancelPressed));
    if (CGFxPlayer* shown = player()) {
        own->connections().push_back(shown->messageQueue().connect(CGFxPlayer::kViewportChangedMessage, this,
                                                                   &GuiGenericDialog::onDisplayChanged));
    }
    return true;
}

void GuiGenericDialog::fill()
{
    setTitleText(text("ID_GUI_WARNING"));
    setMessageText(text("ID_DASH"), true);
    if (m_ok) {
        m_ok->setTextFormatted(text("ID_GUI_OK"), GuiTextField::kAlignCenter, 0xFFFFFFu, false);
    }
    if (m_cancel) {
        m_cancel->setTextFormatted(text("ID_GUI_CANCEL"), GuiTextField::kAlignCenter, 0xFFFFFFu, false);
    }
}

void GuiGenericDialog::setTitleText(std::u16string_view titleText)
{
    if (m_title) {
        // The title is inserted into an HTML template as it stands, so text from outside must be
        // escaped by the caller.
        m_title->setHtmlText(textWith(kTitleTemplate, {std::u16string(titleText)}));
    }
}

void GuiGenericDialog::setMessageText(std::u16string_view messageText, bool blackMessage)
{
    if (!m_message) {
        return;
    }
    m_message->setHtmlText(messageText);
    // Forces black over the whole message; with false, colours set by the markup remain.
    if (blackMessage) {
        m_message->setTextColor(0);
    }
    m_message->setAlignment(GuiTextField::kAlignCenter);
}

// An empty label leaves the button's present text. Nothing here calls layout(), so a caller
// outside fill() has to do so if the message height changes.
void GuiGenericDialog::show(std::u16string_view titleText, std::u16string_view messageText, std::u16string_view okLabel,
                            std::u16string_view cancelLabel, std::uint32_t flags, bool blackMessage)
{
    setTitleText(titleText);
    setMessageText(messageText, blackMessage);
    if (m_ok && !okLabel.empty()) {
        m_ok->setTextFormatted(okLabel, GuiTextField::kAlignCenter, 0xFFFFFFu, false);
    }
    if (m_cancel && !cancelLabel.empty()) {
        m_cancel->setTextFormatted(cancelLabel, GuiTextField::kAlignCenter, 0xFFFFFFu, false);
    }
    setButtons(flags);
}

void GuiGenericDialog::setButtons(std::uint32_t flags)
{
    // A lone button moves midway between the two: with OK at 100 and Cancel at 200 it lands at
    // 150. The positions are read live and not restored, so both buttons should still be at their
    // original places.
    const auto midpoint = [this] { return (dialogNumber("button_ok._x") + dialogNumber("button_cancel._x")) / 2.0; };
    if ((flags & kOkButton) != 0) {
        setDialogFlag("button_ok._visible", true);
    } else {
        setDialogFlag("button_ok._visible", false);
        setDialogNumber("button_cancel._x", midpoint());
    }
    if ((flags & kCancelButton) != 0) {
        setDialogFlag("button_cancel._visible", true);
    } else {
        setDialogFlag("button_cancel._visible", false);
        setDialogNumber("button_ok._x", midpoint());
    }
    // Kept for onMouseUp(), which derives the right-click answer from it.
    m_flags = flags;
}

void GuiGenericDialog::layout()
{
    // The message's lower edge anchors everything below it: at 100, the buttons go to 125, the
    // mask becomes 153 high and the lower edge piece moves to 133.
    const double bottom = dialogNumber("mctext._y") + dialogNumber("mctext._height");
    setDialogNumber("button_ok._y", bottom + 25.0);
    setDialogNumber("button_cancel._y", bottom + 25.0);
    setDialogNumber("bg.mask._height", bottom + 53.0);
    setDialogNumber("bg.middle._height", bottom - 27.0);
    setDialogNumber("bg.bottom._y", bottom + 33.0);
    centerOnScreen();
}

void GuiGenericDialog::centerOnScreen()
{
    const CGFxPlayer* shown = player();
    if (shown == nullptr) {
        return;
    }
    // Converts display pixels to movie units: 1920 pixels at scale 1.5 are 1280 units, so a dialog
    // 400 wide gets x = 440. A scale of zero or less counts as 1.
    const double scale = shown->uiScale > 0.0 ? shown->uiScale : 1.0;
    const auto width = static_cast<std::uint32_t>(shown->displayWidth / scale);
    const auto height = static_cast<std::uint32_t>(shown->displayHeight / scale);
    // The height comes from the lower edge piece, which layout() moves, so centring must follow
    // it.
    const double bottom = dialogNumber("bg.bottom._y") + dialogNumber("bg.bottom._height");
    setDialogNumber("_x", static_cast<double>(static_cast<std::int64_t>(width / 2.0 - m_width / 2.0)));
    setDialogNumber("_y", static_cast<double>(static_cast<std::int64_t>(height / 2.0 - bottom / 2.0)));
}

// Only reports the answer, with the movie telling the host which dialog it belongs to; closing is
// not done here.
void GuiGenericDialog::answerOk()
{
    if (DialogHost* dialogs = host()) {
        dialogs->answerDialog(movie(), true);
    }
}

void GuiGenericDialog::answerCancel()
{
    if (DialogHost* dialogs = host()) {
        dialogs->answerDialog(movie(), false);
    }
}

void GuiGenericDialog::onOkPressed(const Core::Message&) { answerOk(); }

void GuiGenericDialog::onCancelPressed(const Core::Message&) { answerCancel(); }

void GuiGenericDialog::onDisplayChanged(const Core::Message&) { centerOnScreen(); }

bool GuiGenericDialog::onMouseUp(std::int32_t button, double x, double y)
{
    GuiScreen::onMouseUp(button, x, y);
    // A right click means Cancel if that button is shown, otherwise OK; with neither shown it
    // gives no answer. The result is true for any button, whatever the base returned.
    if (button == kRightMouseButton) {
        if ((m_flags & kCancelButton) != 0) {
            answerCancel();
        } else if ((m_flags & kOkButton) != 0) {
            answerOk();
        }
    }
    return true;
}

void GuiGenericDialog::releaseClip()
{
    // A dialog's end leaves no tooltip of what lay under it.
    GuiTooltipp::hide(GuiTooltipp::mouseTooltip(), -1);
    GuiTooltipp::hide(GuiTooltipp::infoTooltip(), -1);
    GuiScreen::releaseClip();
}

} // namespace NGFxGUI
