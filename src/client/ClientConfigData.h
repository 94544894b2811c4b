#pragma once
#include "client/CitizenKind.h"
#include "client/ConfigColor.h"
#include "client/CritterEntry.h"
#include "client/ProtagonistRoute.h"
#include "client/Subtitle.h"
#include "client/View/ParameterSet.h"
#include "client/View/TimeData.h"
#include "client/WorkerAnimation.h"
#include "core/RefPtr.h"
#include "database/GameNumbers.h"
#include "render/DeviceObjects/StateSet.h"
#include "services/serialization/Fields.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

namespace Client {

// The client configuration as "/ini/clientdata.dat" stores it: the context parameters with their
// curves and parameter sets, the townsfolk, road widths, asset, effect and video names, worker
// animations, subtitles and interface colours. A new record is empty: texts and arrays empty,
// numbers 0, the animals at speed 1.
struct ClientConfigData {
    // The version the compiler writes; a file of a higher version is read like this one.
    static constexpr std::uint8_t kFileVersion = 8;
    // The version of the colour block the compiler writes; 0 has only the first eight colours.
    static constexpr std::uint8_t kColorBlockVersion = 1;
    static constexpr std::size_t kRivals = 8;
    static constexpr std::size_t kRivalClips = 2;
    static constexpr std::size_t kFootprints = 6;
    static constexpr std::size_t kBuildingTypes = Database::BuildingType::kDeco + 1; // with the decorations
    static constexpr std::size_t kAdvisorTips = 16;

    enum Footprint : std::size_t {
        Cells2x2 = 0,
        Cells3x3 = 1,
        Cells4x4 = 2,
        Cells6x2 = 3,
        Cells6x6 = 4,
        Cells6x10 = 5
    };
    enum Color : std::size_t {
        SelectionConvoyMap,
        SelectionConvoyTown,
        SelectionShipTown,
        SelectionShipBattle,
        SelectionShipBattleTarget,
        ConvoyRoute,
        BattleTargetLine,
        FogEpidemic,
        MinimapPlayer,
        MinimapRival,
        MinimapTown,
        MinimapHighlight,
        ObjectHighlight,
        kColorCount
    };
    // Colours every colour block holds; the rest came with colour-block version 1.
    static constexpr std::size_t kFirstColors = MinimapPlayer;

    using Effects = std::array<std::string, kFootprints>;
    using SubtitleList = std::vector<Subtitle>;

    // The stream after the file's version byte; `version` is the file's (at most kFileVersion).
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        using Serialization::ShortText;
        using Serialization::Stored;
        v.field(self.contextParameters, self.timeData, self.parameterSets);
        v.as(self.quaywallAsset, Stored<ShortText>{});
        v.as(self.projectileAssets, Stored<ShortText>{});
        v.as(self.soldierAsset, Stored<ShortText>{});
        v.as(self.ramAsset, Stored<ShortText>{});
        if (version >= 3) {
            v.as(self.trekWmAsset, Stored<ShortText>{});
        }
        if (version >= 5) {
            v.as(self.trekAsset, Stored<ShortText>{});
            v.as(self.trekOxenAsset, Stored<ShortText>{});
        }
        v.field(self.poorCitizens, self.wealthyCitizens, self.richCitizens);
        v.since(version, 6, self.childCitizens);
        v.field(self.specialCitizens, self.rat, self.ratCatcher, self.dog, self.dogQuota);
        v.since(version, 2, self.pig, self.dog);
        v.since(version, 2, self.pigQuota, self.dogQuota);
        v.field(self.protagonistRoutes, self.citizenSpeed, self.citizenMax, self.citizenFaktor);
        v.since(version, 6, self.childrenShare, 0.1f);
        v.field(self.specialShare, self.beggarsShare, self.marketShare, self.marketVisitsMin, self.marketVisitsMax,
                self.beggarsMax, self.townRoadWidthScale);
        v.since(version, 4, self.townRoadBorderFrac);
        v.since(version, 4, self.landRouteWidthScale);
        v.since(version, 4, self.landRouteBorderFrac);
        v.as(self.advisorVideo, Stored<ShortText>{});
        v.as(self.creditsVideo, Stored<ShortText>{});
        if (version >= 1) {
            v.as(self.bootVideo, Stored<ShortText>{});
            v.as(self.introVideo, Stored<ShortText>{});
        }
        v.as(self.eventVideos, Stored<ShortText>{});
        v.as(self.specialEventVideos, Stored<ShortText>{});
        if constexpr (std::same_as<V, Serialization::FieldWriter>) {
            saveRivalVideos(self, v);
        } else if constexpr (std::same_as<V, Serialization::FieldReader>) {
            loadRivalVideos(self, v);
        }
        v.as(self.campaignVideos, Stored<ShortText>{});
        v.as(self.tutorialVideos, Stored<ShortText>{});
        v.field(self.critters);
        if constexpr (std::same_as<V, Serialization::FieldWriter>) {
            saveColors(self, v);
        } else if constexpr (std::same_as<V, Serialization::FieldReader>) {
            loadColors(self, v);
        }
        if (version >= 3) {
            // The 6x2 footprint came later, at the end.
            for (auto* effects : {&self.constructionEffects, &self.destructionEffects, &self.placementEffects}) {
                for (const std::size_t footprint : {Cells2x2, Cells3x3, Cells4x4, Cells6x6, Cells6x10}) {
                    v.as((*effects)[footprint], Stored<ShortText>{});
                }
            }
        }
        if (version >= 4) {
            for (auto* effects : {&self.constructionEffects, &self.destructionEffects, &self.placementEffects}) {
                v.as((*effects)[Cells6x2], Stored<ShortText>{});
            }
        }
        v.since(version, 7, self.buildingAnimations);
        if (version >= 8) {
            v.field(self.tutorialSubtitles, self.advisorTipSubtitles, self.introSubtitles, self.rivalSubtitles);
        }
    }

    Core::RefPtr<Render::StateSet> contextParameters;
    std::vector<Core::RefPtr<TimeData>> timeData;
    std::vector<Core::RefPtr<ParameterSet>> parameterSets;

    std::vector<CitizenKind> poorCitizens;
    std::vector<CitizenKind> wealthyCitizens;
    std::vector<CitizenKind> richCitizens;
    std::vector<CitizenKind> specialCitizens;
    std::vector<CitizenKind> childCitizens;
    CitizenKind rat;
    CitizenKind ratCatcher;
    CitizenKind dog;
    float dogQuota = 0.0f;
    CitizenKind pig;
    float pigQuota = 0.0f;
    std::vector<ProtagonistRoute> protagonistRoutes;

    float townRoadWidthScale = 0.0f;
    float townRoadBorderFrac = 0.0f;
    float landRouteWidthScale = 0.0f;
    float landRouteBorderFrac = 0.0f;

    float citizenSpeed = 0.0f;
    float citizenMax = 0.0f;
    float citizenFaktor = 0.0f;
    float childrenShare = 0.0f;
    float specialShare = 0.0f;
    float beggarsShare = 0.0f;
    float marketShare = 0.0f;
    std::uint8_t marketVisitsMin = 0;
    std::uint8_t marketVisitsMax = 0;
    std::uint8_t beggarsMax = 0;

    std::string quaywallAsset;
    std::vector<std::string> projectileAssets;
    std::string soldierAsset;
    std::string ramAsset;
    std::string trekWmAsset;
    std::string trekAsset;
    std::string trekOxenAsset;

    std::string advisorVideo;
    std::string creditsVideo;
    std::string bootVideo;
    std::string introVideo;
    std::array<std::array<std::string, kRivalClips>, kRivals> rivalVideos;
    std::vector<std::string> eventVideos;        // as many as specialEventVideos
    std::vector<std::string> specialEventVideos;
    std::vector<std::string> campaignVideos;
    std::vector<std::string> tutorialVideos;

    std::vector<CritterEntry> critters;
    std::array<ConfigColor, kColorCount> colors;

    Effects constructionEffects;
    Effects destructionEffects;
    Effects placementEffects;

    // Per building type (the name table's order), its variants, each a list of workers.
    std::array<std::vector<std::vector<WorkerAnimation>>, kBuildingTypes> buildingAnimations;

    std::vector<SubtitleList> tutorialSubtitles; // one list per tutorial video
    SubtitleList advisorTipSubtitles;            // kAdvisorTips entries
    SubtitleList introSubtitles;
    std::vector<SubtitleList> rivalSubtitles; // one list per rival

    // The colours that a colour block of version 0 leaves out.
    static const std::array<ConfigColor, kColorCount - kFirstColors> kDefaultLaterColors;

    // The record as the compiler writes it: file version byte, then the fields.
    std::vector<std::uint8_t> save() const;

private:
    // u32 rival count, then per rival u32 clip count and the clips; a checked reader refuses more
    // rivals or clips than the record holds.
    static void saveRivalVideos(const ClientConfigData& self, Serialization::FieldWriter& v);
    static void loadRivalVideos(ClientConfigData& self, Serialization::FieldReader& v);
    // u8 colour-block version, then the colours it holds.
    static void saveColors(const ClientConfigData& self, Serialization::FieldWriter& v);
    static void loadColors(ClientConfigData& self, Serialization::FieldReader& v);
};

} // namespace Client
