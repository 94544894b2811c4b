#pragma once
// The game's two tooltips: the mouse tooltip, a small box of text beside the pointer that
// explains the element under it, and the info tooltip, a band of centred text across the
// screen for info texts and the subtitles of videos. Both are text fields of the main overlay,
// which binds them and runs their fades. Screens attach a tooltip kind to an element: the
// kind's builder writes the text when the element gains the focus, and the tooltip hides when
// it loses it. What the builders show of the game comes from the tooltip host the client
// installs. Main thread only.

#include "core/Messaging/Delegate.h"
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/GameNumbers.h"
#include "services/gui/Elements/GuiTextField.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Core {
class Message;
} // namespace Core

namespace NGFxGUI {

class GuiScreen;

// What the tooltips ask of the game. Every answer has a neutral default: without a host the
// tooltips are on and the builders find no data.
class TooltipHost {
public:
    virtual ~TooltipHost() = default;

    // The tooltip option of the client options.
    virtual bool tooltipsOn() { return true; }
    // The localised text of the id.
    virtual std::u16string text(const char* id);
    // Text ids of the game's numbers: tooltip fields, goods, ship types, screen info texts,
    // town icons.
    virtual const char* tooltipFieldTextId(std::int32_t) { return ""; }
    virtual const char* goodTextId(std::int32_t) { return ""; }
    virtual const char* shipTypeTextId(std::int32_t) { return ""; }
    virtual const char* infoTextId(std::int32_t) { return ""; }
    virtual const char* townIconTextId(std::int32_t) { return ""; }
    // A good's base price from the rule tables.
    virtual std::int32_t goodBasePrice(std::int32_t) { return 0; }
    // How many towns the world has (town names are "ID_GUI_TOWN_%02d").
    virtual std::int32_t townCount() { return 0; }
    // Whether the convoy proxy has a selected convoy.
    virtual bool hasSelectedConvoy() { return false; }
    // The logbook's town-state text for (data id, tooltip id).
    virtual std::u16string townStatusText(std::int32_t, std::int32_t) { return {}; }
    // The names in the hideout and site markers of the data id.
    virtual std::u16string hideoutName(std::int32_t) { return {}; }
    virtual std::u16string siteName(std::int32_t) { return {}; }
    // The two parties of the sea battle of the data id (a party may be a player).
    virtual std::pair<std::u16string, std::u16string> battleNames(std::int32_t) { return {}; }
    // The four skill values of the captain record of the data id, in the record's order (first,
    // third, second, fourth skill); none when there is no record.
    virtual std::optional<std::array<std::int32_t, 4>> captainSkills(std::int32_t) { return std::nullopt; }
    // The name of the network player of the index; empty out of range.
    virtual std::u16string networkPlayerName(std::int32_t) { return {}; }
};

class GuiTooltipp : public GuiTextField {
    NGFXGUI_TYPE(GuiTooltipp, GuiTextField)

public:
    // The tooltip kinds of attach.
    enum Kind : std::int32_t {
        kFieldText = 0,
        kGood = 1,
        kGoodWithBasePrice = 2,
        kFieldTextSlow = 3,
        kShipType = 4,
        kFieldTextOther = 5,
        kRouteStop = 6,
        kTownName = 7,
        kTownTrade = 8,
        kScreenInfo = 9,
        kTownStatus = 10,
        kHideout = 11,
        kSite = 12,
        kFlotsam = 13,
        kSeaBattle = 14,
        kCaptain = 15,
        kNetworkPlayer = 16,
    };
    static constexpr std::uint32_t kColour = 0xC5D9F1;
    static constexpr double kMouseOffset = 25.0;
    static constexpr std::int32_t kSlowDelay = 20;
    static constexpr std::int32_t kQuickDelay = 1;
    static constexpr std::int32_t kFadeFrames = 5;
    static constexpr std::int32_t kHoldFrames = 150;
    // The tween ids of the mouse tooltip's wait, fade in, hold and fade out.
    static constexpr std::int32_t kWaitTween = 3;
    static constexpr std::int32_t kFadeInTween = 4;
    static constexpr std::int32_t kHoldTween = 5;
    static constexpr std::int32_t kFadeOutTween = 6;
    // The GUI signal of changed options (signal 78 on the GUI player's queue).
    static constexpr std::uint32_t kOptionsSignal = (78u << 16) + 0x1102u;
    // The good whose tooltip id stands for a plain field text.
    static constexpr std::int32_t kFieldTextGood = static_cast<std::int32_t>(Database::kNoGood);
    static constexpr const char* kMouseClip = "_level0.overlay.tooltipp.mctext";
    static constexpr const char* kInfoClip = "_level0.overlay.tooltipp_info.mctext";

    explicit GuiTooltipp(const char* path);
    ~GuiTooltipp() override;

    // The text field's binding and the options subscription; the release drops both and the
    // tooltip's global slot.
    void bindClip() override;
    void releaseClip() override;

    // Creates the tooltip for the clip path, registers it with the screen's movie and hides it;
    // none when it cannot be made.
    static GuiTooltipp* create(const char* path, GuiScreen* screen);
    // The overlay's binding: both tooltips created on the overlay, owned by it and enabled.
    static void bindOverlay(GuiScreen* overlay);
    // The overlay's answer to the end of one of its tweens: the mouse tooltip's next step.
    static void continueFade(GuiScreen* overlay, std::int32_t tweenId);

    static void showAtMouse(GuiTooltipp* tooltip, const Core::WideString& text, std::int32_t frames);
    // Frames -1 hides at once, without a fade.
    static void hide(GuiTooltipp* tooltip, std::int32_t frames);
    static void showInfo(const Core::WideString& text, std::uint32_t colour, bool infoMode, std::int32_t xMode,
                         std::int32_t yMode, std::int32_t frames);
    static void endSubtitles();
    // Stores the data id in the element and subscribes the kind's builder to its focus and a
    // hide to its focus loss.
    static void attach(std::int32_t dataId, GuiFocusElement* element, GuiScreen* screen, std::int32_t kind);

    // The two global tooltips and their enabled flags.
    static GuiTooltipp* mouseTooltip();
    static GuiTooltipp* infoTooltip();
    static bool mouseEnabled();
    static bool infoEnabled();
    static void setEnabled(bool mouse, bool info);
    // The game's side; none: neutral answers. The host outlives its installation.
    static void setHost(TooltipHost* host);
    static TooltipHost* host();
    // The host's answer, on without a host.
    static bool tooltipsOn();
    // The localised text of the id, through the host when there is one.
    static std::u16string localText(const char* id);

    void setText(const Core::WideString& text, std::uint32_t colour);
    void setInfoText(const Core::WideString& text, std::uint32_t colour);
    void placeX(double x);
    void placeY(double y);
    void setInfoX(std::int32_t mode);
    void setInfoY(std::int32_t mode);
    void show(std::int32_t frames, bool infoMode);
    void setOwner(GuiScreen* owner) { m_owner = owner; }
    void setPlacedAtMouse(bool placed) { m_placedAtMouse = placed; }
    void setBusy(bool busy) { m_busy = busy; }

    GuiScreen* owner() const { return m_owner; }
    double homeX() const { return m_homeX; }
    double measuredWidth() const { return m_width; }
    double measuredHeight() const { return m_height; }
    bool placedAtMouse() const { return m_placedAtMouse; }
    bool isShown() const { return m_shown; }
    bool isBusy() const { return m_busy; }
    const Core::WideString& pendingText() const { return m_pendingText; }

    // The display size in movie units (W and H).
    double stageWidth() const;
    double stageHeight() const;

    // The handlers attach subscribes: the builder of a kind for the focus, a hide for its loss.
    using Handler = void (GuiTooltipp::*)(const Core::Message&);
    static Handler focusHandler(std::int32_t kind);
    template <std::int32_t Kind>
    void onAttachedFocus(const Core::Message& message);
    void onAttachedFocusLost(const Core::Message& message);
    void onAttachedInfoFocusLost(const Core::Message& message);

private:
    void onOptions(const Core::Message& message);

    double m_homeX = 0.0;
    double m_width = 0.0;
    double m_height = 0.0;
    bool m_placedAtMouse = true;
    bool m_shown = false;
    double m_mouseOffset = kMouseOffset;
    GuiScreen* m_owner = nullptr;
    bool m_busy = false;
    Core::WideString m_pendingText;
    std::int32_t m_pendingXMode = 0;
    std::int32_t m_pendingYMode = 0;
    std::int32_t m_pendingFrames = 0;
    std::uint32_t m_pendingColour = 0;
    bool m_pendingInfoMode = false;
    Core::DelegateBase::ConnectionRef m_optionsConnection;
};
static_assert(GuiTooltipp::kTypeId == 0xA1C7EDFEu);

} // namespace NGFxGUI
