/*
 * Brings in the main string table over several calls and answers text lookups from the
 * localisation library. The first loadGlobalTable() step picks a table and asks for its resource;
 * later steps poll that resource and, once it is loaded, hand its bytes to CL10nLib. The progress
 * sits in one heap object held by g_pendingLoad, and finish() destroys it on success and failure
 * alike. Lookups do not touch that object: they go straight to the library.
 */
#include "l10n/L10n.h"

#include "core/Hash.h"
#include "core/Report.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/GenericResource.h"
#include "l10n/L10nLib.h"
#include "l10n/TableError.h"

namespace Core {

namespace {
L10n* g_pendingLoad = nullptr;
constexpr std::uint32_t kLoadReportCode = 0x4C31;
constexpr const char* kTestTextId = "ID_TEST";
} // namespace

// A call after the load has ended creates a new object, and passing that to loadGlobalTable()
// starts the load over.
L10n* L10n::instance()
{
    if (g_pendingLoad == nullptr) {
        g_pendingLoad = new L10n();
    }
    return g_pendingLoad;
}

L10n::~L10n()
{
    if (g_pendingLoad == this) {
        g_pendingLoad = nullptr;
    }
}

// Deletes pending, whose destructor clears the global, so callers return its result at once and
// touch no member afterwards.
bool L10n::finish(L10n* pending)
{
    // The name manager of the rule data counts its localised keys here once it exists.
    const WideString probe = fromTextId(kTestTextId);
    (void)probe;
    delete pending;
    return true;
}

bool L10n::loadGlobalTable(std::string_view languageCode, L10n* pending)
{
    if (pending == nullptr) {
        return true;
    }
    GenericManager* manager = GenericManager::instance();
    if (!pending->m_started) {
        pending->m_started = true;
        FsRoot* root = FsRoot::instance();
        const auto table = findMainTable(languageCode, [root](std::uint32_t id) {
            return root != nullptr && root->findNodeByHash(id) != nullptr;
        });
        if (!table || manager == nullptr) {
            CORE_REPORT(kLoadReportCode, "Core::L10n::loadGlobalTable", "no main string table for language '%.*s'",
                        static_cast<int>(languageCode.size()), languageCode.data());
            return finish(pending);
        }
        // Kept for the reports of later steps, where the path is gone.
        pending->m_id = table->id;
        RefPtr<ResourceBase> resource = manager->getResource(table->id);
        pending->m_resource = static_cast<GenericResource*>(resource.get());
        if (!pending->m_resource) {
            return finish(pending);
        }
        if (pending->m_resource->isLoaded()) {
            return finish(pending); // registered already
        }
        // A refused request is fine when the resource is loaded by now; the next call then
        // registers it.
        if (!pending->m_resource->requestLoad() && !pending->m_resource->isLoaded()) {
            CORE_REPORT(kLoadReportCode, "Core::L10n::loadGlobalTable", "the main string table %s cannot be read",
                        table->path.c_str());
            return finish(pending);
        }
        return false;
    }
    // Failure is asked first: a failed resource that never counts as loaded would otherwise keep
    // this step returning false for good.
    if (pending->m_resource->hasFailed()) {
        CORE_REPORT(kLoadReportCode, "Core::L10n::loadGlobalTable", "the main string table %08X cannot be read",
                    pending->m_id);
        return finish(pending);
    }
    if (!pending->m_resource->isLoaded()) {
        return false;
    }
    if (const RefPtr<Buffer> buffer = pending->m_resource->buffer()) {
        NL10nIntern::CL10nLib& library = NL10nIntern::CL10nLib::instance();
        if (library.loadMemory(buffer->data(), buffer->size()) == nullptr) {
            CORE_REPORT(kLoadReportCode, "Core::L10n::loadGlobalTable", "the main string table %08X is refused: %s",
                        pending->m_id, NL10nIntern::tableErrorText(library.lastLoadError()));
        }
    }
    return finish(pending);
}

void L10n::lookupInto(WideString& text, const char* id)
{
    const NL10nIntern::CL10nLib& library = NL10nIntern::CL10nLib::instance();
    // The null table handle asks all loaded tables; both calls search alike, so length and text
    // come from the same table.
    const int length = library.getLengthById(nullptr, id);
    text.assignChars(library.getTextById(nullptr, id), length);
}

L10n::MainTable L10n::mainTablePath(std::string_view languageCode)
{
    std::string path;
    path.reserve(kLocaleFolder.size() + languageCode.size() + kMainTableFile.size());
    path.append(kLocaleFolder).append(languageCode).append(kMainTableFile);
    // Lowered before hashing, as the id depends on the exact characters: "DEDE" gives
    // "/ui/locale/dede/global.res". Only A to Z change.
    for (char& c : path) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    const std::uint32_t id = hashString(0, path.c_str());
    return MainTable{std::move(path), id};
}

std::optional<L10n::MainTable> L10n::findMainTable(std::string_view languageCode,
                                                   const std::function<bool(std::uint32_t id)>& treeHasId)
{
    // An empty code would give "/ui/locale//global.res", so it goes straight to the fallback.
    if (!languageCode.empty()) {
        MainTable chosen = mainTablePath(languageCode);
        if (treeHasId(chosen.id)) {
            return chosen;
        }
    }
    MainTable fallback = mainTablePath(kFallbackLanguage);
    if (treeHasId(fallback.id)) {
        return fallback;
    }
    return std::nullopt;
}

WideString fromTextId(const char* id)
{
    WideString text;
    L10n::lookupInto(text, id);
    return text;
}

} // namespace Core
