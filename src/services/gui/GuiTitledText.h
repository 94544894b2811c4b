#pragma once
// A small panel of a headline over a text, bound to a clip with the children "headline" and
// "text_info"; the text field fits itself to its text.

#include "core/RefPtr.h"
#include "services/gui/GuiGroupElement.h"

#include <cstdint>
#include <string_view>

namespace NGFxGUI {

class GuiTextField;

class GuiTitledText : public GuiGroupElement {
    NGFXGUI_TYPE(GuiTitledText, GuiGroupElement)

public:
    static constexpr std::uint32_t kHeadlineColour = 0xDACFBB;

    explicit GuiTitledText(const char* path);
    ~GuiTitledText() override;

    void bindClip() override;

    void setHeadline(std::u16string_view text);
    // Where the text ends: its field's "_y" + "_height".
    double textBottom() const;

    GuiTextField* headline() const { return m_headline.get(); }
    GuiTextField* text() const { return m_text.get(); }

private:
    Core::RefPtr<GuiTextField> m_headline;
    Core::RefPtr<GuiTextField> m_text;
};
static_assert(GuiTitledText::kTypeId == 0xF2BFBF9Fu);

} // namespace NGFxGUI
