#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/archive/FukDescription.h"
#include "core/Vfs/archive/FukTextSource.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Core {

class FsProviderWin32;
class FukProvider;
class FukWriter;

// The archive builder: finds the descriptions (".fukdesc") in the file tree and builds or
// updates the archive each describes, one step per frame. For the archive "N.fuk":
// "N.fukdesc" lists the name suffixes of the files it takes from the description's folder,
// "N.fukdesclocal" replaces it when present, "N.fukpol" names the files taken fresh when
// their sources are newer than the archive, and "N.fuktmp" holds the old archive while a new
// one is written. The old archive is only deleted once the new one is complete; a write that
// fails deletes the new file and puts the old one back.
class FukHelper : public ReferencedObject {
public:
    static constexpr std::uint32_t kReportCode = 9;
    static constexpr const char* kDescriptionSuffix = ".fukdesc";
    // Taken off a description's path to give the archive's.
    static constexpr std::size_t kDescriptionTail = 4; // "desc"
    static constexpr const char* kLocalDescriptionSuffix = "desclocal";
    static constexpr const char* kPolicySuffix = "pol";
    static constexpr const char* kTemporarySuffix = "tmp";
    // The time of an archive node that has none.
    static constexpr std::uint32_t kUnknownArchiveTime = 0x7FFFFFFF;
    // How long an update waits for the file tree to show the moved archive.
    static constexpr std::uint32_t kMovedArchiveTimeoutMs = 10000;

    // Texts come from the source, or straight from the file tree without one.
    explicit FukHelper(std::unique_ptr<FukTextSource> texts = nullptr);
    ~FukHelper() override;

    // The directory searched for descriptions (the root by default).
    void setSearchDirectory(FsNode* directory) { m_searchDirectory = directory; }

    // One step; true while work remains.
    bool step();

    // What went wrong so far, one text per archive that was not written.
    const std::vector<std::string>& errors() const { return m_errors; }

private:
    struct WorkItem {
        std::string archivePath; // absolute, in the tree
        FsNode::Link archive;
        FsNode::Link description;
        RefPtr<FukText> descriptionText;
        RefPtr<FukText> policyText;
        std::uint32_t archiveTime = 0;
        std::uint32_t descriptionTime = 0;
    };
    struct WaitingUpdate {
        WorkItem item;
        std::vector<std::string> refresh;
        std::uint32_t deadline = 0;
    };

    void search(FsNode* directory);
    void addItem(FsNode* description);
    bool textsPending() const;
    void takeNextItem();
    std::vector<std::string> suffixesToRefresh(const WorkItem& item) const;
    static void checkPolicy(FsNode* directory, std::uint32_t archiveTime,
                            std::vector<FukDescription::PolicyRule>& rules, std::vector<std::string>& refresh);
    void createArchive(const WorkItem& item);
    void startUpdate(const WorkItem& item, std::vector<std::string> refresh);
    void continueUpdate();
    void finishWriter();
    void abandonWriter();
    // Deletes the half-written archive and puts the old one back.
    void discardNewArchive();
    void restoreOldArchive();
    void unmountOldArchive();
    void addError(std::string text);
    FsProviderWin32* diskProvider() const;

    FsNode::Link m_searchDirectory;
    std::vector<WorkItem> m_items;
    RefPtr<FukWriter> m_writer;
    RefPtr<FukProvider> m_oldProvider;
    FsNode::Link m_oldDirectory;
    std::string m_tempPath;    // disk path of the old archive set aside, relative to the working folder
    std::string m_archivePath; // disk path of the archive being written, likewise
    std::optional<WaitingUpdate> m_waiting;
    std::unique_ptr<FukTextSource> m_texts;
    std::vector<std::string> m_errors;
};

} // namespace Core
