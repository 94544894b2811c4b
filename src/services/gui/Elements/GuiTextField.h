#pragma once
// The text field control, bound to a clip with a child text field "textfeld": plain or HTML
// text, alignment, colour and filters, and the fitting of the clip to the text (growing with
// it, or cutting it with the localised ellipsis when it does not fit). The utility variant
// also moves its parent clip so that the parent stays anchored while the text grows.

#include "platform/movie/Value.h"
#include "services/gui/GuiFocusElement.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace NGFxGUI {

class GuiTextField : public GuiFocusElement {
    NGFXGUI_TYPE(GuiTextField, GuiFocusElement)

public:
    static constexpr std::uint32_t kAlignLeft = 0;
    static constexpr std::uint32_t kAlignRight = 1;
    static constexpr std::uint32_t kAlignCenter = 2;
    static constexpr std::array<const char*, 3> kAlignNames = {"left", "right", "center"};
    static constexpr const char* kChildName = "textfeld";
    static constexpr const char* kEllipsisId = "ID_TEXTFIELD_DOTS";
    // The most characters one fitting cuts.
    static constexpr int kMaxCutPasses = 100;
    // What auto width adds to the text's width.
    static constexpr double kWidthMargin = 8.0;
    // The font size for the height when the text formats give none.
    static constexpr double kFallbackFontSize = 4.0;

    explicit GuiTextField(const char* path);
    ~GuiTextField() override;

    void bindClip() override;
    void releaseClip() override;

    void setText(std::u16string_view text);
    void setHtmlText(std::u16string_view text);
    void setHtmlTextColored(std::u16string_view text, std::uint32_t colour);
    // Text, alignment, colour and auto width with one refit at the end.
    void setTextFormatted(std::u16string_view text, std::uint32_t alignment, std::uint32_t colour, bool autoWidth);
    void setTextColor(std::uint32_t colour);
    void setAlignment(std::uint32_t alignment);
    void setVerticalAlignCenter();
    void setAutoWidth(bool autoWidth);
    void enableAutoHeight();
    // A height of -1 leaves the height free.
    void setSize(double width, double height);
    void storeSize();
    void setBlurFilter(double x, double y, double strength);
    void setShadowFilter(double blurX, double blurY, double strength, double angle, double distance,
                         std::uint32_t colour, double alpha);
    // Fits the clip to the text, or the text to the clip.
    void autoSize();

    const std::u16string& text() const { return m_text; }
    bool isHtml() const { return m_html; }
    bool fitEnabled() const { return m_fitEnabled; }
    bool autoWidth() const { return m_autoWidth; }
    bool autoHeight() const { return m_autoHeight; }
    bool appliesSize() const { return m_applySize; }
    // The next fitting applies the clip's size again.
    void setApplySize() { m_applySize = true; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    std::uint32_t alignment() const { return m_alignment; }
    const movie::Value& child() const { return m_child; }

protected:
    // Members of the child text field; writes to a missing child are reported.
    movie::Value childMember(const char* member) const;
    double childNumber(const char* member, double fallback) const;
    bool childFlag(const char* member) const;
    void setChildMember(const char* member, const movie::Value& value);
    void storeText(std::u16string_view text, bool html);
    void replaceText(std::u16string text) { m_text = std::move(text); }
    // Writes the stored text to the child, as HTML or plain.
    void writeText();

private:
    double fontSize();
    void applyPlainAlignment();
    void cutToFit();

    std::u16string m_text;
    bool m_html = false;
    bool m_fitEnabled = false;
    bool m_autoWidth = false;
    bool m_autoHeight = false;
    bool m_applySize = false;
    double m_x = 0.0;
    double m_y = 0.0;
    double m_boundWidth = 0.0;
    double m_boundHeight = 0.0;
    double m_width = 0.0;
    double m_height = 0.0;
    double m_childWidth = 0.0;
    double m_childHeight = 0.0;
    std::uint32_t m_alignment = kAlignLeft;
    movie::Value m_child;
};
static_assert(GuiTextField::kTypeId == 0x393EBB64u);

// A text field that keeps its parent clip anchored: anchor 1 holds the left edge (the text is
// left-aligned), any other the right edge; the placement mode picks how the parent moves.
class GuiTextFieldUtility : public GuiTextField {
public:
    GuiTextFieldUtility(const char* path, std::int32_t anchor, std::uint32_t placement);

    // Reads the parent's width and position as they are now.
    void readParent();
    // The same, for list elements that bind their clips again.
    void readParentBounds() { readParent(); }
    // A utility field at the path, anchored at its right edge, registered with the movie under
    // its path's key; none without a movie or when the movie refuses it.
    static GuiTextFieldUtility* createOnMovie(const char* path, GuiMovieBase* movie);
    using GuiTextField::setText;
    void setText(std::u16string_view text, std::uint32_t colour);

    double parentX() const { return m_parentX; }
    double parentWidth() const { return m_parentWidth; }

private:
    double m_parentWidth = 0.0;
    double m_parentStartX = 0.0;
    double m_parentX = 0.0;
    std::int32_t m_anchor = 0;
    std::uint32_t m_placement = 0;
};

} // namespace NGFxGUI
