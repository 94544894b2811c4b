/*
 * Moves and animates a walker's scene object from the walker's logic state. Placement sets the
 * first transform and writes the palette value into the object's render units. From then on two
 * messages share the work: the town-life tick reads the walker, switches its motion and hands new
 * positions to the path follower, while the timer message samples the follower and moves the owner
 * between ticks. The walker's moved flag links the two sides: the logic raises it and the tick
 * clears it.
 */
#include "client/View/Object/CitizenComponent.h"

#include "client/ClientData.h"
#include "client/View/Object/CitizenBase.h"
#include "client/View/Object/ObjectLookups.h"
#include "components/Asset/Asset.h"
#include "client/View/ViewMgr.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "components/SkeletonComponent.h"
#include "core/StringDatabase.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Sync/TimeInfo.h"

namespace Client {

namespace {

constexpr const char* kSelectionColour = "g_selectionColor";
// The speed table's entry of the town-life ticks a second.
constexpr std::size_t kTownLifeSpeed = 2;

void play(Components::PuppeteerInterface* puppeteer, const char* name)
{
    if (puppeteer == nullptr) {
        return;
    }
    // A result of -1 means the name has no motion; the one already selected then stays.
    const std::int32_t motion = puppeteer->findMotion(name);
    if (motion != -1) {
        puppeteer->selectMotion(motion);
    }
}

} // namespace

CitizenComponent::CitizenComponent(CitizenBase* walker, ClientData* client, float scale, std::uint16_t palette)
    : LogicInterface(kClassName), m_walker(walker), m_client(client), m_scale(scale), m_palette(palette)
{
}

// Defined here because the header only forward-declares the types its RefPtr members release.
CitizenComponent::~CitizenComponent() = default;

// The motion is not replayed here: a puppeteer set after a change of state gets its motion at the
// next change.
void CitizenComponent::setPuppeteer(Components::PuppeteerInterface* puppeteer) { m_puppeteer = puppeteer; }

void CitizenComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(kTownLifeTickId);
    ids.push_back(Components::MsgTimer::kId);
}

void CitizenComponent::onMessage(const Core::Message& message)
{
    if (!m_walker) {
        return;
    }
    if (message.id() == kTownLifeTickId) {
        const std::uint8_t standing = m_walker->pause != 0 ? 1 : 0;
        // Compares with the last state so that a motion is selected once per change, not restarted
        // on each tick. As the state starts at 1, a walker that stands from the outset triggers no
        // "idle" here.
        if (standing != m_standing) {
            m_standing = standing;
            play(m_puppeteer.get(), standing != 0 ? "idle" : "walk");
        }
        if (m_walker->moved != 0) {
            m_walker->moved = 0;
            const Shared::TimeInfo* time = m_client != nullptr ? m_client->getTimeInfo() : nullptr;
            const Shared::DataMgr* rules = ObjectLookup::rulesOf(m_client);
            // The move is spread over one tick: a rate of 4 gives 0.25 seconds.
            const std::uint32_t rate = rules != nullptr ? rules->gameRules.gameSpeeds[kTownLifeSpeed] : 0;
            // Without a tick rate the move takes one second: nothing divides by zero.
            const float duration = rate != 0 ? 1.0f / static_cast<float>(rate) : 1.0f;
            m_follower.push(m_client, m_walker->heading, time != nullptr ? time->seconds : 0.0f, m_walker->position,
                            duration);
        }
    } else if (message.id() == Components::MsgTimer::kId) {
        const auto* timer = dynamic_cast<const Components::MsgTimer*>(&message);
        if (timer == nullptr || owner() == nullptr) {
            return;
        }
        // An empty sample leaves the owner where it was.
        if (const auto sample = m_follower.sample(timer->time, m_scale)) {
            owner()->setTransform(sample->transform);
        }
    }
}

void CitizenComponent::place()
{
    if (!m_walker || owner() == nullptr) {
        return;
    }
    // Starts as the walker's own position, which stands unconverted when there is no view manager.
    Render::Vector4 world{m_walker->position.x, m_walker->position.y, m_walker->position.z, m_walker->position.w};
    if (ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr) {
        views->mapToWorld({m_walker->position.x, m_walker->position.y, m_walker->position.z, m_walker->position.w},
                          world);
    }
    owner()->setTransform(headingTransform(m_walker->heading, m_scale, {world.x, world.y, world.z, world.w}));

    auto* renderable = ObjectLookup::componentOf<Components::RenderableInterface>(
        owner(), Components::RenderableInterface::kInterfaceName);
    if (renderable == nullptr) {
        return;
    }
    const char* name = Core::StringDatabase::instance()->intern(kSelectionColour);
    for (std::uint32_t i = 0; i < renderable->unitCount(); ++i) {
        Render::Unit* unit = renderable->unit(i);
        if (unit == nullptr || unit->stateSet() == nullptr) {
            continue;
        }
        // An existing parameter keeps its x, y and z, and only w takes the palette value.
        // Otherwise a white one is added to carry it.
        if (auto* colour = dynamic_cast<Render::VectorDataParameter*>(unit->stateSet()->find(name))) {
            Render::Vector4 value = colour->getValue();
            value.w = static_cast<float>(m_palette);
            colour->setValue(value);
        } else {
            const auto added = Core::makeRef<Render::VectorParameter>(
                name, Render::Vector4{1.0f, 1.0f, 1.0f, static_cast<float>(m_palette)});
            unit->stateSet()->add(added.get());
        }
    }
}

} // namespace Client
