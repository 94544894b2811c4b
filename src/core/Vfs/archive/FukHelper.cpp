/*
 * Brings archives up to date with the description files found in the mounted tree, one piece of
 * work per call of step(). A search queues work items and requests their texts; once these have
 * settled, items are taken one at a time and are skipped, updated from the old archive or written
 * anew. While m_writer is set, each step copies a part, and the end of the copying commits or
 * drops m_output. The writer, the output and the mounted old archive belong to the one archive in
 * progress and are released together.
 */
#include "core/Vfs/archive/FukHelper.h"

#include "core/Report.h"
#include "core/Vfs/FsProvider.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/FsUserFolder.h"
#include "core/Vfs/FsWriterHandle.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/archive/FukDescription.h"
#include "core/Vfs/archive/FukManagerTextSource.h"
#include "core/Vfs/archive/FukOutputFile.h"
#include "core/Vfs/archive/FukProvider.h"
#include "core/Vfs/archive/FukTreeTextSource.h"
#include "core/Vfs/archive/FukWriter.h"
#include "platform/os/FileSystem.h"

#include <optional>
#include <string_view>
#include <utility>

namespace Core {

namespace {

bool endsWith(const char* name, std::string_view suffix) { return std::string_view(name).ends_with(suffix); }

// A missing text is neither pending nor loaded, so an item without a policy holds nothing up.
bool isPending(const RefPtr<FukText>& text) { return text && text->state() == FukText::State::Loading; }

bool isLoaded(const RefPtr<FukText>& text) { return text && text->state() == FukText::State::Loaded; }

// Removes every file below the directory whose name ends with one of the suffixes (a shadowed
// copy that comes to light goes too); returns how many went.
std::size_t removeMatchingFiles(FsNode* directory, const std::vector<std::string>& suffixes)
{
    std::size_t removed = 0;
    bool again = true;
    while (again) {
        again = false;
        FsNode::Link child(directory->firstChild());
        while (child) {
            // Fetched before the removal, which takes the child out of its directory's list.
            FsNode::Link next(child->nextSibling());
            if (child->isDirectory()) {
                removed += removeMatchingFiles(child.get(), suffixes);
            } else if (FukWriter::matchesSuffix(child->name(), suffixes)) {
                // Looked at before the removal: a file with a child of its own can uncover another
                // copy, so the directory is walked once more until no such file was removed.
                again = again || child->firstChild() != nullptr;
                FsNode::removeChild(directory, child.get());
                ++removed;
            }
            child = std::move(next);
        }
    }
    return removed;
}

} // namespace

FukHelper::FukHelper(std::unique_ptr<FukTextSource> texts)
    : m_texts(std::move(texts))
{
    if (!m_texts) {
        // The system reads descriptions through the generic resource manager, on the worker.
        if (GenericManager* manager = GenericManager::instance()) {
            m_texts = std::make_unique<FukManagerTextSource>(*manager);
        } else {
            m_texts = std::make_unique<FukTreeTextSource>();
        }
    }
}

FukHelper::~FukHelper()
{
    // A builder dropped in the middle of a write leaves the old archive as it was.
    m_writer.reset();
    // The writer went first because it uses the output's stream and copies from nodes of the old
    // archive; both are released only after it.
    unmountOldArchive();
    m_output.reset();
}

FsProviderWin32* FukHelper::diskProvider() const
{
    const FsRoot* tree = FsRoot::instance();
    return tree != nullptr ? tree->diskProvider() : nullptr;
}

// Null when there is no tree or no such mount. Callers compare the result with existing nodes, so
// null then excludes nothing.
FsNode* FukHelper::userDirectory() const
{
    const FsRoot* tree = FsRoot::instance();
    return tree != nullptr && tree->root() != nullptr ? tree->root()->findChild(FsUserFolder::kMountName) : nullptr;
}

void FukHelper::addError(std::string text)
{
    CORE_REPORT(kReportCode, "Core::FukHelper::step", "%s", text.c_str());
    m_errors.push_back(std::move(text));
}

// Returns true while work remains. A call does one thing: search, wait for texts, take an item or
// copy a part. With no writer and no items it searches, so a call after a false return starts a
// new round.
bool FukHelper::step()
{
    if (!m_writer && m_items.empty()) {
        FsNode* directory = m_searchDirectory.get();
        if (directory == nullptr) {
            const FsRoot* tree = FsRoot::instance();
            directory = tree != nullptr ? tree->root() : nullptr;
        }
        if (directory != nullptr && directory != userDirectory()) {
            search(directory);
        }
        return !m_items.empty();
    }
    // All texts must have settled before an item is taken, since takeNextItem() counts a text that
    // is still loading as unreadable.
    if (textsPending()) {
        return true;
    }
    if (!m_writer) {
        takeNextItem();
        // An item may end without a writer, being up to date or having failed, so the items left
        // count as well.
        return m_writer || !m_items.empty();
    }
    // Finishing and abandoning both clear m_writer, so the next step takes another item or
    // searches again.
    switch (m_writer->copyStep()) {
    case FukWriter::Step::More: return true;
    case FukWriter::Step::Finished: finishWriter(); break;
    case FukWriter::Step::Failed: abandonWriter(); break;
    }
    return !m_items.empty();
}

void FukHelper::search(FsNode* directory)
{
    const FsNode* user = userDirectory();
    for (FsNode* child = directory->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (child->isDirectory()) {
            // The user folder is passed over with everything below it.
            if (child != user) {
                search(child);
            }
        } else if (endsWith(child->name(), kDescriptionSuffix)) {
            addItem(child);
        }
    }
}

// Queues an item only when its description lies inside the working folder and the folder can be
// resolved; otherwise it records an error and the archive is left alone for this round.
void FukHelper::addItem(FsNode* description)
{
    const FsRoot* tree = FsRoot::instance();
    if (tree == nullptr) {
        return;
    }
    WorkItem item;
    const std::string path = description->path();
    // What remains is the archive's path, to which the suffixes of the local description and the
    // policy are added to find those files.
    item.archivePath = path.substr(0, path.size() - kDescriptionTail);

    FsNode* local = tree->findNode((item.archivePath + kLocalDescriptionSuffix).c_str());
    // A local description replaces the found one for both text and time, while the found one still
    // decides the folder the archive goes to.
    FsNode* chosen = local != nullptr && !local->isDirectory() ? local : description;

    // The archive is written beside its description, which must really lie in the working folder.
    const FsProviderWin32* disk = diskProvider();
    const std::string diskPath = disk != nullptr ? disk->diskPath(*description) : std::string();
    if (diskPath.empty() || !disk->liesInside(*description) || !disk->liesInside(*chosen)) {
        addError("the description " + chosen->path() + " does not lie inside the working folder: not used");
        return;
    }
    const std::optional<std::string> folder = os::realPath(diskPath.substr(0, diskPath.find_last_of('/')));
    if (!folder) {
        addError("the folder of " + path + " cannot be found");
        return;
    }
    // For "a/b/x" the name is "x". Without a slash, rfind() gives npos, npos + 1 is 0, and the
    // whole path is the name.
    item.output = std::make_unique<FukOutputFile>(*folder, item.archivePath.substr(item.archivePath.rfind('/') + 1));
    const FukOutputFile::Cleanup cleanup = item.output->sortOutLeftovers();
    for (const std::string& note : cleanup.notes) {
        CORE_REPORT(kReportCode, "Core::FukHelper::step", "%s", note.c_str());
    }

    item.description = chosen;
    item.descriptionText = m_texts->request(chosen->pathHash());
    // A description without a time counts as 0, so it makes no existing archive look outdated.
    item.descriptionTime = chosen->getAttribute(FsProvider::kAttributeTime).value_or(0);

    // An archive restored or removed just now is written anew: its node may not show it yet.
    FsNode* archive = tree->findNode(item.archivePath.c_str());
    if (archive != nullptr && !cleanup.archiveChanged) {
        item.archive = archive;
        item.archiveTime = archive->getAttribute(FsProvider::kAttributeTime).value_or(kUnknownArchiveTime);
    }
    if (const FsNode* policy = tree->findNode((item.archivePath + kPolicySuffix).c_str());
        policy != nullptr && !policy->isDirectory()) {
        item.policyText = m_texts->request(policy->pathHash());
    }
    m_items.push_back(std::move(item));
}

bool FukHelper::textsPending() const
{
    for (const WorkItem& item : m_items) {
        if (isPending(item.descriptionText) || isPending(item.policyText)) {
            return true;
        }
    }
    return false;
}

// Takes items from the back, so the last one found comes first. The item leaves the queue before
// it is checked, so a failure is recorded once and not tried again in this round.
void FukHelper::takeNextItem()
{
    WorkItem item = std::move(m_items.back());
    m_items.pop_back();
    if (!isLoaded(item.descriptionText)) {
        addError("cannot read the description " + item.description->path());
        return;
    }
    // Equal times count as up to date: archive 200 and description 200 leave only the policy to
    // check, while description 201 has the archive written anew. An item without an archive node
    // is always written.
    if (item.archive && item.archiveTime >= item.descriptionTime) {
        if (!item.policyText) {
            return;
        }
        if (!isLoaded(item.policyText)) {
            addError("cannot read the policy " + item.archivePath + kPolicySuffix);
            return;
        }
        const std::vector<std::string> refresh = suffixesToRefresh(item);
        if (!refresh.empty()) {
            update(item, refresh);
        }
        return;
    }
    createArchive(item);
}

// The rules are parsed into a local list because checkPolicy() uses it up. The search covers the
// description's folder and all below it.
std::vector<std::string> FukHelper::suffixesToRefresh(const WorkItem& item) const
{
    std::vector<FukDescription::PolicyRule> rules = FukDescription::policy(item.policyText->text());
    std::vector<std::string> refresh;
    if (FsNode* folder = item.description->parent()) {
        checkPolicy(folder, item.archiveTime, rules, refresh);
    }
    return refresh;
}

// Adds the archive suffix of each rule that has a source file newer than the archive. A rule is
// dropped once it is met, so it adds its suffix at most once, and the walk stops early when no
// rules are left.
void FukHelper::checkPolicy(FsNode* directory, std::uint32_t archiveTime,
                            std::vector<FukDescription::PolicyRule>& rules, std::vector<std::string>& refresh)
{
    for (FsNode* child = directory->firstChild(); child != nullptr && !rules.empty(); child = child->nextSibling()) {
        if (child->isDirectory()) {
            checkPolicy(child, archiveTime, rules, refresh);
            continue;
        }
        const auto time = child->getAttribute(FsProvider::kAttributeTime);
        std::size_t r = 0;
        while (r < rules.size()) {
            // Only a strictly newer file counts: 200 against an archive of 200 refreshes nothing,
            // nor does a file without a time.
            if (endsWith(child->name(), rules[r].sourceSuffix) && time && *time > archiveTime) {
                refresh.push_back(rules[r].archiveSuffix);
                // The last rule takes the dropped one's place and is tried next.
                rules[r] = std::move(rules.back());
                rules.pop_back();
            } else {
                // Advances only when the rule stayed; after a drop, index r holds a rule not yet
                // tried on this file.
                ++r;
            }
        }
    }
}

// Decides for writeArchive() which nodes may go in. The user folder is refused without a report;
// refused disk files are reported by path.
bool FukHelper::isGameSource(const FsNode& node, os::InsideFolderCheck* inside) const
{
    if (&node == userDirectory()) {
        return false;
    }
    const auto* disk = dynamic_cast<const FsProviderWin32*>(node.provider());
    if (disk == nullptr) {
        return true; // archives, converted and generated files of the game's tree
    }
    // A disk file passes only if it comes from the tree's own disk provider and its path lies
    // inside the working folder. Files of other disk mounts are left out.
    if (disk == diskProvider() && inside != nullptr && inside->liesInside(disk->diskPath(node))) {
        return true;
    }
    CORE_REPORT(kReportCode, "Core::FukHelper::createArchive", "%s left out: it lies outside the working folder",
                node.path().c_str());
    return false;
}

// Starts the writing and copies nothing in later steps by itself: success leaves m_writer set for
// step() to drive. Each failure path also unmounts the old archive, since update() may have merged
// it into the folder before calling.
void FukHelper::createArchive(WorkItem& item)
{
    const std::vector<std::string> suffixes = FukDescription::suffixes(item.descriptionText->text());
    CORE_REPORT(kReportCode, "Core::FukHelper::createArchive", "write new archive %s", item.archivePath.c_str());

    // Moved into the helper because the item ends with this call, while the writer needs the
    // stream over many steps.
    m_output = std::move(item.output);
    m_outputPath = item.archivePath;
    if (const FukOutputFile::Result created = m_output->create(); created != FukOutputFile::Result::Done) {
        addError("cannot write " + item.archivePath + ": " + FukOutputFile::describe(created) +
                 " (the old archive is kept)");
        unmountOldArchive();
        m_output.reset();
        return;
    }
    auto writer = makeRef<FukWriter>();
    const FsProviderWin32* disk = diskProvider();
    std::optional<os::InsideFolderCheck> inside;
    if (disk != nullptr) {
        inside.emplace(disk->insideCheck());
    }
    // Points into a local, so the filter that captures it must not be called after this method
    // returns.
    os::InsideFolderCheck* check = inside ? &*inside : nullptr;
    if (!writer->writeArchive(m_output->stream(), item.description->parent(), suffixes,
                              [this, check](const FsNode& node) { return isGameSource(node, check); })) {
        addError(writer->error().empty() ? "no file matches the description of " + item.archivePath
                                         : writer->error());
        unmountOldArchive();
        m_output.reset();
        return;
    }
    m_writer = writer;
}

// Mounts the old archive into a private tree, removes the files to refresh, merges the rest into
// the description's folder and lets createArchive() write from the result.
void FukHelper::update(WorkItem& item, const std::vector<std::string>& refresh)
{
    // The old archive stays where it is: the new one replaces it only once it is complete.
    auto provider = makeRef<FukProvider>();
    auto oldTree = FsNode::Link::adopt(new FsNode(nullptr, 0, true, ""));
    const FukProvider::MountResult mounted =
        FukProvider::mountChecked(item.archive.get(), provider.get(), oldTree.get(), FsNode::kInsertInFront);
    if (mounted != FukProvider::MountResult::Mounted) {
        addError("cannot read the old archive " + item.archivePath + ": " + FukProvider::describe(mounted));
        return;
    }
    FsNode* folder = item.description->parent();
    // If the old archive holds no file with these suffixes, it is kept as it is. Nothing has
    // touched the folder yet, so only the private tree needs clearing.
    if (removeMatchingFiles(oldTree.get(), refresh) == 0 || folder == nullptr) {
        FsNode::removeProviderNodes(oldTree.get(), provider.get());
        return;
    }
    // The unchanged files are read from the old archive, the refreshed ones from the folder.
    m_oldProvider = provider;
    // Both links are set before the merge and before createArchive(), whose failure paths need
    // them to take the merged nodes out again.
    m_oldDirectory = folder;
    // Placed in front, the old archive's files win over folder files of the same name; where one
    // was removed, the folder's newer file is seen.
    FsNode::mergeDirectory(folder, oldTree.get(), FsNode::kInsertInFront);
    oldTree.reset();
    createArchive(item);
}

void FukHelper::finishWriter()
{
    m_writer.reset();
    // Comes before the commit, so that nothing mounted still reads the old archive when the new
    // one takes its place.
    unmountOldArchive();
    if (const FukOutputFile::Result committed = m_output->commit(); committed != FukOutputFile::Result::Done) {
        addError("cannot write " + m_outputPath + ": " + FukOutputFile::describe(committed) +
                 " (the old archive is kept)");
    }
    m_output.reset();
    m_outputPath.clear();
}

void FukHelper::abandonWriter()
{
    // The error text belongs to the writer, so it is read before the writer is released. The
    // output is then dropped without a commit.
    addError(m_writer->error() + " (" + m_outputPath + " not written)");
    m_writer.reset();
    unmountOldArchive();
    m_output.reset();
    m_outputPath.clear();
}

// May be called when nothing is mounted, so every way out of a write can use it. The provider's
// nodes are taken out of the folder while both links are still set.
void FukHelper::unmountOldArchive()
{
    if (m_oldProvider) {
        FsNode::removeProviderNodes(m_oldDirectory.get(), m_oldProvider.get());
    }
    m_oldDirectory.reset();
    m_oldProvider.reset();
}

} // namespace Core
