/*
 * Runs the GUI's movies: it sets up the movie runtime, loads movies, advances and draws them and
 * hands them the input. The movies stand in one list sorted by layer and order; drawing walks it
 * forwards and input backwards, so the last movie is on top and is asked first. init is called
 * until it returns true, then update and display drive the list. Closing a movie only marks it;
 * the next update takes it off the list. Loops that call into movies walk a copy of the list,
 * because such a call may open or close others.
 */
#include "services/gui/CGFxPlayer.h"

#include "core/Hash.h"
#include "core/Report.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "platform/movie/BoundTexture.h"
#include "platform/os/Utf.h"
#include "platform/render/D3dx.h"
#include "render/Device.h"
#include "render/Device_Dx9.h"
#include "services/gui/CGFxCustomLog.h"
#include "services/gui/CGFxEventHandler.h"
#include "services/gui/CGFxLokaTool.h"
#include "services/gui/CMySysAlloc.h"
#include "services/gui/FileOpener.h"
#include "services/gui/FontMap.h"
#include "services/gui/VideoReadCallback.h"
#include "services/gui/GuiImageLoader.h"
#include "services/gui/GuiCursorManagerBase.h"
#include "services/gui/GuiElement.h"
#include "services/gui/GuiExternalInterface.h"
#include "services/gui/GuiMovieBase.h"
#include "sound/EventSystem/Event.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace NGFxGUI {

namespace {

constexpr const char* kSource = ".\\GFxPlayer";
constexpr std::size_t kMaxFileName = 259;

// "/" and the path, cut to 259 characters, in lower case: the name whose hash finds the file.
std::string movieFileName(const char* path)
{
    // The hash is taken over the exact characters, so spellings must meet in one form:
    // "Movies/Main.GFX" and "/movies/main.gfx" both give "/movies/main.gfx". A null path gives
    // "/". The limit counts the leading slash.
    std::string name = path != nullptr && path[0] == '/' ? "" : "/";
    name += path != nullptr ? path : "";
    if (name.size() > kMaxFileName) {
        name.resize(kMaxFileName);
    }
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return name;
}

// Pictures larger than this are not read.
constexpr std::uint64_t kMaxImageBytes = 64u << 20;

// The texture of an image node's file in the file tree (a DDS, PNG or JPEG file); none, with a
// report, when the file is missing or is no picture. Addresses of the image loader ("img://")
// are the loader's.
bool isLoaderAddress(const std::string& source)
{
    return source.size() >= 6 && std::equal(source.begin(), source.begin() + 6, "img://", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

IDirect3DTexture9* fileImageTexture(IDirect3DDevice9* device, const std::string& source)
{
    const std::string name = movieFileName(source.c_str());
    const Core::FsRoot* tree = Core::FsRoot::instance();
    const Core::FsNode* node = tree != nullptr ? tree->findNodeByHash(Core::hashString(0, name.c_str())) : nullptr;
    // A node without a size attribute is not opened, just like one above the limit, since its size
    // cannot be judged before reading.
    const std::optional<std::uint64_t> size = node != nullptr ? node->getAttribute("size") : std::nullopt;
    const Core::RefPtr<Core::FsHandle> handle =
        node != nullptr && !node->isDirectory() && size && *size <= kMaxImageBytes ? node->open() : nullptr;
    const Core::RefPtr<Core::Buffer> bytes = handle ? handle->readAll() : nullptr;
    IDirect3DTexture9* texture = nullptr;
    // One mip level is made, in the managed pool, so the texture outlives a device reset without
    // being read again. The reference it is created with passes to the caller.
    if (!bytes || FAILED(D3DXCreateTextureFromFileInMemoryEx(
                      device, bytes->data(), static_cast<UINT>(bytes->size()), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture))) {
        Core::raiseReport(CGFxPlayer::kReportChannel, kSource, __LINE__, "NGFxGUI::CGFxPlayer::display",
                          "The picture \"%s\" of a movie cannot be shown", name.c_str());
        return nullptr;
    }
    return texture;
}

} // namespace

// Asks the image loader for the picture and takes the texture bound to this renderer. With no
// loader, no picture or no texture the result is null, and unlike a file picture this raises no
// report.
IDirect3DTexture9* CGFxPlayer::loaderImageTexture(const std::string& source) const
{
    const Core::RefPtr<ImageInfo> info = m_imageLoader ? m_imageLoader->LoadImage(source.c_str()) : nullptr;
    const movie::BoundTexture* bound = info ? info->GetTexture(m_renderer.get()) : nullptr;
    IDirect3DBaseTexture9* texture = bound != nullptr ? bound->d3dTexture() : nullptr;
    // Cube and volume textures share the base type; they must be turned away before the cast
    // below.
    if (texture == nullptr || texture->GetType() != D3DRTYPE_TEXTURE) {
        return nullptr;
    }
    // The renderer keeps one reference of what it is given; the picture's owner keeps its own.
    texture->AddRef();
    return static_cast<IDirect3DTexture9*>(texture);
}

CGFxPlayer::CGFxPlayer()
    : m_mouseDelegate(Core::makeRef<MouseDelegate>()), m_guiQueue(Core::makeRef<Core::MessageQueue>())
{
}

CGFxPlayer::~CGFxPlayer()
{
    // The renderer marks a player that is set up. shutdown clears it, so a player already shut
    // down is not taken apart twice.
    if (m_renderer) {
        shutdown();
    }
}

// The smaller of the two ratios to the reference size, so that the GUI fits both ways, and at most
// 1, so that it is never enlarged. Half the reference width with three quarters of its height
// gives 0.5; twice the reference both ways gives 1.
double CGFxPlayer::uiScaleFor(std::int32_t width, std::int32_t height)
{
    double scale = width / kReferenceWidth;
    const double tall = height / kReferenceHeight;
    if (tall < scale) {
        scale = tall;
    }
    return scale > 1.0 ? 1.0 : scale;
}

void CGFxPlayer::updateUiScale()
{
    // Without a device the last known display size stays and is scaled from again.
    if (m_device) {
        const Render::DisplayMode mode =
            m_device->isWindowed() ? m_device->getWindowedMode() : m_device->getFullscreenMode();
        displayWidth = static_cast<std::int32_t>(mode.width);
        displayHeight = static_cast<std::int32_t>(mode.height);
    }
    uiScale = uiScaleFor(displayWidth, displayHeight);
    for (const auto& movie : m_movies) {
        movie->applyScale(uiScale);
    }
}

// Gives the renderer the current Direct3D device, at set-up and after each reset. With another
// kind of device, or none, the renderer stays unbound.
void CGFxPlayer::bindRenderer()
{
    auto* dx9 = dynamic_cast<Render::Device_Dx9*>(m_device.get());
    if (m_renderer && dx9 != nullptr && dx9->d3dDevice() != nullptr) {
        m_renderer->bind(dx9->d3dDevice());
    }
}

void CGFxPlayer::onDeviceReset(Render::Device*)
{
    // The renderer is bound and the movies rescaled before the message is posted, so whoever
    // handles it finds the new size in place. It waits in the GUI queue until update dispatches
    // it.
    bindRenderer();
    updateUiScale();
    const auto message = Core::makeRef<Core::Message>(kViewportChangedMessage);
    m_guiQueue->post(*message);
}

void CGFxPlayer::onDeviceLost(Render::Device*)
{
    if (m_renderer) {
        m_renderer->setDeviceLost(true);
    }
}

// Can be called again after it returned false: the part under the renderer check runs once, and
// the later steps go on from where they stood. Their order matters, as setupFonts needs both the
// pairs of the font map and the preloaded glyph library.
bool CGFxPlayer::init(Render::Device* device, Sound::SoundSystem* sound, Core::FsNode* root,
                      std::uint32_t glyphLibraryId, std::uint32_t fontMapId)
{
    if (!m_renderer) {
        // Before anything else of the runtime.
        m_sysAlloc = std::make_unique<CMySysAlloc>();
        m_device = device;
        m_sound = sound;
        m_renderer = std::make_unique<movie::Renderer>();
        // The renderer calls this for a picture it needs. It captures the player, which owns the
        // renderer and drops it in shutdown.
        m_renderer->setImageSource([this](IDirect3DDevice9* device, const std::string& source) {
            return isLoaderAddress(source) ? loaderImageTexture(source) : fileImageTexture(device, source);
        });
        bindRenderer();
        if (auto* dx9 = dynamic_cast<Render::Device_Dx9*>(device)) {
            m_resetConnection = dx9->resetDelegate().connect(this, &CGFxPlayer::onDeviceReset);
            m_lostConnection = dx9->lostDelegate().connect(this, &CGFxPlayer::onDeviceLost);
        }
        updateUiScale();
        m_loader = std::make_unique<movie::Loader>();
        m_translator = std::make_unique<CGFxLokaTool>();
        m_log = std::make_unique<CGFxCustomLog>();
        m_eventHandler = std::make_unique<CGFxEventHandler>(this);
        m_videoRead = std::make_unique<VideoReadCallback>();
        // The loader is given plain pointers while the player keeps the ownership, so shutdown
        // drops the loader before these helpers.
        m_loader->SetTranslator(m_translator.get());
        m_loader->SetLog(m_log.get());
        m_loader->SetUserEventHandler(m_eventHandler.get());
        m_loader->SetVideoReadCallback(m_videoRead.get());
        m_fileOpener = Core::makeRef<FileOpener>();
        m_fileOpener->setRoot(root);
    }
    if (!setupFontMap(fontMapId)) {
        return false;
    }
    if (!m_fileOpener->preload(m_loader.get())) {
        return false;
    }
    if (!m_fonts) {
        setupFonts(glyphLibraryId);
    }
    return m_fileOpener->finish();
}

// Returns false only while the file is still loading. A missing, refused or failed font map counts
// as done, and the GUI goes on without its pairs.
bool CGFxPlayer::setupFontMap(std::uint32_t fontMapId)
{
    if (fontMapId == 0 || m_fontMapDone) {
        return true;
    }
    // The first call finds the file and requests it; later calls skip this block and only look at
    // its state.
    if (!m_fontMapFile) {
        Core::GenericManager* manager = Core::GenericManager::instance();
        const Core::RefPtr<Core::ResourceBase> resource =
            manager != nullptr ? manager->getResource(fontMapId) : Core::RefPtr<Core::ResourceBase>();
        if (!resource) {
            m_fontMapDone = true;
            return true;
        }
        // A file far larger than a font map is not loaded at all.
        const Core::FsRoot* tree = Core::FsRoot::instance();
        const Core::FsNode* node = tree != nullptr ? tree->findNodeByHash(fontMapId) : nullptr;
        const std::optional<std::uint64_t> size = node != nullptr ? node->getAttribute("size") : std::nullopt;
        if (size && *size > FontMapLimits::kMaxBytes) {
            Core::raiseReport(kReportChannel, kSource, __LINE__, "NGFxGUI::CGFxPlayer::init",
                              "The font map is refused: it holds %llu bytes, at most %zu",
                              static_cast<unsigned long long>(*size), FontMapLimits::kMaxBytes);
            m_fontMapDone = true;
            return true;
        }
        m_fontMapId = fontMapId;
        m_fontMapFile = static_cast<Core::GenericResource*>(resource.get());
        m_fontMapFile->requestLoad();
    }
    // Neither failed nor loaded means the request is still under way; init gives false and is to
    // be called again.
    if (!m_fontMapFile->hasFailed() && !m_fontMapFile->isLoaded()) {
        return false;
    }
    if (!m_fontMapFile->hasFailed()) {
        if (const Core::RefPtr<Core::Buffer> bytes = m_fontMapFile->buffer()) {
            FontMapRead read = readFontMap(std::string_view(bytes->data(), bytes->size()));
            // A problem is reported, but the pairs that were read are kept all the same.
            if (!read.problem.empty()) {
                Core::raiseReport(kReportChannel, kSource, __LINE__, "NGFxGUI::CGFxPlayer::init", "%s",
                                  read.problem.c_str());
            }
            m_fontMap = std::move(read.pairs);
        }
    }
    m_fontMapFile.reset();
    m_fontMapDone = true;
    return true;
}

// Builds the font library from the glyph movie, then adds the names of the font map. The library
// exists afterwards even if it is empty, which keeps init from coming here twice.
void CGFxPlayer::setupFonts(std::uint32_t glyphLibraryId)
{
    m_fonts = std::make_unique<movie::FontLibrary>();
    const std::shared_ptr<const movie::MovieDefinition> library =
        glyphLibraryId != 0 ? m_fileOpener->findMovieDef(glyphLibraryId) : nullptr;
    if (library) {
        for (const std::string& problem : m_fonts->addFonts(*library)) {
            Core::raiseReport(kReportChannel, kSource, __LINE__, "NGFxGUI::CGFxPlayer::init", "%s", problem.c_str());
        }
    }
    for (const FontPair& pair : m_fontMap) {
        m_fonts->mapFont(os::utf16ToUtf8(pair.first), os::utf16ToUtf8(pair.second));
    }
    // With no fonts at all neither metrics nor renderer get the library, and textMetrics falls
    // back to the fixed metrics.
    if (!m_fonts->empty()) {
        m_metrics = std::make_unique<movie::ShapedTextMetrics>(*m_fonts);
        if (m_renderer) {
            m_renderer->setFonts(m_fonts.get());
        }
    }
}

const movie::TextMetrics& CGFxPlayer::textMetrics() const
{
    return m_metrics ? static_cast<const movie::TextMetrics&>(*m_metrics) : movie::fixedTextMetrics();
}

// Takes the player apart roughly against the order of init. Movies go first, while loader,
// renderer and fonts still exist; the metrics go before the fonts they were built on, and the
// allocator goes last because it was made before anything else of the runtime.
void CGFxPlayer::shutdown()
{
    closeAllMovies();
    purgeClosedMovies();
    m_movies.clear();
    keyboardOwner = nullptr;
    activeMovie = nullptr;
    if (m_fileOpener) {
        m_fileOpener->setRoot(nullptr);
        m_fileOpener.reset();
    }
    m_loader.reset();
    m_videoRead.reset();
    m_eventHandler.reset();
    m_log.reset();
    m_translator.reset();
    // From here on the device no longer calls into the player, whose renderer goes next.
    m_lostConnection.reset();
    m_resetConnection.reset();
    m_renderer.reset();
    m_metrics.reset();
    m_fonts.reset();
    m_imageLoader.reset();
    m_fontMapFile.reset();
    m_sounds.clear();
    m_sound.reset();
    m_device.reset();
    if (m_sysAlloc) {
        m_sysAlloc->ShutdownHeapEngine();
        m_sysAlloc.reset();
    }
}

// The pointer returned is not owned by the caller: the player's list holds the reference, until
// the movie is closed and purged.
GuiMovieBase* CGFxPlayer::createMovie(const char* path, Client::UiProxySet* owner, bool modal, std::int32_t layer,
                                      std::int32_t order)
{
    const auto movie = Core::makeRef<GuiMovieBase>(order, layer, owner);
    // On failure the last reference goes with the local one.
    return LoadGuiMovie(movie.get(), this, path, modal) ? movie.get() : nullptr;
}

GuiMovieBase* CGFxPlayer::createGenericDialogMovie(const char* className, Client::UiProxySet* owner, bool modal)
{
    const auto movie = Core::makeRef<GuiMovieBase>(kGenericDialogOrder, kGenericDialogLayer, owner);
    if (!LoadGuiMovie(movie.get(), this, kGenericDialogMovie, modal)) {
        return nullptr;
    }
    // The shared dialog movie learns which class to show through this call. onLoaded already ran
    // inside LoadGuiMovie, before the class was known, so it runs again afterwards; this second
    // result is not looked at.
    const movie::Value args[] = {movie::Value(1.0), movie::Value::fromUtf8(className != nullptr ? className : "")};
    movie->Callback(kGenericDialogPath, args, 2);
    movie->onLoaded();
    return movie.get();
}

// Sets the movie up completely before it enters the list. False means it is not in the list:
// either nothing was attached because the definition or a precondition was missing, or onLoaded
// refused and the movie was closed again.
bool CGFxPlayer::LoadGuiMovie(GuiMovieBase* movie, CGFxPlayer* player, const char* path, bool modal)
{
    if (movie == nullptr || player == nullptr || !player->m_fileOpener || !player->m_loader) {
        return false;
    }
    const std::string name = movieFileName(path);
    const std::shared_ptr<const movie::MovieDefinition> definition =
        player->m_fileOpener->findMovieDef(Core::hashString(0, name.c_str()));
    if (!definition) {
        return false;
    }
    // The movie reads the player's display size and scale while it is set up.
    movie->setPlayer(player);
    movie->attachView(player->m_loader->CreateInstance(definition, player->textMetrics()));
    if (modal) {
        movie->setModal(true);
    }
    movie->setViewport(kViewportWidth, kViewportHeight, 1.0f, 1.0f);
    movie::MovieView* instance = movie->instance();
    instance->setVariable("_level0.g_iDebugLevel", movie::Value(0.0));
    movie->setTakesInput(true);
    // The first advance comes before onLoaded, so the movie has already run once when onLoaded
    // looks at it.
    instance->advance(kFirstAdvance);
    instance->setBackgroundAlpha(0.0f);
    if (movie->onLoaded()) {
        player->insertMovie(movie);
        return true;
    }
    Core::raiseReport(kReportChannel, kSource, __LINE__, "NGFxGUI::CGFxPlayer::LoadGuiMovie",
                      "CGFxPlayer::LoadGuiMovie( %s, %s ): Failed to Initialize movie!", path != nullptr ? path : "",
                      movie->typeName());
    movie->close();
    movie->setPlayer(nullptr);
    return false;
}

void CGFxPlayer::insertMovie(GuiMovieBase* movie)
{
    if (movie == nullptr) {
        return;
    }
    // The new movie is not in the list yet, so this reaches only the others.
    if (movie->isModal()) {
        for (const auto& other : m_movies) {
            other->deactivate();
        }
    }
    // Finds the first movie that belongs above the new one; equals stay below it. With (layer,
    // order) of (1,5) and (2,0) in the list, a new (1,5) goes between them.
    const auto at = std::find_if(m_movies.begin(), m_movies.end(), [movie](const Core::RefPtr<GuiMovieBase>& other) {
        return other->layer() > movie->layer() ||
               (other->layer() == movie->layer() && other->order() > movie->order());
    });
    movie->setPlayer(this);
    m_movies.insert(at, Core::RefPtr<GuiMovieBase>(movie));
    activeMovie = movie;
}

// Closes the movie but leaves it in the list for purgeClosedMovies, so a caller walking the list
// is not disturbed. A movie that is not in the list is ignored.
void CGFxPlayer::removeMovie(GuiMovieBase* movie)
{
    const auto found = std::find(m_movies.begin(), m_movies.end(), movie);
    if (found == m_movies.end()) {
        return;
    }
    if (activeMovie == movie) {
        // The movie just below takes over as the active one: with A, B, C and B active, removing B
        // leaves A. The lowest movie leaves none.
        activeMovie = found == m_movies.begin() ? nullptr : std::prev(found)->get();
    }
    if (!movie->isClosed()) {
        movie->close();
    }
}

void CGFxPlayer::closeAllMovies()
{
    // The copy also holds a reference to each movie while close runs.
    const std::vector<Core::RefPtr<GuiMovieBase>> movies = m_movies;
    for (const auto& movie : movies) {
        if (!movie->isClosed()) {
            movie->close();
        }
    }
}

// Takes the closed movies off the list and cuts their ties to the player. Both plain pointers,
// activeMovie and keyboardOwner, are cleared if they name such a movie, since the list may have
// held its last reference.
void CGFxPlayer::purgeClosedMovies()
{
    std::vector<Core::RefPtr<GuiMovieBase>> purged;
    for (auto it = m_movies.begin(); it != m_movies.end();) {
        if (!(*it)->isClosed()) {
            ++it;
            continue;
        }
        GuiMovieBase* movie = it->get();
        if (activeMovie == movie) {
            activeMovie = nullptr;
        }
        if (keyboardOwner == movie) {
            keyboardOwner = nullptr;
        }
        if (movie->instance() != nullptr) {
            // One last advance by no time while the view is still attached; the external interface
            // lets go of the movie before the view is detached.
            movie->instance()->advance(0.0f);
            movie->externalInterface().setMovie(nullptr);
            movie->detachView();
        }
        // A movie kept elsewhere no longer names the player that let it go.
        movie->setPlayer(nullptr);
        purged.push_back(std::move(*it));
        it = m_movies.erase(it);
    }
    // Dropped once the list is whole again: a destructor may look at the player.
    purged.clear();
}

bool CGFxPlayer::update(float dt)
{
    // Closed movies go first, so none from an earlier frame is advanced again.
    purgeClosedMovies();
    // A time that is not finite or is negative becomes 0, and a long pause is cut to kMaxTimeStep,
    // so the movies never run backwards or leap ahead.
    const float step = std::isfinite(dt) ? std::clamp(dt, 0.0f, kMaxTimeStep) : 0.0f;
    const std::vector<Core::RefPtr<GuiMovieBase>> movies = m_movies;
    for (const auto& movie : movies) {
        movie->advance(step);
        if (movie::MovieView* instance = movie->instance()) {
            instance->advance(step);
        }
    }
    // Messages are dispatched only after every movie has advanced, and the player's own queue
    // comes last. A movie opened meanwhile is not in the copy and waits for the next update.
    for (const auto& movie : movies) {
        movie->queue().dispatchAll();
    }
    m_guiQueue->dispatchAll();
    return true;
}

bool CGFxPlayer::display()
{
    if (!displayEnabled) {
        // Switched off counts as success; false is kept for a renderer that cannot draw a frame
        // now.
        return true;
    }
    if (!m_renderer || !m_renderer->isUsable() || !m_renderer->beginFrame()) {
        return false;
    }
    const std::vector<Core::RefPtr<GuiMovieBase>> movies = m_movies;
    for (const auto& movie : movies) {
        // Checked for each movie in turn, as one drawn earlier may have closed this one.
        if (movie->instance() != nullptr && !movie->isClosed()) {
            movie->instance()->display(*m_renderer);
            movie->afterDisplay();
        }
    }
    m_renderer->endFrame();
    return true;
}

// Offers the key from the topmost movie down until one handles it. A modal movie ends the walk
// even if it did not handle the key, so nothing below it hears of it.
void CGFxPlayer::handleKeyEvent(const movie::KeyEvent& event, bool gameKey)
{
    const std::vector<Core::RefPtr<GuiMovieBase>> movies = m_movies;
    for (auto it = movies.rbegin(); it != movies.rend(); ++it) {
        GuiMovieBase* movie = it->get();
        if (!movie->takesInput() || movie->isClosed()) {
            continue;
        }
        // While a movie owns the keyboard the others are passed over, and this comes before the
        // modal test, so a modal movie that is not the owner does not stop the key.
        if (keyboardOwner != nullptr && movie != keyboardOwner) {
            continue;
        }
        // A movie without an active screen is not asked, yet it still stops the key if it is
        // modal.
        const bool handled = movie->activeScreen() != nullptr && movie->handleKeyEvent(event, gameKey);
        if (handled || movie->isModal()) {
            return;
        }
    }
}

// Walks the movies as for keys, but looks at neither the keyboard owner nor the active screen.
void CGFxPlayer::handleCharEvent(char16_t character)
{
    const std::vector<Core::RefPtr<GuiMovieBase>> movies = m_movies;
    for (auto it = movies.rbegin(); it != movies.rend(); ++it) {
        GuiMovieBase* movie = it->get();
        if (!movie->takesInput() || movie->isClosed()) {
            continue;
        }
        if (movie->handleCharEvent(character) || movie->isModal()) {
            return;
        }
    }
}

void CGFxPlayer::handleMouseEvent(const movie::MouseEvent& event)
{
    // Listeners get every mouse event, including those a modal movie keeps from the movies below
    // it.
    m_mouseDelegate->invoke(event);
    const std::vector<Core::RefPtr<GuiMovieBase>> movies = m_movies;
    GuiMovieBase* hit = nullptr;
    for (auto it = movies.rbegin(); it != movies.rend(); ++it) {
        GuiMovieBase* movie = it->get();
        if (movie->isClosed() || !movie->takesInput()) {
            continue;
        }
        // Each movie down to the first one under the pointer gets the event, not just the one that
        // is hit. A modal movie ends the walk without changing which movie is active.
        movie->handleMouseEvent(event);
        if (movie->isModal()) {
            return;
        }
        if (movie->instance() != nullptr && movie->instance()->hitTest(event.x, event.y)) {
            hit = movie;
            break;
        }
    }
    if (hit == nullptr || hit == activeMovie) {
        return;
    }
    // A movie that was closed or has left the list is not deactivated.
    if (activeMovie != nullptr && !activeMovie->isClosed() &&
        std::find(m_movies.begin(), m_movies.end(), activeMovie) != m_movies.end()) {
        activeMovie->deactivate();
    }
    activeMovie = hit;
    hit->activate();
}

void CGFxPlayer::playSound(const char* name)
{
    if (!m_sound || name == nullptr) {
        return;
    }
    Core::RefPtr<Sound::Event> event = m_sound->getEvent(name);
    if (!event) {
        return;
    }
    m_sound->startEvent(event.get());
    // The player holds on to the last kSoundsKept events it started. One is added per call, so
    // dropping the oldest at the limit keeps the list from growing past it.
    if (m_sounds.size() == kSoundsKept) {
        m_sounds.erase(m_sounds.begin());
    }
    m_sounds.push_back(std::move(event));
}

void CGFxPlayer::registerScreenFactory(const char* name, ScreenFactory factory)
{
    if (name == nullptr) {
        return;
    }
    // A second registration under the same name replaces the first.
    m_factories.insert_or_assign(std::string(name), std::move(factory));
}

bool CGFxPlayer::hasScreenFactory(const char* name) const
{
    return name != nullptr && m_factories.contains(name);
}

const CGFxPlayer::ScreenFactory* CGFxPlayer::findScreenFactory(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    const auto found = m_factories.find(name);
    // Points at the stored function itself, not at a copy.
    return found != m_factories.end() ? &found->second : nullptr;
}

GuiElement* CGFxPlayer::createByFactory(const char* name, const char* path) const
{
    if (name == nullptr || path == nullptr) {
        return nullptr;
    }
    const auto found = m_factories.find(name);
    // An empty function gives null here, as an unknown name does, although hasScreenFactory
    // reports it as registered.
    return found != m_factories.end() && found->second ? found->second(path) : nullptr;
}

// Null takes the loader away; pictures with a loader address then have no texture.
void CGFxPlayer::setImageLoader(ImageLoader* loader) { m_imageLoader = loader; }

} // namespace NGFxGUI
