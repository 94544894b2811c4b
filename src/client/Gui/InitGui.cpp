/*
 * Starts the GUI in passes that may be repeated until one succeeds. A pass makes sure the host has
 * an input handler, picks the glyph library and font map by hashed path, and hands them to the
 * player with the device, sound service and file tree. Only after that does the player get its
 * image loader, cursors and screen classes. A false result asks for another pass, so lasting steps
 * are guarded by a check of what is already in place.
 */
#include "client/Gui/InitGui.h"

#include "client/ClientData.h"
#include "client/CursorManager.h"
#include "client/Gui/CustomImageLoader_Dx9.h"
#include "client/Sound/Sound.h"
#include "client/UserOptions.h"
#include "core/Hash.h"
#include "core/Report.h"
#include "core/Vfs/FsRoot.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/GuiClassRegistry.h"
#include "services/gui/GuiCursorManagerBase.h"
#include "services/gui/GuiHost.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace NGFxGUI {

namespace {

// The client's cursor manager as the GUI asks for cursors.
class ClientCursors : public GuiCursorManagerBase {
public:
    explicit ClientCursors(Client::CursorManager* cursors) : m_cursors(cursors) {}
    void setCursor(const std::int32_t& index) override { m_cursors->setCursor(index); }

private:
    Core::RefPtr<Client::CursorManager> m_cursors;
};

bool fileExists(const Core::FsRoot* tree, std::uint32_t pathId)
{
    // A null tree counts as holding no files, and a directory under the hashed path is refused
    // too.
    const Core::FsNode* node = tree != nullptr ? tree->findNodeByHash(pathId) : nullptr;
    return node != nullptr && !node->isDirectory();
}

} // namespace

std::optional<std::string> guiLanguageFolder(std::string_view language)
{
    // "de" passes, "d" and "germa" do not. The upper bound also keeps the paths built from the
    // folder short: the longest, the font map's, has 31 characters with four letters.
    if (language.size() < 2 || language.size() > 4) {
        return std::nullopt;
    }
    std::string folder;
    for (const char c : language) {
        // The cast is needed because std::tolower is undefined for negative char values, which
        // bytes above 127 can be.
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Digits, dots and slashes end here, so "../" is refused although its length fits, while
        // "DE" becomes "de".
        if (lower < 'a' || lower > 'z') {
            return std::nullopt;
        }
        folder += lower;
    }
    return folder;
}

GuiFontFiles findGuiFontFiles(std::string_view language)
{
    GuiFontFiles files;
    // The Latin library is the fallback for each early return and for a locale folder without its
    // own glyph file.
    files.glyphLibrary = Core::hashString(0, kLatinGlyphLibrary);
    if (language.empty()) {
        return files;
    }
    const std::optional<std::string> folder = guiLanguageFolder(language);
    if (!folder) {
        // The options file is the user's: its language goes into paths only as
        // plain letters.
        Core::raiseReport(kGuiStartReportCode, __FILE__, __LINE__, "NGFxGUI::initGui",
                          "The language \"%.*s\" of the options names no locale folder; the "
                          "Latin glyphs are used",
                          static_cast<int>(std::min<std::size_t>(language.size(), 32)), language.data());
        return files;
    }
    const Core::FsRoot* tree = Core::FsRoot::instance();
    char path[64];
    std::snprintf(path, sizeof path, "/ui/locale/%s/glyph_lib.swf", folder->c_str());
    // The two files are looked up independently: a folder with only a font map keeps the Latin
    // glyphs and still gets its map.
    if (const std::uint32_t id = Core::hashString(0, path); fileExists(tree, id)) {
        files.glyphLibrary = id;
    }
    std::snprintf(path, sizeof path, "/ui/locale/%s/fontmap.fontmap", folder->c_str());
    if (const std::uint32_t id = Core::hashString(0, path); fileExists(tree, id)) {
        files.fontMap = id;
    }
    return files;
}

bool initGui(Client::ClientData& client, Client::GuiHost& host)
{
    host.client = &client;
    // The session's player is found here once; the client and its parts take it from the GUI
    // record from now on.
    host.player = CGFxPlayer::instance();
    // A handler left by an earlier pass is kept; a new one gets its window and player before the
    // host takes it.
    if (host.inputHandler() == nullptr) {
        auto handler = Core::makeRef<InputHandler>();
        handler->init(client.getMainWindow());
        handler->setPlayer(host.player);
        host.setInputHandler(std::move(handler));
        if (host.inputHandler() == nullptr) {
            return false;
        }
    }
    const Client::UserOptions* options = client.getUserOptions();
    // Without options the language is empty, which gives the Latin glyphs without a report.
    const GuiFontFiles fonts = findGuiFontFiles(options != nullptr ? options->current.values.game.language : "");
    const Core::FsRoot* tree = Core::FsRoot::instance();
    CGFxPlayer* player = host.player;
    // With no player to set up, the start-up counts as done once the input handler stands.
    if (player == nullptr) {
        return true;
    }
    const Client::Sound* sound = client.getSound();
    if (!player->init(client.getDevice(), sound != nullptr ? sound->getSoundService() : nullptr,
                      tree != nullptr ? tree->root() : nullptr, fonts.glyphLibrary, fonts.fontMap)) {
        return false;
    }
    // The image loader marks this block as done, so the cursors and classes are set up along with
    // it and not again.
    if (!player->hasImageLoader()) {
        player->setImageLoader(Client::CustomImageLoader_Dx9::create(&client).get());
        if (Client::CursorManager* cursors = client.getCursorManager()) {
            player->cursorManager = Core::makeRef<ClientCursors>(cursors).get();
        }
        registerGuiClasses(*player);
    }
    return true;
}

} // namespace NGFxGUI
