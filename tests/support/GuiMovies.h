#pragma once
// The bundled movies of data/ui in a file tree in memory, and a GUI player set up over them (no
// device: nothing is drawn), put in place as the player instance while it lives. Movies opened
// through it are read from the bundled files: "_level0.window.title.text" names the file.
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsRoot.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/FileOpener.h"
#include "services/gui/GuiMovieBase.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

class GuiMovies {
public:
    GuiMovies()
    {
        if (Core::StringDatabase::instance() == nullptr) {
            m_strings.emplace(Core::makeRef<Core::StringDatabase>().get());
        }
        m_tree = Core::makeRef<Core::FsRoot>();
        m_replacedTree.emplace(m_tree.get());
        m_tree->createTree();
        m_provider = Core::makeRef<Core::FsMemoryProvider>();
        const auto ui = Core::FsNode::Link::adopt(new Core::FsNode(m_provider.get(), 0, true, "ui"));
        EXPECT_TRUE(Core::FsNode::insertInto(ui.get(), Core::FsNode::kInsertBehind, m_tree->root()));
        const std::filesystem::path folder = std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "ui";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".swf") {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            m_buffers.push_back(Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::vector<char>(bytes))));
            std::string name = entry.path().filename().string();
            std::transform(name.begin(), name.end(), name.begin(),
                           [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
            const auto node = Core::FsMemoryProvider::createNode(m_buffers.back().get(), m_provider.get(), name.c_str());
            EXPECT_TRUE(Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, ui.get()));
        }
        setUp();
    }
    ~GuiMovies()
    {
        player->shutdown();
        m_replacedTree.reset();
        m_tree.reset();
        m_buffers.clear();
    }
    GuiMovies(const GuiMovies&) = delete;
    GuiMovies& operator=(const GuiMovies&) = delete;

    // Takes the movie file (its lower-case name in "/ui") out of the tree, and reads the movies
    // of the tree again.
    void remove(const char* name) const
    {
        Core::FsNode* ui = m_tree->root()->findChild("ui");
        Core::FsNode* file = ui != nullptr ? ui->findChild(name) : nullptr;
        ASSERT_NE(file, nullptr) << name;
        EXPECT_TRUE(Core::FsNode::removeChild(ui, file));
        NGFxGUI::FileOpener* opener = player->fileOpener();
        ASSERT_NE(opener, nullptr);
        opener->setRoot(m_tree->root());
        for (int step = 0; !opener->preload(player->loader()) || !opener->finish(); ++step) {
            ASSERT_LT(step, 1000) << "the movies are read again";
        }
    }

    // The file a movie was read from, by its title ("GuiTrade"); empty for none.
    static std::string title(const NGFxGUI::GuiMovieBase* movie)
    {
        return movie != nullptr && movie->instance() != nullptr
                   ? movie->instance()->getVariable("_level0.window.title.text").toUtf8()
                   : std::string();
    }
    // The titles of the player's movies that are still open, bottom up.
    std::vector<std::string> openTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& movie : player->movies()) {
            if (!movie->isClosed()) {
                titles.push_back(title(movie.get()));
            }
        }
        return titles;
    }

private:
    // Without the resource manager the set-up reads every movie file of the tree at once.
    void setUp() const
    {
        for (int step = 0; !player->init(nullptr, nullptr, m_tree->root(), 0, 0); ++step) {
            ASSERT_LT(step, 1000) << "the player's set-up";
        }
    }

    std::optional<ReplacedInstance<Core::StringDatabase>> m_strings;
    Core::RefPtr<Core::FsRoot> m_tree;
    std::optional<ReplacedInstance<Core::FsRoot>> m_replacedTree;
    Core::RefPtr<Core::FsMemoryProvider> m_provider;
    std::vector<Core::RefPtr<Core::Buffer>> m_buffers;

public:
    Core::RefPtr<NGFxGUI::CGFxPlayer> player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    ReplacedInstance<NGFxGUI::CGFxPlayer> installed{player.get()};
};

} // namespace TestSupport
