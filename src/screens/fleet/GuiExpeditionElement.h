#pragma once
// The map panel of the expeditions to the southern sea: the rendered expedition map, a button per
// port found so far (at most six), the spot chosen on the open coast with the highlight under the
// mouse, and the selected port's name, founder, size and goods. In mode 1 (the expedition window)
// the player may also pick a coast spot; in mode 0 (the guild hall) it only shows the ports.

#include "core/Messaging/Delegate.h"
#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiGroupElement.h"

#include <array>
#include <cstdint>
#include <string>

namespace Client {
class UiProxyExpedition;
struct UiExpeditionPort;
} // namespace Client

namespace NGFxGUI {

class GuiScreen;

class GuiExpeditionElement : public GuiGroupElement {
    NGFXGUI_TYPE(GuiExpeditionElement, GuiGroupElement)

public:
    static constexpr std::size_t kPortButtons = 6;
    static constexpr std::int32_t kNoSpot = -1;
    static constexpr double kDefaultMapWidth = 537.0;
    static constexpr double kDefaultMapHeight = 251.0;
    // The map picture's place inside the element: a spot icon at map pixel (x, y) stands at
    // (x + 1, y + 119).
    static constexpr double kPictureX = 1.0;
    static constexpr double kPictureY = 119.0;
    static constexpr const char* kMapPicture = "img://3d/mediterranean";

    // The expedition proxy gives the map's size and the ports.
    GuiExpeditionElement(const char* path, Client::UiProxyExpedition& expedition);
    ~GuiExpeditionElement() override;

    // Binds every member (screen: where the tooltips show). False when a required clip is
    // missing; on success the ports are filled and the map picture loaded.
    bool init(std::int32_t mode, GuiScreen* screen, std::int32_t infoKind, const char* titleId, const char* textId);
    void releaseClip() override;

    void refreshPorts();
    void loadMapPicture();

    // Packed (x << 16 | y) in map-picture pixels; -1 none.
    std::int32_t chosenSpot() const { return m_chosenSpot; }
    bool openCoast() const { return m_openCoast; }
    std::int32_t mode() const { return m_mode; }
    double mapWidth() const { return m_mapWidth; }
    double mapHeight() const { return m_mapHeight; }
    // Called with 0 whenever the chosen spot changes.
    Core::Delegate<std::uint32_t>& changed() { return *m_changed; }

    GuiButton* portButton(std::size_t index) const { return index < kPortButtons ? m_ports[index].get() : nullptr; }
    // The packed picture position the port button stands for; -1 for a hidden button.
    std::int32_t portSpot(std::size_t index) const { return index < kPortButtons ? m_portSpots[index] : kNoSpot; }
    GuiMouseControlButton* coast() const { return m_coast.get(); }

    // Between expedition-map units and map-picture pixels (the picture spans the whole map).
    static std::int32_t toPicture(double value, double mapSize, double pictureSize);
    static std::int32_t toMap(double value, double pictureSize, double mapSize);

private:
    enum class RegionText { NoRegion, Coast, Port };

    // The rules' expedition map size; 537 × 251 without rules.
    std::array<double, 2> mapSize() const;
    void showSpot(GuiFocusElement* icon, std::int32_t x, std::int32_t y);
    void setRegionText(RegionText state);
    void hideAll();
    void selectPort(std::size_t index);
    void fillGoods(std::array<Core::RefPtr<GuiButton>, 2>& icons, const std::array<std::int32_t, 2>& goods);
    std::array<double, 2> localMouse(double x, double y) const;
    void setChosenSpot(std::int32_t spot);

    void onPortPressed(const Core::Message& message);
    void onCoastDown(const Core::Message& message);
    void onCoastMove(const Core::Message& message);
    void onPortsSignal(const Core::Message& message);

    Client::UiProxyExpedition& m_expedition;
    std::int32_t m_mode = 1;
    std::int32_t m_chosenSpot = kNoSpot;
    bool m_openCoast = false;
    double m_mapWidth = kDefaultMapWidth;
    double m_mapHeight = kDefaultMapHeight;
    std::int32_t m_infoKind = 0;
    GuiScreen* m_screen = nullptr;
    Core::RefPtr<Core::Delegate<std::uint32_t>> m_changed;

    Core::RefPtr<GuiButton> m_info;
    Core::RefPtr<GuiTextField> m_headline;
    Core::RefPtr<GuiTextField> m_infoText;
    Core::RefPtr<GuiFocusElement> m_townInfo;
    std::array<Core::RefPtr<GuiButton>, kPortButtons> m_ports;
    std::array<std::int32_t, kPortButtons> m_portSpots{};
    Core::RefPtr<GuiFocusElement> m_spotIcon;
    Core::RefPtr<GuiFocusElement> m_highlight;
    Core::RefPtr<GuiTextField> m_portName;
    Core::RefPtr<GuiTextField> m_foundLabel;
    Core::RefPtr<GuiTextField> m_founder;
    Core::RefPtr<GuiTextField> m_sizeLabel;
    Core::RefPtr<GuiFocusElement> m_stars;
    Core::RefPtr<GuiTextField> m_buyLabel;
    std::array<Core::RefPtr<GuiButton>, 2> m_buyIcons;
    Core::RefPtr<GuiTextField> m_sellLabel;
    std::array<Core::RefPtr<GuiButton>, 2> m_sellIcons;
    Core::RefPtr<GuiFocusElement> m_picture;
    Core::RefPtr<GuiMouseControlButton> m_coast;
    Core::RefPtr<GuiTextField> m_unknownRegion;
};

} // namespace NGFxGUI
