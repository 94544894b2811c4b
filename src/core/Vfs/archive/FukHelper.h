#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/archive/FukDescription.h"
#include "core/Vfs/archive/FukTextSource.h"
#include "platform/os/FileSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Core {

class FsProviderWin32;
class FukOutputFile;
class FukProvider;
class FukWriter;

// The archive builder: finds the descriptions (".fukdesc") in the game's own file tree and
// builds or updates the archive each describes, one step per frame. For the archive "N.fuk":
// "N.fukdesc" lists the name suffixes of the files it takes from the description's folder,
// "N.fukdesclocal" replaces it when present, and "N.fukpol" names the files taken fresh when
// their sources are newer than the archive. Descriptions and sources come only from inside
// the working folder, never from the user's folder; the new archive is written beside the old
// one and replaces it only once it is complete (see FukOutputFile).
class FukHelper : public ReferencedObject {
public:
    static constexpr std::uint32_t kReportCode = 9;
    static constexpr const char* kDescriptionSuffix = ".fukdesc";
    // Taken off a description's path to give the archive's.
    static constexpr std::size_t kDescriptionTail = 4; // "desc"
    static constexpr const char* kLocalDescriptionSuffix = "desclocal";
    static constexpr const char* kPolicySuffix = "pol";
    // The time of an archive node that has none.
    static constexpr std::uint32_t kUnknownArchiveTime = 0x7FFFFFFF;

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
        FsNode::Link archive;    // none when the archive is to be written anew
        FsNode::Link description;
        RefPtr<FukText> descriptionText;
        RefPtr<FukText> policyText;
        std::uint32_t archiveTime = 0;
        std::uint32_t descriptionTime = 0;
        std::unique_ptr<FukOutputFile> output;
    };

    void search(FsNode* directory);
    void addItem(FsNode* description);
    bool textsPending() const;
    void takeNextItem();
    std::vector<std::string> suffixesToRefresh(const WorkItem& item) const;
    static void checkPolicy(FsNode* directory, std::uint32_t archiveTime,
                            std::vector<FukDescription::PolicyRule>& rules, std::vector<std::string>& refresh);
    void createArchive(WorkItem& item);
    void update(WorkItem& item, const std::vector<std::string>& refresh);
    void finishWriter();
    void abandonWriter();
    void unmountOldArchive();
    // Lets in what may go into an archive: nothing of the user's folder, nothing whose real
    // location lies outside the working folder.
    bool isGameSource(const FsNode& node, os::InsideFolderCheck* inside) const;
    void addError(std::string text);
    FsProviderWin32* diskProvider() const;
    FsNode* userDirectory() const;

    FsNode::Link m_searchDirectory;
    std::vector<WorkItem> m_items;
    RefPtr<FukWriter> m_writer;
    std::unique_ptr<FukOutputFile> m_output;
    std::string m_outputPath; // the archive being written, in the tree
    RefPtr<FukProvider> m_oldProvider;
    FsNode::Link m_oldDirectory;
    std::unique_ptr<FukTextSource> m_texts;
    std::vector<std::string> m_errors;
};

} // namespace Core
