#pragma once
// The window of the saved trade routes: in save mode the player names the selected vehicle's
// route and stores it, in load mode he picks a stored route for the vehicle; in both he may
// delete a stored route. The routes, their files and the questions before a load, an overwrite
// or a delete belong to the trade-route proxy; the screen shows the list and hands the choice on.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "screens/common/ClipListElement.h"
#include "screens/common/ScreenPlacement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiScreen.h"

#include <cstdint>
#include <string>

namespace Client {
class UiProxyAutoTrade;
} // namespace Client

namespace NGFxGUI {

// One saved route: the base record's text is its name.
class TradeRouteLoadSaveItem : public GuiListItem {
public:
    static constexpr const char* kTypeName = "TradeRouteLoadSaveItem";
    static constexpr std::uint32_t kTypeId = typeIdOf(kTypeName);

    TradeRouteLoadSaveItem(std::int32_t id, const char16_t* name, std::int32_t stops, std::int32_t options);

    void fillRow(GuiListElement* row, bool force) override;
    std::uint32_t typeId() const override { return kTypeId; }
    const char* typeName() const override { return kTypeName; }
    GuiListItem* cast(std::uint32_t id) override { return id == kTypeId ? this : GuiListItem::cast(id); }
    const GuiListItem* cast(std::uint32_t id) const override
    {
        return id == kTypeId ? this : GuiListItem::cast(id);
    }

    std::int32_t stopCount = 0;
    std::int32_t options = 0;
};

// A row of the list: the name, the number of stops and the route's options word.
class TradeRouteLoadSaveElement : public ClipListElement {
    NGFXGUI_TYPE(TradeRouteLoadSaveElement, ClipListElement)

public:
    static constexpr std::int32_t kElementKind = 7;

    using ClipListElement::ClipListElement;

    GuiTextField* townsText() const { return m_towns.get(); }
    GuiTextField* timeText() const { return m_time.get(); }

private:
    void bindChildren() override;
    void releaseChildren() override;

    Core::RefPtr<GuiTextField> m_towns;
    Core::RefPtr<GuiTextField> m_time;
};

class GuiTradeRouteLoadSave : public GuiScreen {
    NGFXGUI_TYPE(GuiTradeRouteLoadSave, GuiScreen)

public:
    static constexpr std::uint32_t kWindow = 40;
    static constexpr std::int32_t kRows = 12;
    static constexpr std::uint32_t kListFlags = 0x204;
    static constexpr double kTrackLength = 620.0;
    static constexpr std::int32_t kMaxNameLength = 30;
    static constexpr std::int32_t kCloseKey = static_cast<std::int32_t>(0x8BD2A90Cu);
    static constexpr std::uint32_t kHeadlineColour = 0xDBBF7E;
    static constexpr std::uint32_t kHintColour = 0x6B6559;
    static constexpr std::uint32_t kConfirmedColour = 0x808080;

    // What the window is given: the trade-route proxy that holds the saved routes, the mode and
    // the questions.
    struct Context {
        Client::UiProxyAutoTrade& routes;
    };

    GuiTradeRouteLoadSave(const char* path, const Context& context);
    ~GuiTradeRouteLoadSave() override;

    bool bindElements() override { return init(); }
    bool onMouseUp(std::int32_t button, double x, double y) override;
    void releaseClip() override;

    bool init();
    void fillRouteList();
    void updateSelection();
    void onNameChanged();
    void confirm();
    void updateLayout();

    bool saveMode() const;
    std::int32_t selectedIndex() const { return m_selectedIndex; }
    GuiList* list() const { return m_list.get(); }
    GuiTextInput* nameInput() const { return m_name.get(); }
    GuiButton* saveButton() const { return m_save.get(); }
    GuiButton* deleteButton() const { return m_delete.get(); }

    // The name with blanks, tabs, carriage returns and line feeds taken from both ends.
    static std::u16string trimmedName(std::u16string_view name);

private:
    void showHint();
    void centre();

    void onExitPressed(const Core::Message&);
    void onSavePressed(const Core::Message&);
    void onDeletePressed(const Core::Message&);
    void onNameFocus(const Core::Message&);
    void onNameConfirmed(const Core::Message&);
    void onNameEdited(const Core::Message&);
    void onListChanged(const Core::Message&);
    void onRoutesChanged(const Core::Message&);
    void onViewportChanged(const Core::Message&);

    Context m_context;
    std::int32_t m_selectedIndex = -1;
    DialogSize m_dialog;
    double m_textInfoBottom = 0.0;

    Core::RefPtr<GuiButton> m_exit;
    Core::RefPtr<GuiButton> m_save;
    Core::RefPtr<GuiButton> m_delete;
    Core::RefPtr<GuiTextField> m_headline;
    Core::RefPtr<GuiTextField> m_info;
    Core::RefPtr<GuiTextInput> m_name;
    Core::RefPtr<GuiList> m_list;
};

} // namespace NGFxGUI
