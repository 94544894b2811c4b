#pragma once
// Finds the movie definitions of the movie files in the file tree by their path id (the hash
// of the lower-case absolute path). A movie is read when it is first asked for and kept; a file
// the movie reader refuses is reported on the GUI's channel and gives none (it fails only its
// own load). Preloading every movie file through the resource manager at start-up, and the
// files the runtime opens itself, come with the GUI's start-up.

#include "core/ReferencedObject.h"
#include "core/Vfs/FsNode.h"
#include "platform/movie/MovieDefinition.h"

#include <cstdint>
#include <map>
#include <memory>

namespace NGFxGUI {

class FileOpener : public Core::ReferencedObject {
public:
    static constexpr std::uint32_t kReportChannel = 555;

    FileOpener();
    ~FileOpener() override;

    // Drops every definition and keeps the node below which movies are found.
    void setRoot(Core::FsNode* root);
    // The start-up steps; true when done.
    bool preload();
    bool finish();
    // The definition of the movie file of the path id, or none.
    std::shared_ptr<const movie::MovieDefinition> findMovieDef(std::uint32_t pathId);

private:
    Core::FsNode::Link m_root;
    std::map<std::uint32_t, std::shared_ptr<const movie::MovieDefinition>> m_definitions;
};

} // namespace NGFxGUI
