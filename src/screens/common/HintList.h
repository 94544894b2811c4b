#pragma once
// The HUD's hint strip: one record per advisor hint (its kind picks the logbook or the chronicle
// icon; its text slides in from the left and its icon fades in), and the row element of the
// strip, whose text mask presses the row.
#include "core/RefPtr.h"
#include "screens/common/ClipListElement.h"
#include "services/gui/Elements/GuiList.h"

#include <cstdint>

namespace NGFxGUI {

class HintListItem : public GuiListItem {
public:
    static constexpr const char* kTypeName = "HintListItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);
    // Kinds 0 and 2 show the logbook icon, 1 the chronicle icon.
    static constexpr std::int32_t kChronicleHint = 1;
    static constexpr double kStartX = -212.0;
    static constexpr std::int32_t kIdleAnimation = 5;

    HintListItem(std::int32_t id, const char16_t* text, std::int32_t kind);
    ~HintListItem() override;

    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : GuiListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override
    {
        return id == kTypeId ? this : GuiListItem::cast(id);
    }
    // Reads the icon's alpha and the text's x back from the row.
    void storePosition(const GuiListElement* row);

    std::int32_t kind = 0;
    double textX = kStartX;
    double iconAlpha = 0.0;
    std::int32_t textAnimation = kIdleAnimation;
    std::int32_t iconAnimation = kIdleAnimation;
};
static_assert(HintListItem::kTypeId == 0x7BD7BB0Eu);

class HintListElement : public ClipListElement {
    NGFXGUI_TYPE(HintListElement, ClipListElement)

public:
    static constexpr std::int32_t kElementKind = 7;
    // Below the row's "button_set".
    static constexpr const char* kMaskClip = "mctext.button_mask";

    HintListElement(const char* path, std::int32_t elementId);

    GuiButton* mask() const { return m_mask.get(); }

private:
    void bindChildren() override;
    void releaseChildren() override;
    void onMaskPressed(const Core::Message&);

    Core::RefPtr<GuiButton> m_mask;
};
static_assert(HintListElement::kTypeId == 0x2076D422u);

} // namespace NGFxGUI
