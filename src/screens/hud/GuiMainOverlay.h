#pragma once
// The always-on top layer of the in-game GUI: it owns the mouse and info tooltips every screen
// uses, shows short centred user messages, the network chat (recent lines, the input line and
// the history), the avatars of the other players with their state icons, the scenario text, the
// game-speed buttons and keys, and each frame the hover tooltip of the building, ship or convoy
// under the pointer. Chat lines and names come from peers and are escaped before they are shown.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiScrollText.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiScreen.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Client {
class StateMgr;
class UiProxyBuilding;
class UiProxyConvoy;
class UiProxyGame;
class UiProxyMessages;
class UiProxyMission;
class UiProxyNet;
} // namespace Client

namespace NGFxGUI {

class GuiTooltipp;

class GuiMainOverlay : public GuiScreen {
    NGFXGUI_TYPE(GuiMainOverlay, GuiScreen)

public:
    // Chat modes: off, recent lines, recent lines and input, history and input.
    static constexpr std::int32_t kChatOff = 0;
    static constexpr std::int32_t kChatLines = 1;
    static constexpr std::int32_t kChatInput = 2;
    static constexpr std::int32_t kChatHistory = 3;
    static constexpr std::int32_t kChatRows = 5;
    static constexpr std::int32_t kAvatarRows = 3;
    static constexpr std::int32_t kMaxChars = 96;
    // "^" then what cannot be typed: the caret, "<", ">", "|", line feed, carriage return, tab.
    static constexpr const char16_t* kRestrict = u"^\\^<>|\n\r\t";
    static constexpr double kHistoryTrackLength = 170.0;
    // The user message: a hold of 60 frames, then a fade of 30.
    static constexpr std::int32_t kMessageHoldFrames = 60;
    static constexpr std::int32_t kMessageFadeFrames = 30;
    static constexpr std::int32_t kMessageHoldTween = 1;
    static constexpr std::int32_t kMessageFadeTween = 2;
    // The hover keys: a building key of 12800 or more is no building; 50 is "nothing shown".
    static constexpr std::int32_t kNoBuilding = 12800;
    static constexpr std::int32_t kBuildingNothingShown = 50;
    static constexpr std::int32_t kNoHover = -1;
    // The window of the network players.
    static constexpr std::uint32_t kNetworkPlayersWindow = 6;
    // The controls the overlay maps.
    static constexpr std::int32_t kFastForwardKey = static_cast<std::int32_t>(0x8E2955CFu);
    static constexpr std::int32_t kSuperFastForwardKey = 0x371E8E3A;
    static constexpr std::int32_t kPauseKey = 0x45D67F0D;
    static constexpr std::int32_t kChatKey = 0x33EACF4E;
    static constexpr std::int32_t kChatHistoryKey = 0x3BABAA23;
    static constexpr std::int32_t kPushToTalkKey = 0x1177116A;
    static constexpr std::int32_t kSlowerKey = 0x32A7D757;
    static constexpr std::int32_t kFasterKey = static_cast<std::int32_t>(0xABA5967Cu);
    static constexpr std::uint32_t kHistoryEvenColour = 0xD28A11;
    static constexpr std::uint32_t kWhite = 0xFFFFFF;

    // What the overlay is given: the proxies of the chat, the players and the game speed, of the
    // hover tooltips, the user messages and the scenario text, and the state manager (null
    // without a client) that knows the local player's slot and opens the players' window.
    struct Context {
        Client::UiProxyBuilding& building;
        Client::UiProxyConvoy& convoy;
        Client::UiProxyGame& game;
        Client::UiProxyMessages& messages;
        Client::UiProxyMission& mission;
        Client::UiProxyNet& net;
        Client::StateMgr* states = nullptr;
    };

    GuiMainOverlay(const char* path, const Context& context);
    ~GuiMainOverlay() override;

    bool bindElements() override { return init(); }
    void releaseClip() override;
    bool onKeyDown(std::int32_t key) override;
    bool onKeyUp(std::int32_t key) override;
    void onHide() override;
    void updateAnimations() override;
    bool init();

    void setChatMode(std::int32_t mode);
    void applyChatMode(std::int32_t mode);
    void fillChatList();
    void fillChatHistory();
    void appendNewestHistoryLine();
    void fillAvatarList();
    void showUserMessage(const Core::WideString& text);
    void updateScenarioInfo(bool rewrite);
    void placePanels();

    std::int32_t chatMode() const { return m_chatMode; }
    const std::u16string& historyText() const { return m_historyText; }
    bool tooltipShown() const { return m_tooltipShown; }
    std::int32_t lastBuildingKey() const { return m_lastBuildingKey; }
    GuiButton* fastForwardButton() const { return m_fastForward.get(); }
    GuiButton* chatButton() const { return m_chat.get(); }
    GuiButton* historyExitButton() const { return m_historyExit.get(); }
    GuiTextInput* chatInput() const { return m_input.get(); }
    GuiList* chatList() const { return m_chatList.get(); }
    GuiList* avatarList() const { return m_avatarList.get(); }
    GuiScrollText* chatHistory() const { return m_history.get(); }
    GuiTextField* userMessage() const { return m_message.get(); }
    GuiTextField* scenarioInfo() const { return m_scenario.get(); }

private:
    bool chatInputFocused() const;
    // The history line of the index, newest last, with its colour among n lines.
    std::u16string historyLine(std::size_t index, std::size_t count) const;
    void hoverBuilding(GuiTooltipp* tooltip);
    void hoverKey(GuiTooltipp* tooltip, std::int32_t key, const Core::WideString& text, std::int32_t& last);

    void onAnimationEnd(const Core::Message& message);
    void onFastForwardDown(const Core::Message&);
    void onFastForwardUp(const Core::Message&);
    void onChatPressed(const Core::Message&);
    void onHistoryExitPressed(const Core::Message&);
    void onInputConfirmed(const Core::Message&);
    void onInputCancelled(const Core::Message&);
    void onAvatarSelected(const Core::Message&);
    void onBuildStatus(const Core::Message& message);
    void onUserMessage(const Core::Message& message);
    void onChatLine(const Core::Message& message);
    void onChatModeChanged(const Core::Message&);
    void onScenarioChanged(const Core::Message&);
    void onPlayersChanged(const Core::Message&);
    void onGameShown(const Core::Message& message);
    void onViewportChanged(const Core::Message&);

    Context m_context;
    std::int32_t m_chatMode = kChatOff;
    bool m_tooltipShown = false;
    // The fast-forward key switched fast forward on and its release is still due.
    bool m_fastForwardHeld = false;
    std::int32_t m_lastBuildingKey = kBuildingNothingShown;
    std::int32_t m_lastShipKey = kNoHover;
    std::int32_t m_lastConvoyKey = kNoHover;
    std::uint32_t m_lastHistoryColour = kWhite;
    double m_chatHeight = 0.0;
    double m_inputWidth = 0.0;
    double m_inputHeight = 0.0;
    std::u16string m_historyText;

    Core::RefPtr<GuiButton> m_fastForward;
    Core::RefPtr<GuiButton> m_superFastForward;
    Core::RefPtr<GuiButton> m_pause;
    Core::RefPtr<GuiButton> m_chat;
    Core::RefPtr<GuiButton> m_historyButton;
    Core::RefPtr<GuiButton> m_historyExit;
    Core::RefPtr<GuiTextField> m_message;
    Core::RefPtr<GuiTextField> m_scenario;
    Core::RefPtr<GuiTextInput> m_input;
    Core::RefPtr<GuiList> m_chatList;
    Core::RefPtr<GuiList> m_avatarList;
    Core::RefPtr<GuiScrollText> m_history;
};

} // namespace NGFxGUI
