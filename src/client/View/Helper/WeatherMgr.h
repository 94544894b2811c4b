#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Components {
class RenderMeshComponent;
} // namespace Components

namespace Database {
class Town;
} // namespace Database

namespace Render {
class TextureShader;
} // namespace Render

namespace Shared {
struct WeatherKind;
} // namespace Shared

namespace Client {

class ClientData;
class ParameterSet;

// The weather of the town on show: the parameter set of the weather kind laid over the town's
// own lighting, cross-faded over game days when the kind changes, the weather meshes of the
// current and the incoming kind for the town view to draw, and the cloud generator's fade.
// Created by the town view on its first entry and kept across visits. Main thread only.
class WeatherMgr : public Core::ReferencedObjectUnchecked {
public:
    // Kinds 0 to 10 have a row in the weather table; this one is no weather.
    static constexpr std::uint32_t kNoWeather = 11;
    // The cloud generator's texture shader, by path hash.
    static constexpr std::uint32_t kCloudShaderId = 0x651B76EF;
    static constexpr const char* kCloudFadeName = "g_cloudGenFade";
    static constexpr float kDaysPerYear = 365.0f;

    enum State : std::uint32_t {
        kSetUp = 0,      // the next update takes the incoming kind at once
        kSteady = 1,
        kTransition = 2, // fading from the current kind to the incoming one
    };

    // A weather kind and its mesh (none for a kind without one); they are copied together.
    struct Weather {
        std::uint32_t kind = kNoWeather;
        Core::RefPtr<Components::RenderMeshComponent> mesh;
    };

    WeatherMgr();
    ~WeatherMgr() override;
    WeatherMgr(const WeatherMgr&) = delete;
    WeatherMgr& operator=(const WeatherMgr&) = delete;

    // At every entry of the town view: keeps the client, finds the cloud shader and gives its
    // parameters the configuration's context parameters; the next update starts afresh.
    void init(ClientData* client);
    // Asks for the kind (kinds above 10 are ignored): it becomes the incoming kind, with the
    // render mesh of the weather table's mesh asset when the row names one.
    void setWeather(std::uint32_t kind);
    // Once per frame, after the town view has applied the town's own parameter set: applies the
    // current kind's set, or the blend of a running transition, at the fraction of the year.
    void update();
    // g_cloudGenFade of the cloud shader: x 1, or 0 while the player has switched the clouds off.
    void updateCloudFade();
    // Drops the cloud shader (the town view leaves).
    void releaseCloudShader();

    // The parameter set of the kind's row; none for no weather (kind 11 or more), a row without
    // a set or a set the configuration lacks.
    ParameterSet* parameterSet(std::uint32_t kind) const;
    // The weather kind of a town as a received record gives it: kNoWeather unless it is a kind
    // of the table.
    static std::uint32_t townWeather(const Database::Town& town);

    // Blends each setting of the set into its parameter by the weight: the parameter becomes
    // (1 − weight) × its value so far + weight × the setting's value at time t. None: nothing.
    static void blendSet(const ParameterSet* set, float weight, float t);
    // No town share left: a parameter of both sets becomes (1 − g) × incoming + g × current;
    // one of only the incoming set is blended by 1 − g, one of only the current set by g.
    static void crossFade(const ParameterSet* incoming, const ParameterSet* current, float g, float t);
    // The town keeps the share townShare = 1 − (e + g): a parameter of both sets becomes
    // townShare × its value so far + g × current + e × incoming; one of only the current set is
    // blended by g, one of only the incoming set by e.
    static void threeWayFade(const ParameterSet* incoming, const ParameterSet* current, float e, float g,
                             float townShare, float t);

    State state() const { return m_state; }
    const Weather& current() const { return m_current; }
    const Weather& incoming() const { return m_incoming; }
    // The fraction of the year at which the running transition began.
    float start() const { return m_start; }
    // In days.
    float fadeIn() const { return m_fadeIn; }
    float fadeOut() const { return m_fadeOut; }
    Render::TextureShader* cloudShader() const { return m_cloudShader.get(); }

private:
    // The weather table's row of the kind; none outside the table or without static data.
    const Shared::WeatherKind* tableRow(std::uint32_t kind) const;
    // (world step count mod 93440) / 93440; 0 without a world.
    float yearFraction() const;
    void takeIncoming();
    void applyCurrent(float f) const;
    void stepTransition(float f);
    void refreshClouds();

    float m_start = 0.0f;
    float m_fadeOut = 1.0f;
    float m_fadeIn = 1.0f;
    State m_state = kSetUp;
    Weather m_current;
    Weather m_incoming;
    ClientData* m_client = nullptr;
    Core::RefPtr<Render::TextureShader> m_cloudShader;
};

} // namespace Client
