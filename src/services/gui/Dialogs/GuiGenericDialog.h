#pragma once
// The game's small modal message and question box: a title, a centred message and at most two
// buttons (OK and Cancel) in its own movie, bound to "_level0.generic_dialog". Each dialog kind
// is a class derived from this one that differs only in its fill; the answer goes to the dialog
// host the GUI player carries, which hands it to the proxy that asked.

#include "core/RefPtr.h"
#include "services/gui/Dialogs/DialogHost.h"
#include "services/gui/GuiScreen.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Core {
class Message;
} // namespace Core

namespace NGFxGUI {

class GuiButton;
class GuiTextField;

class GuiGenericDialog : public GuiScreen {
    NGFXGUI_TYPE(GuiGenericDialog, GuiScreen)

public:
    // Button flags.
    static constexpr std::uint32_t kOkButton = 1;
    static constexpr std::uint32_t kCancelButton = 2;
    static constexpr std::int32_t kOkElementId = 1;
    static constexpr std::int32_t kCancelElementId = 2;
    static constexpr std::int32_t kRightMouseButton = 2;
    static constexpr const char* kOpenSound = "vl/gui/popup/open";
    static constexpr const char* kClickSound = "vl/gui/menu/buttonPress";
    static constexpr const char* kTitleTemplate = "ID_HTML_TMPL_CENTER_BOLD";
    // The colour texts of an affordable and of a too dear price.
    static constexpr const char16_t* kAffordableColour = u"000000";
    static constexpr const char16_t* kTooDearColour = u"990000";

    // The path is the dialog's clip ("_level0.generic_dialog"); its elements lie under "dialog".
    explicit GuiGenericDialog(const char* path);
    ~GuiGenericDialog() override;

    void releaseClip() override;
    bool onMouseUp(std::int32_t button, double x, double y) override;
    bool bindElements() override;

    // Writes title, message and labels; the classes end with setButtons.
    virtual void fill();
    void setButtons(std::uint32_t flags);
    virtual void layout();
    void centerOnScreen();

    // The answers, as the buttons give them.
    void answerOk();
    void answerCancel();

    GuiButton* okButton() const { return m_ok.get(); }
    GuiButton* cancelButton() const { return m_cancel.get(); }
    GuiTextField* title() const { return m_title.get(); }
    GuiTextField* message() const { return m_message.get(); }
    std::uint32_t buttonFlags() const { return m_flags; }
    double dialogWidth() const { return m_width; }
    double dialogHeight() const { return m_height; }

protected:
    // The host of the dialog's player, or none.
    DialogHost* host() const;
    std::u16string text(const char* id) const;
    // The text of the id with "%1".."%n" replaced by the arguments.
    std::u16string textWith(const char* id, std::initializer_list<std::u16string> args) const;
    std::u16string gold(std::int64_t amount) const;
    DialogFacts facts() const;

    // The fill pattern: the title through the bold template, the message (textColor 0 unless
    // the movie's colour is kept), centred, the labels (empty: left as it is), then the flags.
    void show(std::u16string_view titleText, std::u16string_view messageText, std::u16string_view okLabel,
              std::u16string_view cancelLabel, std::uint32_t flags, bool blackMessage = true);
    void setTitleText(std::u16string_view titleText);
    void setMessageText(std::u16string_view messageText, bool blackMessage);

    // "dialog.<member>" of the dialog's clip.
    double dialogNumber(const char* member, double fallback = 0.0) const;
    void setDialogNumber(const char* member, double value);
    void setDialogFlag(const char* member, bool value);
    // The element path of "<path>.dialog.<child>".
    std::string childPath(const char* child) const;

private:
    void onOkPressed(const Core::Message&);
    void onCancelPressed(const Core::Message&);
    void onDisplayChanged(const Core::Message&);

    Core::RefPtr<GuiButton> m_ok;
    Core::RefPtr<GuiButton> m_cancel;
    Core::RefPtr<GuiTextField> m_title;
    Core::RefPtr<GuiTextField> m_message;
    double m_width = 0.0;
    double m_height = 0.0;
    std::uint32_t m_flags = 0;
};
static_assert(GuiGenericDialog::kTypeId == 0x35AFD539u);

// The HTML text's specials escaped (&, <, >, ", ').
std::u16string escapeHtml(std::u16string_view text);
// The text with "%1".."%n" replaced by the arguments.
std::u16string replaceArgs(std::u16string_view text, std::initializer_list<std::u16string> args);
std::u16string asciiText(std::string_view text);

} // namespace NGFxGUI
