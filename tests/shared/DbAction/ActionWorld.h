#pragma once
// The ship world with the action loopback: the server's world and a client copy of it, read
// back from its save form. The copy starts from a root that holds the world, the towns' data
// parts and the traders, so that everything the actions touch travels with it.
#include "database/Record.h"
#include "database/RecordArray.h"
#include "shared/DbAccess/ShipWorld.h"
#include "support/ActionLoopback.h"

#include <memory>

namespace SharedTest {

class LoopRoot : public Database::Record<LoopRoot> {
public:
    static constexpr const char* kTypeName = "LoopRoot";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.world, self.dataParts, self.traders);
    }

    Core::RefPtr<Database::World> world;
    Database::RecordArray<Database::HideoutData> dataParts;
    Database::RecordArray<Database::Trader> traders;
};

class ActionWorld : public ShipWorld {
protected:
    void SetUp() override
    {
        ShipWorld::SetUp();
        library().registerType<LoopRoot>();
    }
    void TearDown() override
    {
        loop.reset();
        if (root) {
            Database::takeApart(root.get());
            root.reset();
        }
        ShipWorld::TearDown();
    }

    // Starts the loopback over the world as it stands now; both sides apply the rule tables.
    TestSupport::ActionLoopback& start()
    {
        root = Core::makeRef<LoopRoot>();
        root->world = world;
        for (const auto& town : world->towns()) {
            root->dataParts.emplace_back(town->dataPart.get());
        }
        root->traders.emplace_back(player.get());
        root->traders.emplace_back(merchant.get());
        loop = std::make_unique<TestSupport::ActionLoopback>(*root);
        loop->serverContext().setRules(tables.get());
        loop->clientContext().setRules(tables.get());
        return *loop;
    }

    // The client's record of the server's.
    template <class R>
    R* client(const R* record) const
    {
        return record == nullptr ? nullptr : dynamic_cast<R*>(loop->clientTranslation().find(record->id()));
    }

    Core::RefPtr<LoopRoot> root;
    std::unique_ptr<TestSupport::ActionLoopback> loop;
};

} // namespace SharedTest
