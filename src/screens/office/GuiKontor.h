#pragma once
// The player's trading office in one town: five pages (private, result, store, goods and the
// administrator's orders) chosen with five page buttons over a picture, a next-town button
// that cycles through the towns where the player has offices, the guards, and the home
// relocation. Every figure comes from the office proxy and every request goes through it.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "screens/office/KontorLists.h"
#include "screens/common/ScreenPlacement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiListHorizontal.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiScreen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Client {
class UiProxyOffice;
class UiProxyTownList;
class UiProxyTrade;
} // namespace Client

namespace NGFxGUI {

class GuiKontor : public GuiScreen {
    NGFXGUI_TYPE(GuiKontor, GuiScreen)

public:
    static constexpr const char* kPath = "_level0.kontor";
    static constexpr std::int32_t kPicture = 0;
    static constexpr std::int32_t kPrivate = 1;
    static constexpr std::int32_t kResult = 2;
    static constexpr std::int32_t kStore = 3;
    static constexpr std::int32_t kGoods = 4;
    static constexpr std::int32_t kAdministrator = 5;
    static constexpr std::int32_t kNoPage = 6;
    static constexpr std::int32_t kPageButtons = 5;
    // Administrator modes.
    static constexpr std::int32_t kNoAdministrator = 0;
    static constexpr std::int32_t kBuyMode = 1;
    static constexpr std::int32_t kSellMode = 2;
    static constexpr std::int32_t kModeUnset = 3;
    // What the mode button does.
    static constexpr std::int32_t kHire = 0;

    static constexpr std::int32_t kGoodsRows = 11;
    static constexpr std::int32_t kAdminRows = 9;
    static constexpr std::int32_t kPickerRows = 4;
    static constexpr std::int32_t kPickerColumns = 5;
    static constexpr std::uint32_t kListFlags = 0x304;
    static constexpr std::uint32_t kPickerFlags = 0x80;
    static constexpr double kGoodsTrack = 551.0;
    static constexpr double kAdminTrack = 515.0;
    static constexpr std::uint32_t kTitleColour = 0xDACFBB;
    static constexpr std::uint32_t kHeadlineColour = 0xDBBF7E;
    static constexpr std::int32_t kCloseKey = static_cast<std::int32_t>(0x8BD2A90Cu);
    static constexpr std::int32_t kExitKey = 0x0E66FFEA;
    static constexpr std::int32_t kNextTownKey = 0x1B4C36C2;
    static constexpr std::int32_t kShiftKey = 16;

    // What the office is given: the office proxy every figure and request goes through, the town
    // list that tells which goods the town produces, and the market proxy that counts the goods
    // the player may trade.
    struct Context {
        Client::UiProxyOffice& office;
        Client::UiProxyTownList& townList;
        Client::UiProxyTrade& trade;
    };

    GuiKontor(const char* path, const Context& context);
    ~GuiKontor() override;

    bool bindElements() override { return init(); }
    bool onMouseUp(std::int32_t button, double x, double y) override;

    bool init();
    void showFirstPage();
    void enterPage(std::int32_t page);
    void leavePage(std::int32_t page);
    void fillPrivatePage();
    void fillResultPage();
    void fillStorePage();
    void fillGuardBlock();
    void fillGoodsPage();
    void refreshAdministratorPage();
    void showPicker(double x, double y);
    void hidePicker();

    std::int32_t currentPage() const { return m_page; }
    std::int32_t administratorMode() const { return m_mode; }
    // What the mode button does: 0 hire, 1 switch to buy, 2 switch to sell.
    std::int32_t modeButtonAction() const { return m_modeAction; }
    bool shiftHeld() const { return m_shiftHeld; }
    bool pickerShown() const;
    GuiButton* pageButton(std::int32_t page) const;
    GuiButton* exitButton() const { return m_exit.get(); }
    GuiButton* nextTownButton() const { return m_nextTown.get(); }
    GuiButton* moveButton() const { return m_move.get(); }
    GuiButton* fireButton() const { return m_fire.get(); }
    GuiButton* modeButton() const { return m_mode_.get(); }
    GuiButton* copyButton() const { return m_copy.get(); }
    GuiButton* pasteButton() const { return m_paste.get(); }
    GuiListHorizontal* guardList() const { return m_guards.get(); }
    GuiList* goodsList() const { return m_goodsList.get(); }
    GuiList* administratorList() const { return m_adminList.get(); }
    GuiList* picker() const { return m_picker.get(); }
    KontorAdminListElement* administratorRow(std::int32_t visibleRow) const;

private:
    Core::WideString townName() const;
    std::int32_t side() const { return m_mode == kSellMode ? 1 : 0; }
    void setPageLabel(std::int32_t page, bool lit);
    void showAdministratorHeader(std::int32_t mode);
    void layOutAdministratorPage();
    void fillAdministratorLists();
    void enableRowControls(bool enabled);
    bool townProduces(std::int32_t good) const;
    std::int32_t pageOf(const Core::Message& message) const;

    void onExitPressed(const Core::Message&);
    void onNextTownPressed(const Core::Message&);
    void onShiftDown(const Core::Message&);
    void onShiftUp(const Core::Message&);
    void onPagePressed(const Core::Message& message);
    void onPageFocus(const Core::Message& message);
    void onPageUnfocus(const Core::Message& message);
    void onMovePressed(const Core::Message&);
    void onFirePressed(const Core::Message&);
    void onGuardsUp(const Core::Message&);
    void onGuardsDown(const Core::Message&);
    void onModePressed(const Core::Message&);
    void onCopyPressed(const Core::Message&);
    void onPastePressed(const Core::Message&);
    void onRowGoodPressed(const Core::Message& message);
    void onRowLockPressed(const Core::Message& message);
    void onRowAmountEdited(const Core::Message& message);
    void onRowPriceEdited(const Core::Message& message);
    void onPickerPressed(const Core::Message& message);
    void onStorageSignal(const Core::Message&);
    void onBalanceSignal(const Core::Message&);
    void onStoreKeeperSignal(const Core::Message&);
    void onTownSwitched(const Core::Message&);
    void onGuardsSignal(const Core::Message&);
    void onPlayerSignal(const Core::Message& message);
    void onViewportChanged(const Core::Message&);

    Context m_context;
    bool m_scrollAfterActivation = false;
    bool m_shiftHeld = false;
    std::int32_t m_page = kNoPage;
    std::int32_t m_mode = kModeUnset;
    std::int32_t m_modeAction = kHire;
    DialogSize m_dialog;

    Core::RefPtr<GuiButton> m_exit;
    Core::RefPtr<GuiButton> m_info;
    Core::RefPtr<GuiButton> m_nextTown;
    Core::RefPtr<GuiButton> m_shift;
    std::array<Core::RefPtr<GuiButton>, kPageButtons> m_pages;
    Core::RefPtr<GuiButton> m_move;
    Core::RefPtr<GuiButton> m_familyInfo;
    Core::RefPtr<GuiButton> m_fire;
    std::vector<Core::RefPtr<GuiFocusElement>> m_tooltips;
    Core::RefPtr<GuiTextField> m_headline;
    Core::RefPtr<GuiTextField> m_emptyText;
    // Private page: info, title headline, title text, family headline, family text, home
    // headline, home text.
    std::array<Core::RefPtr<GuiTextField>, 7> m_private;
    // Result page: the headline, chart rows 0..8 (name, 30 days, 10 days), the buildings'
    // headline, then buildings 0..2 and people 0..2 (name, value).
    Core::RefPtr<GuiTextField> m_resultHeadline;
    std::array<std::array<Core::RefPtr<GuiTextField>, 3>, 9> m_charts;
    Core::RefPtr<GuiTextField> m_buildingsHeadline;
    std::array<std::array<Core::RefPtr<GuiTextField>, 2>, 6> m_buildings;
    // Store page.
    Core::RefPtr<GuiTextField> m_storeHeadline;
    std::array<Core::RefPtr<GuiTextField>, 6> m_storeCaptions;
    std::array<Core::RefPtr<GuiTextField>, 6> m_storeValues;
    Core::RefPtr<GuiTextField> m_guardHeadline;
    std::array<Core::RefPtr<GuiTextField>, 3> m_guardCaptions;
    Core::RefPtr<GuiTextField> m_guardCost;
    Core::RefPtr<GuiTextField> m_securityLevel;
    Core::RefPtr<GuiListHorizontal> m_guards;
    // Goods page.
    Core::RefPtr<GuiTextField> m_goodsHeadline;
    Core::RefPtr<GuiTextField> m_goodsText;
    Core::RefPtr<GuiList> m_goodsList;
    // Administrator page.
    Core::RefPtr<GuiButton> m_adminInfo;
    Core::RefPtr<GuiButton> m_mode_;
    Core::RefPtr<GuiButton> m_copy;
    Core::RefPtr<GuiButton> m_paste;
    Core::RefPtr<GuiFocusElement> m_barrelsIcon;
    Core::RefPtr<GuiFocusElement> m_costIcon;
    Core::RefPtr<GuiTextField> m_adminHeadline;
    Core::RefPtr<GuiTextField> m_adminText;
    Core::RefPtr<GuiTextField> m_minMax;
    Core::RefPtr<GuiList> m_adminList;
    Core::RefPtr<GuiList> m_picker;
};

} // namespace NGFxGUI
