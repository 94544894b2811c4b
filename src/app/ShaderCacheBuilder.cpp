/*
 * Packs the shaders of the file tree into one archive, spread over the frames of the main loop.
 * Initialize registers the shader handles, sets the defines, opens the output and begins the
 * archive; it sets m_writer as its last step, so a null m_writer tells update() that there is
 * nothing to do. update() then copies one step per call and commits the output after the last one.
 * A failure that is not fatal goes through fail() in both phases, which discards the output and
 * sets the exit code.
 */
#include "app/ShaderCacheBuilder.h"

#include "app/CommandLine.h"
#include "core/Core.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/archive/FukOutputFile.h"
#include "core/Vfs/archive/FukWriter.h"
#include "platform/os/FileSystem.h"
#include "render/Device_Dx9.h"
#include "render/Resources/ShaderNodes/ShaderHandle.h"

#include <cstdio>
#include <filesystem>

namespace App {

namespace {

constexpr std::uint32_t kBudget = 0xC00000;

// substr limits the count to what is there: 70 characters are cut to the first 63, and shorter
// text passes whole.
std::string cut(std::string_view text) { return std::string(text.substr(0, ShaderCacheBuilder::kMaxTextLength)); }

// A path inside the working folder: relative, without "..".
bool staysInside(const std::filesystem::path& path)
{
    // A path such as "cache/" has no file name and is refused, as the archive would have no name.
    if (path.empty() || path.is_absolute() || !path.has_filename()) {
        return false;
    }
    // Compared part by part: "a/../b" is refused, while a name like "a..b" is an ordinary part and
    // passes.
    for (const std::filesystem::path& part : path) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

} // namespace

ShaderCacheBuilder::ShaderCacheBuilder(Core::Core& core) : m_core(&core) {}

// Defined here because the header merely declares FukOutputFile, and deleting it through the
// unique_ptr needs the whole type.
ShaderCacheBuilder::~ShaderCacheBuilder() = default;

const std::vector<std::string>& ShaderCacheBuilder::archivedSuffixes()
{
    static const std::vector<std::string> suffixes = {".vsh", ".vshi", ".psh"};
    return suffixes;
}

ShaderCacheBuilder::Define ShaderCacheBuilder::parseDefine(std::string_view text)
{
    // The first "=" splits: "A=B=C" gives the name "A" and the value "B=C". "A=" gives an empty
    // value, not "1".
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return Define{cut(text), "1"};
    }
    return Define{cut(text.substr(0, equals)), cut(text.substr(equals + 1))};
}

void ShaderCacheBuilder::Initialize(HWND, const CommandLine& commandLine, const Shared::TimeInfo&)
{
    Core::FsRoot* tree = Core::FsRoot::instance();
    Core::FsNode* shaders = tree != nullptr ? tree->findNode(kShaderDirectory) : nullptr;
    // The code below uses tree and shaders without another check, so it relies on this report not
    // returning.
    if (shaders == nullptr || !shaders->isDirectory()) {
        Core::raiseError(kErrorCode, kSourceFile, __LINE__, "ShaderCacheBuilder::Initialize", "shader dir not found");
    }
    // The shader compiler is part of the program: there is no library to load.
    Render::Device_Dx9::registerShaderHandles(shaders);
    if (Core::GenericManager* manager = Core::GenericManager::instance()) {
        manager->setBudget(kBudget);
    }

    Core::StringDatabase& strings = *Core::StringDatabase::instance();
    // The defines are global to ShaderHandle and are all set before the writer is given the shader
    // folder.
    for (const std::string& text : commandLine.defines) {
        const Define define = parseDefine(text);
        Render::ShaderHandle::setGlobalDefine(strings.intern(define.name.c_str()),
                                              strings.intern(define.value.c_str()));
    }

    if (!commandLine.outFile) {
        Core::raiseError(kErrorCode, kSourceFile, __LINE__, "ShaderCacheBuilder::Initialize", "no -o (out file)");
    }
    // The limit counts folders and file name together; a longer path loses its end, and the cut
    // path is the one checked, written and printed.
    m_outPath = cut(*commandLine.outFile);
    const std::filesystem::path out(m_outPath);
    const Core::FsProviderWin32* disk = tree->diskProvider();
    if (disk == nullptr || !staysInside(out)) {
        fail("the file must lie inside the working folder");
        return;
    }
    // For "cache/all.bin" this is the base folder followed by "cache"; for a bare file name the
    // parent path is empty and the base folder itself is used.
    const std::string folder = disk->baseFolder() + out.parent_path().generic_string();
    if (!os::createFolders(folder)) {
        fail("its folder cannot be made");
        return;
    }
    m_output = std::make_unique<Core::FukOutputFile>(folder, out.filename().string());
    m_output->sortOutLeftovers();
    if (const Core::FukOutputFile::Result created = m_output->create(); created != Core::FukOutputFile::Result::Done) {
        fail(Core::FukOutputFile::describe(created));
        return;
    }
    auto writer = Core::makeRef<Core::FukWriter>();
    if (!writer->writeArchive(m_output->stream(), shaders, archivedSuffixes())) {
        // A failure without an error text is taken to mean that no file had one of the archived
        // suffixes.
        fail(writer->error().empty() ? std::string("no shader in ") + kShaderDirectory : writer->error());
        return;
    }
    // Every return above leaves m_writer null, so the first update() then answers false.
    m_writer = std::move(writer);
}

bool ShaderCacheBuilder::update(const Shared::TimeInfo&)
{
    if (!m_writer) {
        return false;
    }
    switch (m_writer->copyStep()) {
    case Core::FukWriter::Step::More: return true;
    case Core::FukWriter::Step::Failed: fail(m_writer->error()); return false;
    case Core::FukWriter::Step::Finished: break;
    }
    // The writer was given the stream of m_output, so it is let go before the output is committed;
    // fail() keeps the same order.
    m_writer.reset();
    const Core::FukOutputFile::Result committed = m_output->commit();
    if (committed != Core::FukOutputFile::Result::Done) {
        fail(Core::FukOutputFile::describe(committed));
        return false;
    }
    m_output.reset();
    std::printf("merchant: shader archive %s written\n", m_outPath.c_str());
    std::fflush(stdout);
    // False on success as well as on failure: exitCode() tells the two apart.
    return false;
}

void ShaderCacheBuilder::fail(const std::string& reason)
{
    // Printed before the writer is let go, since the reason can be the writer's own error text.
    std::fprintf(stderr, "merchant: shader archive %s not written: %s\n", m_outPath.c_str(), reason.c_str());
    m_writer.reset();
    if (m_output) {
        m_output->discard();
        m_output.reset();
    }
    m_exitCode = 1;
}

} // namespace App
