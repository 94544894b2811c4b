#pragma once
#include "core/RefPtr.h"
#include "database/Data.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "shared/Request/RequestAction.h"

#include <cstdint>

namespace Shared {

// The client asks for what the change synchronisation does not carry.
struct InfoRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::Request;

    // What is asked for; the record named with it is given in brackets.
    enum SubType : std::uint8_t {
        kConvoyContents = 0,  // (the sender's trader) his convoys whose cargo changed since last asked
        kWorldCitizens = 1,   // (any) the citizen figures of the whole world
        kWorldProduction = 2, // (any) the citizens, then the changed production slots of every office
        kNoContents = 3,      // (any) a content answer without entries
        kConvoyState = 4,     // (a convoy of the sender's) the changed conditions of its owner's convoys
        kWorldReport = 5,     // (the sender's trader) the world report
    };
    static constexpr std::uint8_t kLastSubType = kWorldReport;

    Core::RefPtr<Database::Data> record{};
    std::uint8_t subType = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.record);
        v.field(self.subType);
    }
};

// The town's mayor starts a research item, or cancels the one that runs.
struct ResearchRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::RequestResearch;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};
    std::uint8_t item = 0; // of the rules' research table
    bool start = false;    // any byte but 0 starts; 0 cancels

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.town);
        v.field(self.item, self.start);
    }
};

// The advisor looks over the player's office in the town again.
struct AdvisorRequest {
    static constexpr Cl2SvActionType kType = Cl2SvActionType::RequestAdvisor;

    Core::RefPtr<Database::Trader> trader{};
    Core::RefPtr<Database::Town> town{};

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        v.id(self.town);
    }
};

} // namespace Shared
