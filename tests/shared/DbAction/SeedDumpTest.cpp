// Temporary: dumps what the shared table makes of every stream seed (read checked into a small
// world, then written back), for comparing two builds.
#include "database/DatabaseTypes.h"
#include "database/Teardown.h"
#include "support/Singletons.h"
#include "database/Town.h"
#include "database/World.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/SharedActions.h"
#include "shared/Sync/Translation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <typeinfo>
#include <iterator>
#include <vector>

TEST(SeedDump, Dump)
{
    // The variable names the file to write. Without it the test is skipped, so an ordinary run
    // writes nothing.
    const char* out = std::getenv("SEED_DUMP");
    if (out == nullptr) {
        GTEST_SKIP();
    }
    TestSupport::FreshSingletons singletons;
    Database::registerDatabaseTypes(singletons.library());
    std::ofstream dump(out);
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(MERCHANT_SOURCE_DIR "/fuzz/corpus/action_stream")) {
        seeds.push_back(entry.path());
    }
    // The order of a directory listing is unspecified. Sorting gives two dumps the same line
    // order, so they can be compared line by line.
    std::sort(seeds.begin(), seeds.end());
    for (const auto& path : seeds) {
        std::ifstream file(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Each seed gets a new world, two towns and its own id table, so nothing one seed creates
        // can show in the next seed's line.
        auto world = Core::makeRef<Database::World>();
        auto a = Core::makeRef<Database::Town>();
        auto b = Core::makeRef<Database::Town>();
        Shared::Translation ids;
        ids.add(1, *world);
        ids.add(2, *a);
        ids.add(3, *b);
        Shared::TableReceiveQueue<Shared::SharedSv2ClActions> queue;
        const Shared::ActionStreamResult result = queue.deserializePeer(bytes, ids);
        dump << path.filename().string() << " " << static_cast<int>(result.error()) << " " << result.type() << " "
             << result.offset() << " " << queue.size() << " :";
        // Lists the queued actions by type only; they are never executed.
        for (const auto* action = queue.head(); action != nullptr; action = action->next()) {
            dump << " " << action->typeByte();
        }
        dump << " ids";
        // The type names depend on the compiler, so only dumps from builds with the same naming
        // can be compared.
        ids.forEachRecord([&](std::uint32_t id, Database::Data& record) { dump << " " << id << "=" << typeid(record).name(); });
        dump << "\n";
        queue.clear();
        // Takes references to the records before the id table is emptied. They stay alive for
        // takeApart(), and the table is not walked while records are being taken apart.
        std::vector<Core::RefPtr<Database::Data>> created;
        ids.forEachRecord([&](std::uint32_t, Database::Data& record) { created.emplace_back(&record); });
        ids.clear();
        for (const auto& record : created) {
            Database::takeApart(record.get());
        }
    }
}
