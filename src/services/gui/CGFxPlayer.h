#pragma once
// The one object through which the game uses its movies: it sets the movie runtime up, loads
// movie files into GUI movies, keeps the open movies ordered by layer, advances and draws them
// every frame over the 3-D view, routes key, character and mouse events to them from the top
// down, owns the GUI queue on which game code posts GUI signals, and plays the GUI's sounds.
// Main thread only.

#include "core/CountedSingleton.h"
#include "core/Messaging/Delegate.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/GenericResource.h"
#include "platform/movie/FontLibrary.h"
#include "platform/movie/Loader.h"
#include "platform/movie/MovieView.h"
#include "platform/movie/Renderer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Client {
class UiProxySet;
} // namespace Client

namespace Core {
class FsNode;
} // namespace Core

namespace Render {
class Device;
} // namespace Render

namespace Sound {
class Event;
class SoundSystem;
} // namespace Sound

namespace NGFxGUI {

class CGFxCustomLog;
class CGFxEventHandler;
class CGFxLokaTool;
class DialogHost;
class MissionHost;
class VideoHost;
class CMySysAlloc;
class FileOpener;
class GuiCursorManagerBase;
class VideoReadCallback;
class GuiElement;
class GuiMovieBase;
class ImageLoader;

class CGFxPlayer : public Core::ReferencedObject,
                   public Core::CountedSingleton<CGFxPlayer, Core::SingletonCreation::ByList> {
public:
    static constexpr const char* kSingletonName = "CGFxPlayer";

    // The UI is laid out for 1366 × 1024 and scaled down, never up.
    static constexpr double kReferenceWidth = 1366.0;
    static constexpr double kReferenceHeight = 1024.0;
    static constexpr std::int32_t kViewportWidth = 1920;
    static constexpr std::int32_t kViewportHeight = 1200;
    static constexpr float kMaxTimeStep = 0.25f;
    static constexpr float kFirstAdvance = 0.01f;
    static constexpr std::uint32_t kViewportChangedMessage = 0x11202;
    static constexpr std::uint32_t kReportChannel = 555;
    static constexpr const char* kGenericDialogMovie = "Ui/GuiGenericDialog.swf";
    static constexpr const char* kGenericDialogPath = "_level0.generic_dialog";
    static constexpr std::int32_t kGenericDialogLayer = 4;
    static constexpr std::int32_t kGenericDialogOrder = 10;

    // Makes a new, unbound element for a clip path.
    using ScreenFactory = std::function<GuiElement*(const char* path)>;
    using MouseDelegate = Core::Delegate<const movie::MouseEvent&>;
    using FontPair = std::pair<std::u16string, std::u16string>;

    CGFxPlayer();
    ~CGFxPlayer() override;

    // Sets the player up over the render device (none: nothing is drawn), the sound system (none:
    // silent), the file tree's root and the locale's font map file (0: none); called again until
    // it answers true.
    bool init(Render::Device* device, Sound::SoundSystem* sound, Core::FsNode* root, std::uint32_t glyphLibraryId,
              std::uint32_t fontMapId);
    void shutdown();

    // Loads the file into a new movie and inserts it; none when it cannot be loaded.
    GuiMovieBase* createMovie(const char* path, Client::UiProxySet* owner, bool modal, std::int32_t layer,
                              std::int32_t order);
    // The generic dialog movie with an element of the class made as its movie would make it.
    GuiMovieBase* createGenericDialogMovie(const char* className, Client::UiProxySet* owner, bool modal);
    static bool LoadGuiMovie(GuiMovieBase* movie, CGFxPlayer* player, const char* path, bool modal);
    void insertMovie(GuiMovieBase* movie);
    // Closes the movie; it leaves the list at the next purge.
    void removeMovie(GuiMovieBase* movie);
    void closeAllMovies();
    void purgeClosedMovies();

    bool update(float dt);
    // False when the device cannot be drawn on now.
    bool display();
    void handleKeyEvent(const movie::KeyEvent& event, bool gameKey);
    void handleCharEvent(char16_t character);
    void handleMouseEvent(const movie::MouseEvent& event);

    // The screen classes by name (the GUI's start-up registers them).
    void registerScreenFactory(const char* name, ScreenFactory factory);
    bool hasScreenFactory(const char* name) const;
    // The factory registered under the name, or none.
    const ScreenFactory* findScreenFactory(const char* name) const;
    GuiElement* createByFactory(const char* name, const char* path) const;
    bool hasImageLoader() const { return static_cast<bool>(m_imageLoader); }
    void setImageLoader(ImageLoader* loader);
    ImageLoader* imageLoader() const { return m_imageLoader.get(); }

    // Starts an instance of the sound event. The instance lives on while it plays: the player
    // keeps the last few it started (dropping an instance stops it).
    void playSound(const char* name);
    static constexpr std::size_t kSoundsKept = 16;

    // The GUI queue: GUI signals and the viewport-changed message.
    Core::MessageQueue& messageQueue() const { return *m_guiQueue; }
    MouseDelegate& mouseDelegate() const { return *m_mouseDelegate; }
    const std::vector<Core::RefPtr<GuiMovieBase>>& movies() const { return m_movies; }
    movie::Renderer* renderer() const { return m_renderer.get(); }
    FileOpener* fileOpener() const { return m_fileOpener.get(); }
    // The runtime's loader with the GUI's file opener, translator, log and event handler.
    movie::Loader* loader() const { return m_loader.get(); }
    // The runtime's system allocator, from the set-up's first pass to the shutdown.
    CMySysAlloc* systemAllocator() const { return m_sysAlloc.get(); }
    // The locale's font map: (font to replace, its replacement).
    const std::vector<FontPair>& fontMap() const { return m_fontMap; }
    // The glyph library's fonts (none before set-up or without a glyph library) and how the
    // movies measure their text: with the fonts' advances when there are fonts, else with the
    // fixed metrics.
    const movie::FontLibrary* fonts() const { return m_fonts.get(); }
    const movie::TextMetrics& textMetrics() const;
    // The UI scale for a display size.
    static double uiScaleFor(std::int32_t width, std::int32_t height);

    bool displayEnabled = true;
    std::int32_t displayWidth = kViewportWidth;
    std::int32_t displayHeight = kViewportHeight;
    double uiScale = 1.0;
    // The movie whose screen has an active text input: keys go to it alone.
    GuiMovieBase* keyboardOwner = nullptr;
    // The movie last inserted or last clicked.
    GuiMovieBase* activeMovie = nullptr;
    Core::RefPtr<GuiCursorManagerBase> cursorManager;
    // Where the generic dialogs take their values from and send their answers (the client's
    // dialog list); none: the dialogs show neutral values and their answers go nowhere.
    DialogHost* dialogHost = nullptr;
    // What the mission panels list and where their choices go (the client's mission proxy); none:
    // the panels list nothing.
    MissionHost* missionHost = nullptr;
    // What the full-screen video screen plays and where it reports (the client's video queue);
    // none: it plays nothing.
    VideoHost* videoHost = nullptr;
    // The client's GUI state hook: told the GUI's state number (3 while the credits screen is
    // open, 0 when it closes); none: nobody is told.
    std::function<void(std::int32_t state)> stateHook;

private:
    // The texture of an address of the image loader, counted once for the renderer; none
    // without a loader or a picture.
    IDirect3DTexture9* loaderImageTexture(const std::string& source) const;

    bool setupFontMap(std::uint32_t fontMapId);
    void setupFonts(std::uint32_t glyphLibraryId);
    void updateUiScale();
    void bindRenderer();
    void onDeviceReset(Render::Device* device);
    void onDeviceLost(Render::Device* device);

    Core::RefPtr<MouseDelegate> m_mouseDelegate;
    Core::RefPtr<Sound::SoundSystem> m_sound;
    std::vector<Core::RefPtr<Sound::Event>> m_sounds; // the last ones started, oldest first
    std::unique_ptr<CMySysAlloc> m_sysAlloc;
    std::unique_ptr<movie::Loader> m_loader;
    std::unique_ptr<CGFxLokaTool> m_translator;
    std::unique_ptr<CGFxCustomLog> m_log;
    std::unique_ptr<CGFxEventHandler> m_eventHandler;
    std::unique_ptr<VideoReadCallback> m_videoRead;
    Core::RefPtr<FileOpener> m_fileOpener;
    std::vector<Core::RefPtr<GuiMovieBase>> m_movies;
    std::unique_ptr<movie::Renderer> m_renderer;
    std::map<std::string, ScreenFactory> m_factories;
    Core::RefPtr<ImageLoader> m_imageLoader;
    Core::RefPtr<Render::Device> m_device;
    Core::RefPtr<Core::MessageQueue> m_guiQueue;
    std::uint32_t m_fontMapId = 0;
    Core::RefPtr<Core::GenericResource> m_fontMapFile;
    bool m_fontMapDone = false;
    std::vector<FontPair> m_fontMap;
    std::unique_ptr<movie::FontLibrary> m_fonts;
    std::unique_ptr<movie::ShapedTextMetrics> m_metrics;
    Core::DelegateBase::ConnectionRef m_lostConnection;
    Core::DelegateBase::ConnectionRef m_resetConnection;
};

} // namespace NGFxGUI
