#include "core/Vfs/archive/FukHelper.h"

#include "core/Report.h"
#include "core/Vfs/FsProvider.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/FsWriterHandle.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/archive/FukDescription.h"
#include "core/Vfs/archive/FukProvider.h"
#include "core/Vfs/archive/FukManagerTextSource.h"
#include "core/Vfs/archive/FukTreeTextSource.h"
#include "core/Vfs/archive/FukWriter.h"
#include "platform/os/Clock.h"

#include <string_view>
#include <utility>

namespace Core {

namespace {

bool endsWith(const char* name, std::string_view suffix) { return std::string_view(name).ends_with(suffix); }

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
            FsNode::Link next(child->nextSibling());
            if (child->isDirectory()) {
                removed += removeMatchingFiles(child.get(), suffixes);
            } else if (FukWriter::matchesSuffix(child->name(), suffixes)) {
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
    // A builder dropped in the middle of a write keeps the old archive.
    if (m_writer) {
        m_writer.reset();
        unmountOldArchive();
        discardNewArchive();
    } else if (m_waiting) {
        m_waiting.reset();
        restoreOldArchive();
    }
}

FsProviderWin32* FukHelper::diskProvider() const
{
    const FsRoot* tree = FsRoot::instance();
    return tree != nullptr ? tree->diskProvider() : nullptr;
}

void FukHelper::addError(std::string text)
{
    CORE_REPORT(kReportCode, "Core::FukHelper::step", "%s", text.c_str());
    m_errors.push_back(std::move(text));
}

bool FukHelper::step()
{
    if (!m_writer && m_items.empty() && !m_waiting) {
        FsNode* directory = m_searchDirectory.get();
        if (directory == nullptr) {
            const FsRoot* tree = FsRoot::instance();
            directory = tree != nullptr ? tree->root() : nullptr;
        }
        if (directory != nullptr) {
            search(directory);
        }
        return !m_items.empty();
    }
    if (textsPending()) {
        return true;
    }
    if (m_waiting) {
        continueUpdate();
        return m_writer || m_waiting || !m_items.empty();
    }
    if (!m_writer) {
        takeNextItem();
        return m_writer || m_waiting || !m_items.empty();
    }
    switch (m_writer->copyStep()) {
    case FukWriter::Step::More: return true;
    case FukWriter::Step::Finished: finishWriter(); break;
    case FukWriter::Step::Failed: abandonWriter(); break;
    }
    return !m_items.empty();
}

void FukHelper::search(FsNode* directory)
{
    for (FsNode* child = directory->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (child->isDirectory()) {
            search(child);
        } else if (endsWith(child->name(), kDescriptionSuffix)) {
            addItem(child);
        }
    }
}

void FukHelper::addItem(FsNode* description)
{
    const FsRoot* tree = FsRoot::instance();
    if (tree == nullptr) {
        return;
    }
    WorkItem item;
    const std::string path = description->path();
    item.archivePath = path.substr(0, path.size() - kDescriptionTail);

    FsNode* local = tree->findNode((item.archivePath + kLocalDescriptionSuffix).c_str());
    FsNode* chosen = local != nullptr && !local->isDirectory() ? local : description;
    item.description = chosen;
    item.descriptionText = m_texts->request(chosen->pathHash());
    item.descriptionTime = chosen->getAttribute(FsProvider::kAttributeTime).value_or(0);

    if (FsNode* archive = tree->findNode(item.archivePath.c_str())) {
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

void FukHelper::takeNextItem()
{
    WorkItem item = std::move(m_items.back());
    m_items.pop_back();
    if (!isLoaded(item.descriptionText)) {
        addError("cannot read the description " + item.description->path());
        return;
    }
    if (item.archive && item.archiveTime >= item.descriptionTime) {
        if (!item.policyText) {
            return;
        }
        if (!isLoaded(item.policyText)) {
            addError("cannot read the policy " + item.archivePath + kPolicySuffix);
            return;
        }
        std::vector<std::string> refresh = suffixesToRefresh(item);
        if (!refresh.empty()) {
            startUpdate(item, std::move(refresh));
        }
        return;
    }
    createArchive(item);
}

std::vector<std::string> FukHelper::suffixesToRefresh(const WorkItem& item) const
{
    std::vector<FukDescription::PolicyRule> rules = FukDescription::policy(item.policyText->text());
    std::vector<std::string> refresh;
    if (FsNode* folder = item.description->parent()) {
        checkPolicy(folder, item.archiveTime, rules, refresh);
    }
    return refresh;
}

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
            if (endsWith(child->name(), rules[r].sourceSuffix) && time && *time > archiveTime) {
                refresh.push_back(rules[r].archiveSuffix);
                // The last rule takes the dropped one's place and is tried next.
                rules[r] = std::move(rules.back());
                rules.pop_back();
            } else {
                ++r;
            }
        }
    }
}

void FukHelper::createArchive(const WorkItem& item)
{
    const std::vector<std::string> suffixes = FukDescription::suffixes(item.descriptionText->text());
    CORE_REPORT(kReportCode, "Core::FukHelper::createArchive", "write new archive %s", item.archivePath.c_str());

    FsProviderWin32* disk = diskProvider();
    if (disk == nullptr) {
        addError("no disk folder to write " + item.archivePath + " into");
        unmountOldArchive();
        restoreOldArchive();
        return;
    }
    m_archivePath = item.archivePath.substr(1);
    // An archive written anew over an old one keeps the old one aside until it is complete.
    if (m_tempPath.empty() && item.archive) {
        const std::string temp = m_archivePath + kTemporarySuffix;
        if (disk->moveFile(m_archivePath, temp) == FsProviderWin32::DiskResult::Done) {
            m_tempPath = temp;
        }
    }
    const RefPtr<FsWriterHandle> stream = disk->createWriter(m_archivePath);
    if (!stream || !stream->isOk()) {
        addError("cannot create " + item.archivePath);
        unmountOldArchive();
        restoreOldArchive();
        return;
    }
    auto writer = makeRef<FukWriter>();
    if (!writer->writeArchive(stream.get(), item.description->parent(), suffixes)) {
        addError(writer->error().empty() ? "no file matches the description of " + item.archivePath
                                         : writer->error());
        unmountOldArchive();
        discardNewArchive();
        return;
    }
    m_writer = writer;
}

void FukHelper::startUpdate(const WorkItem& item, std::vector<std::string> refresh)
{
    FsProviderWin32* disk = diskProvider();
    const std::string archive = item.archivePath.substr(1);
    const std::string temp = archive + kTemporarySuffix;
    if (disk == nullptr || disk->moveFile(archive, temp) != FsProviderWin32::DiskResult::Done) {
        addError("cannot move " + item.archivePath + " aside to update it");
        return;
    }
    m_archivePath = archive;
    m_tempPath = temp;
    // The disk watch brings the moved file into the tree during the next frames.
    m_waiting = WaitingUpdate{item, std::move(refresh), os::processClockMs() + kMovedArchiveTimeoutMs};
}

void FukHelper::continueUpdate()
{
    const FsRoot* tree = FsRoot::instance();
    FsNode* temp = tree != nullptr ? tree->findNode(("/" + m_tempPath).c_str()) : nullptr;
    if (temp == nullptr) {
        if (static_cast<std::int32_t>(os::processClockMs() - m_waiting->deadline) >= 0) {
            addError("the moved archive /" + m_tempPath + " did not appear in the file tree");
            m_waiting.reset();
            restoreOldArchive();
        }
        return;
    }
    WaitingUpdate update = std::move(*m_waiting);
    m_waiting.reset();
    update.item.archive = temp;

    auto provider = makeRef<FukProvider>();
    auto oldTree = FsNode::Link::adopt(new FsNode(nullptr, 0, true, ""));
    const FukProvider::MountResult mounted =
        FukProvider::mountChecked(temp, provider.get(), oldTree.get(), FsNode::kInsertInFront);
    const std::size_t removed =
        mounted == FukProvider::MountResult::Mounted ? removeMatchingFiles(oldTree.get(), update.refresh) : 0;
    FsNode* folder = update.item.description->parent();
    if (mounted != FukProvider::MountResult::Mounted || removed == 0 || folder == nullptr) {
        if (mounted != FukProvider::MountResult::Mounted) {
            addError("cannot read the old archive " + update.item.archivePath + ": " + FukProvider::describe(mounted));
        }
        oldTree.reset();
        provider.reset();
        restoreOldArchive();
        return;
    }
    // The unchanged files are read from the old archive, the refreshed ones from the folder.
    m_oldProvider = provider;
    m_oldDirectory = folder;
    FsNode::mergeDirectory(folder, oldTree.get(), FsNode::kInsertInFront);
    oldTree.reset();
    createArchive(update.item);
}

void FukHelper::finishWriter()
{
    m_writer.reset();
    unmountOldArchive();
    if (!m_tempPath.empty()) {
        if (FsProviderWin32* disk = diskProvider()) {
            disk->deleteFile(m_tempPath);
        }
        m_tempPath.clear();
    }
    m_archivePath.clear();
}

void FukHelper::abandonWriter()
{
    addError(m_writer->error() + " (/" + m_archivePath + " not written)");
    m_writer.reset();
    unmountOldArchive();
    discardNewArchive();
}

void FukHelper::unmountOldArchive()
{
    if (m_oldProvider) {
        FsNode::removeProviderNodes(m_oldDirectory.get(), m_oldProvider.get());
    }
    m_oldDirectory.reset();
    m_oldProvider.reset();
}

void FukHelper::discardNewArchive()
{
    if (!m_archivePath.empty()) {
        if (FsProviderWin32* disk = diskProvider()) {
            disk->deleteFile(m_archivePath);
        }
    }
    restoreOldArchive();
}

void FukHelper::restoreOldArchive()
{
    if (!m_tempPath.empty()) {
        FsProviderWin32* disk = diskProvider();
        if (disk == nullptr || disk->moveFile(m_tempPath, m_archivePath) != FsProviderWin32::DiskResult::Done) {
            addError("cannot put the old archive back: it stays as /" + m_tempPath);
        }
    }
    m_tempPath.clear();
    m_archivePath.clear();
}

} // namespace Core
