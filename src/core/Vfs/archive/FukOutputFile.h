#pragma once
#include "core/RefPtr.h"

#include <string>
#include <vector>

namespace Core {

class FsWriterHandle;

// The disk file of one archive while it is built. The new archive is written to a hidden file
// in the archive's folder, made afresh (never through a link, never over anything), and takes
// the archive's name by a rename once it is complete and on the disk: the old archive is never
// written in place, and a write that stops leaves it as it was. Leftovers of a build that
// stopped (the hidden file, or "N.fuktmp" where an old archive was set aside) are sorted out
// before the archive is looked at: an intact archive is kept, a partial one removed.
class FukOutputFile {
public:
    // The new archive "N.fuk" is written as ".N.fuknew".
    static constexpr const char* kPartialPrefix = ".";
    static constexpr const char* kPartialSuffix = "new";
    static constexpr const char* kSetAsideSuffix = "tmp";

    enum class Result {
        Done,
        CannotCreate,   // the hidden file cannot be made (its name is taken, the folder is read-only)
        NotWritten,     // a write or the flush to the disk failed
        CannotRename,   // the complete archive cannot take the archive's name
    };
    static const char* describe(Result result);

    // What sorting out the leftovers did.
    struct Cleanup {
        bool archiveChanged = false; // the archive file was restored or removed
        std::vector<std::string> notes;
    };

    // The archive `name` in the folder (a real path, no link on the way).
    FukOutputFile(std::string folder, std::string name);
    ~FukOutputFile();
    FukOutputFile(const FukOutputFile&) = delete;
    FukOutputFile& operator=(const FukOutputFile&) = delete;

    const std::string& archivePath() const { return m_archivePath; }
    const std::string& partialPath() const { return m_partialPath; }
    const std::string& setAsidePath() const { return m_setAsidePath; }

    Cleanup sortOutLeftovers();
    // Makes the hidden file; its writer is stream().
    Result create();
    FsWriterHandle* stream() const { return m_stream.get(); }
    // After the archive was written and flushed: closes it and renames it over the archive.
    // Anything but Done leaves the old archive and removes the hidden file.
    Result commit();
    // Closes and removes the hidden file.
    void discard();

private:
    enum class State { Missing, Linked, Sound, Incomplete, Unreadable };
    State stateOf(const std::string& path) const;

    std::string m_folder; // ends with "/"
    std::string m_archivePath;
    std::string m_partialPath;
    std::string m_setAsidePath;
    RefPtr<FsWriterHandle> m_stream;
};

} // namespace Core
