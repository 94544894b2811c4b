#pragma once
// The number field: an integer between a minimum and a maximum with minus and plus buttons and
// a text the player may type into; it reports every change and plays a step sound.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiFocusElement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace NGFxGUI {

class GuiValueControl : public GuiFocusElement {
    NGFXGUI_TYPE(GuiValueControl, GuiFocusElement)

public:
    // Options.
    static constexpr std::uint32_t kShowMax = 0x1;
    static constexpr std::uint32_t kNegative = 0x2;
    static constexpr std::uint32_t kGroupSeparators = 0x8;
    static constexpr std::int32_t kWrap = 1;
    static constexpr const char16_t* kMaxText = u"MAX";
    static constexpr std::int32_t kKeyLeft = 37;
    static constexpr std::int32_t kKeyRight = 39;

    GuiValueControl(std::int32_t elementId, std::int32_t tooltipId, const char* path, std::int32_t wrap,
                    std::uint32_t options);
    ~GuiValueControl() override;

    void bindClip() override;
    void onFocusableChanged(bool focusable) override;
    bool onKeyDown(std::int32_t key) override;
    bool onMouseWheel(double delta) override;
    // After every change; whether the player made it.
    virtual void onChanged(bool) {}

    void setRange(std::int32_t minimum, std::int32_t maximum);
    // No report.
    void setValue(std::int32_t value);
    void setValueNotify(std::int32_t value);
    void stepDown();
    void stepUp();
    // A change while the player edits the text cancels the edit.
    void setTooltipId(std::int32_t id);
    void setSound(const char* name);

    // The typed text as a number: an optional sign, then digits; dots are skipped.
    static std::optional<std::int32_t> parseTyped(std::u16string_view text);
    // The characters the text takes for the range and options.
    static std::int32_t maxCharsFor(std::int32_t minimum, std::int32_t maximum, std::uint32_t options);

    std::int32_t value() const { return m_value; }
    std::int32_t minimum() const { return m_minimum; }
    std::int32_t maximum() const { return m_maximum; }
    GuiButton* minusButton() const { return m_minus.get(); }
    GuiButton* plusButton() const { return m_plus.get(); }
    GuiButton* maskArea() const { return m_mask.get(); }
    GuiTextInput* textInput() const { return m_text.get(); }

    std::int32_t step = 1;

private:
    void playStepSound() const;
    void updateButtons();
    void writeText();
    void applyTyped();

    void onMinusPressed(const Core::Message&);
    void onPlusPressed(const Core::Message&);
    void onHover(const Core::Message&);
    void onPartWheel(const Core::Message& message);
    void onConfirmed(const Core::Message&);
    void onCancelled(const Core::Message&);

    std::string m_sound;
    std::int32_t m_wrap;
    std::uint32_t m_options;
    std::int32_t m_value = 0;
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = 100;
    Core::RefPtr<GuiButton> m_minus;
    Core::RefPtr<GuiButton> m_plus;
    Core::RefPtr<GuiButton> m_mask;
    Core::RefPtr<GuiTextInput> m_text;
};
static_assert(GuiValueControl::kTypeId == 0x7571CA18u);

} // namespace NGFxGUI
