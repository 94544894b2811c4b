/*
 * Fades render parameters from one weather to the next and keeps the cloud shader in step.
 * setWeather only records what is coming; update, called repeatedly, moves through set-up, steady
 * and transition and writes the parameters for the present time of year. During a transition the
 * incoming and the current weather each have a share, and what is left belongs to the town. The
 * town's part is simply what a parameter holds when update begins, so its values must be written
 * before that call for the shares to come out right.
 */
#include "client/View/Helper/WeatherMgr.h"

#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/UserOptions.h"
#include "client/View/ParameterSet.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/RenderMeshComponent.h"
#include "database/Towns/Town.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "platform/kit/Matrix4.h"
#include "render/Device.h"
#include "render/MatrixParameter.h"
#include "render/TextureShader.h"
#include "render/VectorParameter.h"
#include "shared/Data/Files/DataMgr.h"

#include <array>
#include <cstddef>
#include <map>
#include <set>

namespace Client {

namespace {

// A parameter's value as floats: 16 for a matrix, 4 for a vector, none for other kinds.
struct Value {
    std::array<float, 16> components{};
    // 0 marks a parameter that is neither vector nor matrix; blend leaves such a one untouched.
    std::size_t count = 0;
};

Value valueOf(const Render::BaseParameter& parameter)
{
    Value value;
    if (const auto* vector = dynamic_cast<const Render::VectorDataParameter*>(&parameter)) {
        const Render::Vector4& v = vector->getValue();
        value.components = {v.x, v.y, v.z, v.w};
        value.count = 4;
    } else if (const auto* matrix = dynamic_cast<const Render::MatrixDataParameter*>(&parameter)) {
        const kit::Matrix4& m = matrix->getValue();
        for (std::size_t i = 0; i < 16; ++i) {
            value.components[i] = m[i];
        }
        value.count = 16;
    }
    return value;
}

// The value has to come from a parameter of the same kind, since the count is not checked here.
void store(Render::BaseParameter& parameter, const Value& value)
{
    if (auto* vector = dynamic_cast<Render::VectorDataParameter*>(&parameter)) {
        const std::array<float, 16>& c = value.components;
        vector->setValue(Render::Vector4{c[0], c[1], c[2], c[3]});
    } else if (auto* matrix = dynamic_cast<Render::MatrixDataParameter*>(&parameter)) {
        kit::Matrix4 m{};
        for (std::size_t i = 0; i < 16; ++i) {
            m[i] = value.components[i];
        }
        matrix->setValue(m);
    }
}

// (1 − w) × a + w × b, component by component.
Value mix(const Value& a, const Value& b, float w)
{
    // The copy carries over the count. With a = 10, b = 20 and w = 0.25 a component becomes 12.5.
    Value result = a;
    for (std::size_t i = 0; i < a.count; ++i) {
        result.components[i] = (1.0f - w) * a.components[i] + w * b.components[i];
    }
    return result;
}

bool usable(const ParameterSetting* setting) { return setting != nullptr && setting->parameter; }

// The setting's value at t, left in its parameter.
Value evaluate(const ParameterSetting& setting, float t)
{
    // This overwrites the parameter, so a caller that still needs the old value must read it
    // first.
    ParameterSet::applySetting(setting, t);
    return valueOf(*setting.parameter);
}

void blend(const ParameterSetting& setting, float weight, float t)
{
    Render::BaseParameter& target = *setting.parameter;
    // Read before evaluate replaces it: this is the share that stays, 1 − weight of the result.
    const Value before = valueOf(target);
    if (before.count == 0) {
        return;
    }
    store(target, mix(before, evaluate(setting, t), weight));
}

using ByTarget = std::map<const Render::BaseParameter*, const ParameterSetting*>;

// The set's settings by the parameter they drive; the first of several for one parameter.
ByTarget indexByTarget(const ParameterSet* set)
{
    ByTarget index;
    if (set != nullptr) {
        for (const Core::RefPtr<ParameterSetting>& setting : set->settings) {
            if (usable(setting.get())) {
                index.try_emplace(setting->parameter.get(), setting.get());
            }
        }
    }
    return index;
}

// Settings without a parameter are passed over here, so the callbacks may dereference it
// unchecked.
template <class F>
void forEachSetting(const ParameterSet* set, F&& f)
{
    if (set == nullptr) {
        return;
    }
    for (const Core::RefPtr<ParameterSetting>& setting : set->settings) {
        if (usable(setting.get())) {
            f(*setting);
        }
    }
}

} // namespace

WeatherMgr::WeatherMgr() = default;
WeatherMgr::~WeatherMgr() = default;

void WeatherMgr::init(ClientData* client)
{
    m_client = client;
    // From this state the next update takes a recorded weather at once, without a fade.
    m_state = kSetUp;
    m_cloudShader = nullptr;
    if (Render::Device* device = client != nullptr ? client->getDevice() : nullptr) {
        m_cloudShader = device->create<Render::TextureShader>(kCloudShaderId);
    }
    if (m_cloudShader) {
        // The client needs no check here: a shader exists only if the client gave a device.
        if (const ClientConfig* config = client->getClientConfig()) {
            config->addContextParameters(m_cloudShader->stateSet());
        }
    }
    m_start = 0.0f;
    m_fadeOut = 1.0f;
    m_fadeIn = 1.0f;
}

void WeatherMgr::setWeather(std::uint32_t kind)
{
    if (kind >= kNoWeather) {
        return;
    }
    // The kind is recorded before the mesh is looked for, so a weather without a name or asset
    // still takes effect, only without a mesh.
    m_incoming.kind = kind;
    m_incoming.mesh = nullptr;
    const Shared::WeatherKind* row = tableRow(kind);
    if (row == nullptr || row->name == nullptr || row->name[0] == '\0' || m_client == nullptr) {
        return;
    }
    Components::AssetDatabase* assets = m_client->getAssetDatabase();
    const Core::RefPtr<Components::Asset> asset =
        assets != nullptr ? assets->asset(row->name) : Core::RefPtr<Components::Asset>{};
    if (asset && !asset->meshGroups.empty()) {
        m_incoming.mesh = Components::createRenderMeshComponent(asset->meshGroups.front(), m_client->getDevice());
    }
}

void WeatherMgr::update()
{
    if (m_client == nullptr) {
        return;
    }
    const float f = yearFraction();
    switch (m_state) {
    case kSetUp:
        takeIncoming();
        m_state = kSteady;
        refreshClouds();
        [[fallthrough]];
    case kSteady:
        if (m_incoming.kind != kNoWeather) {
            // The same weather again needs no fade; taking it over replaces the mesh and empties
            // the request.
            if (m_incoming.kind == m_current.kind) {
                takeIncoming();
                refreshClouds();
            } else {
                m_state = kTransition;
                // The start is a fraction of the year, as is f. The current weather is still
                // applied in full below; the shares begin to move with the next update.
                m_start = f;
                // No weather has nothing to fade out: it is gone at once.
                const Shared::WeatherKind* current = tableRow(m_current.kind);
                const Shared::WeatherKind* incoming = tableRow(m_incoming.kind);
                m_fadeOut = current != nullptr ? current->fadeOut : 0.0f;
                m_fadeIn = incoming != nullptr ? incoming->fadeIn : 0.0f;
            }
        }
        applyCurrent(f);
        break;
    case kTransition:
        stepTransition(f);
        break;
    }
}

// Works out the shares e (incoming), g (current) and townShare, which add up to 1, then picks the
// cheapest way to write them. With a fade-in of 8 days and a fade-out of 4, two days after the
// start give e = 0.25, g = 0.5 and townShare = 0.25.
void WeatherMgr::stepTransition(float f)
{
    float days = f - m_start;
    if (days < 0.0f) {
        // A start at 0.99 and a present of 0.01 give −0.98, thus 0.02 of a year.
        days += 1.0f; // the year has turned since the start
    }
    days *= kDaysPerYear;
    // A fade of no days (or a broken one) is over at once.
    float e = m_fadeIn > 0.0f ? days / m_fadeIn : 1.0f;
    if (e > 1.0f) {
        e = 1.0f;
    }
    float g = m_fadeOut > 0.0f ? 1.0f - days / m_fadeOut : 0.0f;
    if (g < 0.0f) {
        g = 0.0f;
    }
    // Overlapping fades can claim more than the whole: e = 0.75 and g = 0.5 are scaled to 0.6 and
    // 0.4, which leaves the town nothing.
    if (e + g > 1.0f) {
        const float sum = e + g;
        e /= sum;
        g /= sum;
    }
    const float townShare = 1.0f - (e + g);

    const ParameterSet* incoming = parameterSet(m_incoming.kind);
    const ParameterSet* current = parameterSet(m_current.kind);
    // With a town share of 1 neither weather counts and the parameters keep the town's values. The
    // branches below give a weather with no share no work, and call threeWayFade only when all
    // three shares differ from 0, which its division relies on.
    if (townShare < 1.0f) {
        if (townShare != 0.0f) {
            if (e == 0.0f) {
                blendSet(current, g, f);
            } else if (g != 0.0f) {
                threeWayFade(incoming, current, e, g, townShare, f);
            } else {
                blendSet(incoming, e, f);
            }
        } else if (e != 1.0f) {
            if (g != 1.0f) {
                crossFade(incoming, current, g, f);
            } else if (current != nullptr) {
                current->applyAt(f);
            }
        } else if (incoming != nullptr) {
            incoming->applyAt(f);
        }
    }
    // Both fades must be over. If the fade-in ends first, the scaling above holds e below 1 until
    // g has reached 0. The exchange comes after the parameters are written because both sets are
    // still needed there.
    if (e == 1.0f && g == 0.0f) {
        takeIncoming();
        m_state = kSteady;
    }
    refreshClouds();
}

void WeatherMgr::updateCloudFade()
{
    if (!m_cloudShader || m_cloudShader->stateSet() == nullptr) {
        return;
    }
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    // Without user options the shadows count as switched on.
    const bool cloudsOff = options != nullptr && !options->current.values.townView.cloudShadow;
    const Render::Vector4 fade{cloudsOff ? 0.0f : 1.0f, 0.0f, 0.0f, 0.0f};
    Render::StateSet& parameters = *m_cloudShader->stateSet();
    auto* existing = dynamic_cast<Render::VectorDataParameter*>(
        parameters.find(Render::BaseParameter::internName(kCloudFadeName)));
    // The first call adds the parameter and later ones change it, so the state set does not gather
    // duplicates.
    if (existing != nullptr) {
        existing->setValue(fade);
    } else {
        parameters.add(Core::makeRef<Render::VectorParameter>(kCloudFadeName, fade).get());
    }
}

// From here on the cloud updates do nothing, until init creates a shader again.
void WeatherMgr::releaseCloudShader() { m_cloudShader = nullptr; }

// Goes from the kind to its table row and from the row's set name to the configured set. Null is
// an ordinary answer: the fades treat it as a weather without settings.
ParameterSet* WeatherMgr::parameterSet(std::uint32_t kind) const
{
    const Shared::WeatherKind* row = tableRow(kind);
    const ClientConfig* config = m_client != nullptr ? m_client->getClientConfig() : nullptr;
    if (row == nullptr || row->set == nullptr || config == nullptr) {
        return nullptr;
    }
    const auto found = config->parameterSetsByName.find(row->set);
    return found != config->parameterSetsByName.end() ? found->second.get() : nullptr;
}

std::uint32_t WeatherMgr::townWeather(const Database::Town& town)
{
    const std::uint32_t kind = town.status.statusType;
    return kind < kNoWeather ? kind : kNoWeather;
}

void WeatherMgr::blendSet(const ParameterSet* set, float weight, float t)
{
    forEachSetting(set, [&](const ParameterSetting& setting) { blend(setting, weight, t); });
}

// A parameter driven by both weathers is mixed from their two values alone, without the town's:
// incoming 20, current 10 and g = 0.25 give 17.5. One driven by a single weather is blended with
// the value it already holds.
void WeatherMgr::crossFade(const ParameterSet* incoming, const ParameterSet* current, float g, float t)
{
    const ByTarget currentByTarget = indexByTarget(current);
    std::set<const ParameterSetting*> met;
    forEachSetting(incoming, [&](const ParameterSetting& setting) {
        const auto found = currentByTarget.find(setting.parameter.get());
        if (found == currentByTarget.end()) {
            blend(setting, 1.0f - g, t);
            return;
        }
        // Remembered so that the second loop does not blend this setting once more over the
        // finished mix.
        met.insert(found->second);
        // Both settings write to the same parameter, so each value is copied out before the next
        // one is evaluated.
        const Value incomingValue = evaluate(setting, t);
        const Value currentValue = evaluate(*found->second, t);
        store(*setting.parameter, mix(incomingValue, currentValue, g));
    });
    forEachSetting(current, [&](const ParameterSetting& setting) {
        if (met.count(&setting) == 0) {
            blend(setting, g, t);
        }
    });
}

void WeatherMgr::threeWayFade(const ParameterSet* incoming, const ParameterSet* current, float e, float g,
                              float townShare, float t)
{
    const ByTarget incomingByTarget = indexByTarget(incoming);
    std::set<const ParameterSetting*> met;
    forEachSetting(current, [&](const ParameterSetting& setting) {
        const auto found = incomingByTarget.find(setting.parameter.get());
        if (found == incomingByTarget.end()) {
            blend(setting, g, t);
            return;
        }
        // With g = 0.5, e = 0.25 and townShare = 0.25 the first weight is 2/3, leaving the town
        // 1/3. The second blend scales both by 0.75, which gives 0.5 and 0.25 beside the incoming
        // 0.25.
        met.insert(found->second);
        // The current weather takes its share of what is not the incoming one's, then the
        // incoming weather its own: town × townShare + current × g + incoming × e.
        blend(setting, g / (g + townShare), t);
        blend(*found->second, e, t);
    });
    forEachSetting(incoming, [&](const ParameterSetting& setting) {
        if (met.count(&setting) == 0) {
            blend(setting, e, t);
        }
    });
}

// The row belongs to the rules and must not be freed. Null stands for a kind beyond the table as
// well as for a client, simulation or rules not there yet.
const Shared::WeatherKind* WeatherMgr::tableRow(std::uint32_t kind) const
{
    const Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    if (rules == nullptr || kind >= rules->weatherKinds.kinds.size()) {
        return nullptr;
    }
    return &rules->weatherKinds.kinds[kind];
}

float WeatherMgr::yearFraction() const
{
    const Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    if (world == nullptr) {
        return 0.0f;
    }
    constexpr std::uint32_t kStepsPerYear = Database::GameDate::kStepsPerYear;
    // The remainder is taken on whole steps, before the conversion, so a large world time costs no
    // precision. A quarter of the way through the year gives 0.25.
    return static_cast<float>(world->worldTime() % kStepsPerYear) / static_cast<float>(kStepsPerYear);
}

void WeatherMgr::takeIncoming()
{
    m_current = std::move(m_incoming);
    // Moving a plain number only copies it, so without this reset the kind would stay behind and
    // look like a new request.
    m_incoming = Weather{};
}

void WeatherMgr::applyCurrent(float f) const
{
    if (const ParameterSet* set = parameterSet(m_current.kind)) {
        set->applyAt(f);
    }
}

void WeatherMgr::refreshClouds()
{
    // The fade is set first so that the render requested next finds the present value.
    updateCloudFade();
    if (m_cloudShader) {
        m_cloudShader->requestRender();
    }
}

} // namespace Client
