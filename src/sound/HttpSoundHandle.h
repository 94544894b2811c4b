#pragma once
// The sound status page "sound.wac" under "/sound/debugger", published while profiling when
// the file tree has its style sheet "/xsl/sound.xsl". Each read generates the page anew.
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"
#include "core/Vfs/FsNode.h"

namespace Sound {

class SoundSystem;

class HttpSoundHandle : public Core::FsGeneratedHandleAsync {
public:
    static constexpr const char* kStyleSheet = "/xsl/sound.xsl";
    static constexpr const char* kFolder = "/sound/debugger";
    static constexpr const char* kPageName = "sound.wac";

    explicit HttpSoundHandle(SoundSystem* service) : m_service(service) {}

    // The page, or none when it is not published.
    static Core::FsNode::Link registerPages(SoundSystem* service);

    Core::RefPtr<Core::Buffer> generate() override;

private:
    SoundSystem* m_service;
};

} // namespace Sound
