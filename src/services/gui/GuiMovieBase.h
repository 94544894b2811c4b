#pragma once
// One loaded movie of the GUI: its instance, the elements bound to its clips (by the key of
// their clip path), the movie's calls to the system turned into element and screen operations,
// and the queue on which its elements report.

#include "core/Messaging/Delegate.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "platform/movie/MovieView.h"
#include "services/gui/CGFxObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace Client {
class UiProxySet;
} // namespace Client

namespace NGFxGUI {

class CGFxPlayer;
class GuiElement;
class GuiExternalInterface;
class GuiScreen;

class GuiMovieBase : public CGFxObject {
public:
    static constexpr std::uint32_t kDeactivatedMessage = 0x12301;
    static constexpr std::uint32_t kActivatedMessage = 0x12401;
    static constexpr std::uint32_t kReportChannel = 555;
    // The movie's instance takes no input before it is loaded.
    static constexpr std::int32_t kTakesInput = -1;

    // The player may be given here; the player that loads or inserts the movie sets itself.
    GuiMovieBase(std::int32_t order, std::int32_t layer, Client::UiProxySet* owner, CGFxPlayer* player = nullptr);
    ~GuiMovieBase() override;
    GuiMovieBase(const GuiMovieBase&) = delete;
    GuiMovieBase& operator=(const GuiMovieBase&) = delete;

    virtual bool isVisible() const;
    // The previous visibility; false without instance.
    virtual bool setVisible(bool visible);
    // The movie's call to the system: the method is a clip path, argument 0 the code.
    virtual void Callback(const char* method, const movie::Value* args, std::uint32_t count);
    // Applies the UI scale and lets every screen bind its elements; false when one fails.
    virtual bool onLoaded();
    virtual void onClose();
    virtual void notifyElements();
    virtual void advance(float dt);
    virtual void afterDisplay();

    // Registers the element under the key and binds it; the same element again is answered as
    // it is, a different one under a taken key is reported and refused (none).
    GuiElement* addElement(GuiElement* element, std::uint32_t key);
    void addElementByPath(const char* path, GuiElement* element, bool mouseHandler, std::int32_t mask);
    GuiElement* findElement(std::uint32_t key) const;
    const std::map<std::uint32_t, Core::RefPtr<GuiElement>>& elements() const { return m_elements; }

    // Keeps the instance, which now calls this movie, and sets "_level0.__system_CurrentPad" to -1.
    void attachView(std::unique_ptr<movie::MovieView> view);
    // Gives the instance up, no longer calling this movie.
    std::unique_ptr<movie::MovieView> detachView();
    movie::MovieView* instance() const { return m_instance.get(); }

    void applyScale(double scale);
    // Buffer and visible area of width × height at (0, 0), the buffer cut to the display size.
    void setViewport(std::int32_t width, std::int32_t height, float scaleX, float scaleY);
    void setScreen(GuiScreen* screen);
    GuiScreen* activeScreen() const { return m_activeScreen; }
    // Runs the close step once; every element still bound releases its clip.
    void close();
    void deactivate();
    void activate();

    bool handleKeyEvent(const movie::KeyEvent& event, bool gameKey);
    bool handleCharEvent(char16_t character);
    void handleMouseEvent(const movie::MouseEvent& event);

    bool isClosed() const { return m_closed; }
    bool isModal() const { return m_modal; }
    void setModal(bool modal) { m_modal = modal; }
    bool buttonFlag() const { return m_buttonFlag; }
    std::int32_t order() const { return m_order; }
    std::int32_t layer() const { return m_layer; }
    bool takesInput() const { return m_takesInput != 0; }
    void setTakesInput(bool takes) { m_takesInput = takes ? kTakesInput : 0; }
    double scale() const { return m_scale; }
    Core::MessageQueue& queue() const { return *m_queue; }
    // The subscriptions of the movie's screens and elements, dropped with the movie.
    std::vector<Core::DelegateBase::ConnectionRef>& connections() { return m_connections; }
    Client::UiProxySet* owner() const { return m_owner; }
    // The player that shows the movie (its display size, UI scale, cursor, sounds, keyboard
    // owner and screen classes); none before one takes the movie and after it lets it go.
    CGFxPlayer* player() const { return m_player; }
    void setPlayer(CGFxPlayer* player) { m_player = player; }
    GuiExternalInterface& externalInterface() const { return *m_handler; }

private:
    std::uint32_t callbackKey(const char* path, std::int32_t code) const;
    void releaseTextInput();

    bool m_closed = false;
    bool m_modal = false;
    bool m_buttonFlag = false;
    std::int32_t m_padResetPending = -1;
    std::int32_t m_order;
    std::int32_t m_takesInput = 0;
    double m_scale = 1.0;
    std::int32_t m_layer;
    GuiScreen* m_activeScreen = nullptr;
    Core::RefPtr<GuiExternalInterface> m_handler;
    std::unique_ptr<movie::MovieView> m_instance;
    // Ordered by key: the order in which screens bind is the keys'.
    std::map<std::uint32_t, Core::RefPtr<GuiElement>> m_elements;
    Core::RefPtr<Core::MessageQueue> m_queue;
    std::vector<Core::DelegateBase::ConnectionRef> m_connections;
    Client::UiProxySet* m_owner;
    CGFxPlayer* m_player;
};

} // namespace NGFxGUI
