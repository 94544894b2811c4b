/*
 * Carries one archive from a hidden partial file to its final name and repairs what an interrupted
 * build left in the folder. The stream doubles as the mark of an unfinished build: while it is
 * set, discarding or destroying the object deletes the partial file. Leftovers have to be sorted
 * out before a new file is created, because both use the same partial name.
 */
#include "core/Vfs/archive/FukOutputFile.h"

#include "core/Vfs/FsHandleWin32.h"
#include "core/Vfs/FsWriterWin32.h"
#include "core/Vfs/archive/FukProvider.h"
#include "platform/os/File.h"
#include "platform/os/FileSystem.h"

#include <utility>

namespace Core {

FukOutputFile::FukOutputFile(std::string folder, std::string name) : m_folder(std::move(folder))
{
    if (m_folder.empty() || m_folder.back() != '/') {
        m_folder += '/';
    }
    // For the folder "/a" and the name "N.fuk" the three paths are "/a/N.fuk", "/a/.N.fuknew" and
    // "/a/N.fuktmp".
    m_archivePath = m_folder + name;
    m_partialPath = m_folder + kPartialPrefix + name + kPartialSuffix;
    m_setAsidePath = m_archivePath + kSetAsideSuffix;
}

FukOutputFile::~FukOutputFile()
{
    if (m_stream) {
        discard();
    }
}

const char* FukOutputFile::describe(Result result)
{
    switch (result) {
    case Result::Done: return "done";
    case Result::CannotCreate:
        return "its temporary file cannot be made (its name is taken, or the folder is not writable)";
    case Result::NotWritten: return "the data did not reach the disk";
    case Result::CannotRename: return "the new archive cannot take the archive's name";
    }
    return "unknown";
}

FukOutputFile::State FukOutputFile::stateOf(const std::string& path) const
{
    const std::optional<std::string> real = os::realPath(path);
    if (!real) {
        return State::Missing; // a dangling link is no archive either
    }
    // Any link on the way makes the two paths differ, which is why the folder must be given as a
    // real path.
    if (*real != path) {
        return State::Linked;
    }
    const auto handle = RefPtr<FsHandleWin32>::adopt(new FsHandleWin32(path));
    if (!handle->isOpen()) {
        return State::Unreadable;
    }
    switch (FukProvider::inspect(*handle)) {
    case FukProvider::MountResult::Mounted: return State::Sound;
    case FukProvider::MountResult::Incomplete: return State::Incomplete;
    default: return State::Unreadable;
    }
}

FukOutputFile::Cleanup FukOutputFile::sortOutLeftovers()
{
    Cleanup cleanup;
    State archive = stateOf(m_archivePath);
    if (archive == State::Incomplete && os::deleteFile(m_archivePath)) {
        cleanup.notes.push_back("removed the partial archive " + m_archivePath);
        cleanup.archiveChanged = true;
        archive = State::Missing;
    }
    // Newest first: a complete new archive that missed its rename, then an old one set aside.
    const std::string* leftovers[] = {&m_partialPath, &m_setAsidePath};
    const std::string* kept = nullptr;
    for (const std::string* leftover : leftovers) {
        const State state = stateOf(*leftover);
        if (state == State::Missing) {
            // A name that does not exist at all fails to delete, so the note appears only for a
            // link that led nowhere.
            if (os::deleteFile(*leftover)) {
                cleanup.notes.push_back("removed the dangling link " + *leftover);
            }
            continue;
        }
        // The archive's state is not read again after a restore, so `kept` is what stops the older
        // set-aside file from replacing the newer one just restored.
        if (state == State::Sound && archive != State::Sound && kept == nullptr &&
            os::moveFile(*leftover, m_archivePath)) {
            kept = leftover;
            cleanup.archiveChanged = true;
            cleanup.notes.push_back("restored " + m_archivePath + " from " + *leftover);
            continue;
        }
        if (os::deleteFile(*leftover)) {
            cleanup.notes.push_back("removed the leftover " + *leftover);
        }
    }
    return cleanup;
}

FukOutputFile::Result FukOutputFile::create()
{
    discard();
    os::File file = os::File::createNew(m_partialPath);
    if (!file.isOpen()) {
        return Result::CannotCreate;
    }
    m_stream = RefPtr<FsWriterHandle>::adopt(new FsWriterWin32(std::move(file)));
    return Result::Done;
}

FukOutputFile::Result FukOutputFile::commit()
{
    if (!m_stream || !m_stream->isOk()) {
        discard();
        return Result::NotWritten;
    }
    // The handle is let go before the rename. From here discard() has nothing left to do, so a
    // failed rename deletes the partial file itself.
    m_stream.reset();
    if (!os::moveFile(m_partialPath, m_archivePath)) {
        os::deleteFile(m_partialPath);
        return Result::CannotRename;
    }
    return Result::Done;
}

void FukOutputFile::discard()
{
    if (m_stream) {
        m_stream.reset();
        os::deleteFile(m_partialPath);
    }
}

} // namespace Core
