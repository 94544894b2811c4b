/*
 * Binds a headline and an info text below one clip path, both centred and empty at first, and lets
 * the headline be set and the text's lower edge be read. The fields exist only after bindClip(),
 * so the other methods check for them.
 */
#include "services/gui/GuiTitledText.h"

#include "services/gui/Elements/GuiTextField.h"

#include <string>

namespace NGFxGUI {

GuiTitledText::GuiTitledText(const char* path) : GuiGroupElement(path) {}

GuiTitledText::~GuiTitledText() = default;

void GuiTitledText::bindClip()
{
    GuiGroupElement::bindClip();
    const std::string path = getPath();
    m_headline = Core::RefPtr<GuiTextField>(createTextField((path + ".headline").c_str()));
    if (m_headline) {
        m_headline->setTextFormatted(u"", GuiTextField::kAlignCenter, kHeadlineColour, false);
    }
    m_text = Core::RefPtr<GuiTextField>(createTextField((path + ".text_info").c_str()));
    if (m_text) {
        m_text->setTextFormatted(u"", GuiTextField::kAlignCenter, 0, false);
        m_text->setApplySize();
        // Fitting needs a real clip to measure, so it is skipped when the text's clip isn't a
        // display object.
        if (m_text->fitEnabled() && m_text->clip().isDisplayObject()) {
            m_text->autoSize();
        }
        m_text->setText(u"");
        m_text->setTextColor(0);
    }
    if (m_headline) {
        m_headline->setText(u"");
        m_headline->setTextColor(kHeadlineColour);
    }
}

void GuiTitledText::setHeadline(std::u16string_view text)
{
    if (m_headline) {
        m_headline->setHtmlText(text);
        m_headline->setTextColor(kHeadlineColour);
    }
}

// Lower edge in the parent clip's coordinates, such as 40 + 60 = 100; 0 without a text field.
double GuiTitledText::textBottom() const
{
    if (!m_text) {
        return 0.0;
    }
    return m_text->getElementDouble("_y", 0.0) + m_text->getElementDouble("_height", 0.0);
}

} // namespace NGFxGUI
