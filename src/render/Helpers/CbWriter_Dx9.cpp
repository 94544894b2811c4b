/*
 * Writes collected command buffers and the resources they name into one archive, spread over many
 * calls. While the phase is Collecting, add fills m_buffers; the first writeStep builds a
 * directory of memory files and links in m_directory and starts the archive on it, and later calls
 * advance the copy. The phase only moves forward, from Collecting through Writing to Finished.
 * Success and failure end alike: release drops all that the capture held, and writeStep returns
 * false from then on.
 */
#include "render/Helpers/CbWriter_Dx9.h"

#include "core/Report.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/FsSoftLinkProvider.h"
#include "core/Vfs/FsWriterHandle.h"
#include "core/Vfs/archive/FukWriter.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/Device_Dx9.h"
#include "render/IndexBuffer_Dx9.h"
#include "render/VertexBuffer_Dx9.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"

#include <cstdio>
#include <set>

namespace Render {

namespace {

constexpr const char* kFunction = "Render::CbWriter_Dx9::writeStep";

std::string dumpName(std::uint32_t pathHash)
{
    char name[16];
    // The hash is left-aligned and padded with spaces: 0x1A2B gives "1A2B", four spaces, then
    // ".dump". At most 8 + 5 characters and the terminator are written, which fits in 16.
    std::snprintf(name, sizeof(name), "%-8X.dump", pathHash);
    return name;
}

} // namespace

CbWriter_Dx9::CbWriter_Dx9(Device_Dx9* device) : m_device(device) {}

CbWriter_Dx9::~CbWriter_Dx9() { release(); }

void CbWriter_Dx9::add(CommandBuffer_Dx9* buffer, const char* name)
{
    if (m_phase != Phase::Collecting || buffer == nullptr) {
        return;
    }
    m_buffers.emplace_back(name != nullptr ? name : "", buffer);
}

bool CbWriter_Dx9::writeStep()
{
    switch (m_phase) {
    case Phase::Collecting:
        // Set before the buffers are read, so that add takes no more of them. This first call only
        // sets up; copying starts with the next one.
        m_phase = Phase::Writing;
        if (!startCapture()) {
            release();
            m_phase = Phase::Finished;
            return false;
        }
        return true;
    case Phase::Writing:
        for (int step = 0; step < kStepsPerCall; ++step) {
            // A failed archive ends the capture as a finished one does.
            if (m_archive->copyStep() != Core::FukWriter::Step::More) {
                release();
                m_phase = Phase::Finished;
                return false;
            }
        }
        return true;
    case Phase::Finished:
        break;
    }
    return false;
}

// Fills the directory before opening the output, since the archive is started on the finished
// tree. False means that the archive was not started, and the caller then releases whatever was
// built.
bool CbWriter_Dx9::startCapture()
{
    m_directory = Core::FsNode::Link::adopt(new Core::FsNode(nullptr, 0, true, "capture"));

    Core::FsRoot* root = Core::FsRoot::instance();
    Core::FsMemoryProvider* memory = root != nullptr ? root->memoryProvider() : nullptr;
    // Without a memory provider the description is left out, but the capture goes on with the
    // resource entries.
    if (memory != nullptr) {
        std::vector<std::uint8_t> description = describeBuffers();
        auto bytes = Core::RefPtr<Core::ArrayBuffer<std::uint8_t>>::adopt(
            new Core::ArrayBuffer<std::uint8_t>(std::move(description)));
        addFile(Core::FsMemoryProvider::createNode(bytes.get(), memory, kDescriptionName));
    }
    addResourceEntries();

    Core::FsProviderWin32* disk = root != nullptr ? root->diskProvider() : nullptr;
    if (disk == nullptr) {
        Core::raiseReport(kReportChannel, kSourceFile, 80, kFunction, "%s", "no physical root provider");
        return false;
    }
    m_stream = disk->createWriter(kArchiveName);
    if (!m_stream || !m_stream->isOk()) {
        Core::raiseReport(kReportChannel, kSourceFile, 87, kFunction, "%s", "unable to open frame.cb for writing");
        return false;
    }
    m_archive = Core::makeRef<Core::FukWriter>();
    // The stream and the directory are held in members, so they outlive this call while copyStep
    // works through the archive.
    return m_archive->writeArchive(m_stream.get(), m_directory.get(), {""});
}

std::vector<std::uint8_t> CbWriter_Dx9::describeBuffers() const
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    {
        // The inner scope ends the archive's life before the bytes it writes to are returned.
        Serialization::BinaryOutArchive out(stream);
        // Every buffer names its device by the import's reference.
        if (m_device != nullptr && m_device->d3dDevice() != nullptr) {
            // Must come before the buffers are saved, so that the reference exists when they name
            // the device.
            out.registerImport(m_device->d3dDevice());
        }
        const Serialization::TypeLibrary* library = Serialization::TypeLibrary::instance();
        out.saveScalar(std::uint8_t{0});
        out.saveScalar(static_cast<std::uint32_t>(m_buffers.size()));
        for (const auto& [name, buffer] : m_buffers) {
            // A buffer named "main" is saved as two zero bytes, the length 4, the four characters
            // without a terminator, another zero byte, and then its own construct data.
            out.saveScalar(std::uint8_t{0});
            out.saveScalar(std::uint8_t{0});
            out.saveScalar(static_cast<std::uint32_t>(name.size()));
            out.saveBinary(name.data(), static_cast<int>(name.size()));
            out.saveScalar(std::uint8_t{0});
            if (library != nullptr) {
                library->saveConstruct(out, buffer.get());
            }
        }
        out.finish();
    }
    return bytes;
}

// Gives each distinct path hash of a patch kind at most one entry, either a link to its file or,
// for index and vertex buffers without one, a saved copy. Hashes that allow neither are passed
// over without a report.
void CbWriter_Dx9::addResourceEntries()
{
    Core::FsRoot* root = Core::FsRoot::instance();
    if (root == nullptr) {
        return;
    }
    m_links = Core::makeRef<Core::FsSoftLinkProvider>();
    for (std::uint32_t kind = 0; kind < CommandBuffer_Dx9::kPatchKindCount; ++kind) {
        // Made anew for each kind, so a hash shared by several command buffers is handled once per
        // kind, not once per buffer.
        std::set<std::uint32_t> done;
        for (const auto& entry : m_buffers) {
            for (const std::uint32_t pathHash : entry.second->collectPatchNames(kind)) {
                if (!done.insert(pathHash).second) {
                    continue;
                }
                const std::string name = dumpName(pathHash);
                // A node with a parent is linked whatever the kind, and a parentless one only when
                // the kind is not a buffer. A buffer kind with no node or a parentless one goes on
                // to be saved from memory; other kinds without a node are skipped.
                const Core::FsNode* node = root->findNodeByHash(pathHash);
                const bool buffer = kind == CommandBuffer_Dx9::PatchIndexBuffer ||
                                    kind == CommandBuffer_Dx9::PatchVertexBuffer;
                // A link to a file that does not exist could not be copied into the archive.
                if (node != nullptr && (node->parent() != nullptr || !buffer)) {
                    addFile(Core::FsSoftLinkProvider::createNode(pathHash, m_links.get(), name.c_str()));
                    continue;
                }
                // Buffers made in memory have detached nodes: their archive form is written.
                const char* typeName = CommandBuffer_Dx9::patchKindTypeName(kind);
                if (!buffer || typeName == nullptr || root->memoryProvider() == nullptr || m_device == nullptr) {
                    continue;
                }
                std::vector<char> form;
                // The type name comes from the same kind that picks the cast below, so the two
                // must stay in step.
                const auto resource = m_device->create(typeName, pathHash);
                if (resource && kind == CommandBuffer_Dx9::PatchIndexBuffer) {
                    static_cast<IndexBuffer_Dx9*>(resource.get())->saveToBuffer(form);
                } else if (resource) {
                    static_cast<VertexBuffer_Dx9*>(resource.get())->saveToBuffer(form);
                }
                // saveToBuffer appends nothing when the buffer can't be loaded or read, so an
                // empty form means there is no entry to add.
                if (form.empty()) {
                    continue;
                }
                auto bytes = Core::RefPtr<Core::ArrayBuffer<char>>::adopt(new Core::ArrayBuffer<char>(std::move(form)));
                addFile(Core::FsMemoryProvider::createNode(bytes.get(), root->memoryProvider(), name.c_str()));
            }
        }
    }
}

// Ignores an empty link, so callers can pass a createNode result unchecked. m_directory must
// already exist.
void CbWriter_Dx9::addFile(Core::FsNode::Link node)
{
    if (node) {
        Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, m_directory.get());
    }
}

// Lets go of the archive before the stream and directory it was started on, and of the directory
// before the provider its links were made with. The destructor calls this too, so an abandoned
// capture ends the same way; a second call finds everything empty.
void CbWriter_Dx9::release()
{
    m_archive.reset();
    m_stream.reset();
    m_directory.reset();
    m_links.reset();
    m_buffers.clear();
}

} // namespace Render
