/*
 * Keeps a pass's units and orders them nearest first. Sorting works on a separate list of squared
 * distances, one per unit at the same index, which the quicksort rearranges in step with the
 * units, so each world matrix is looked up only once per sort. The readiness check walks the same
 * list and marks materials as used on the way.
 */
#include "render/Batch.h"

#include "core/StringDatabase.h"
#include "render/BaseParameter.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/MatrixParameter.h"
#include "render/Resources/DeviceDataManagers.h"

#include <utility>

namespace Render {

namespace {

constexpr const char* kWorldName = "g_World";

// The squared distance of the unit's world translation (the matrix's fourth column) to the point.
float distanceKey(const Unit& unit, const char* worldName, const std::array<float, 3>& point)
{
    // Stays in place when the unit has no world matrix: 3.40282e38 squared overflows to infinity,
    // so such units share one key and end up behind those with a finite distance.
    float x = Batch::kFarAway;
    float y = Batch::kFarAway;
    float z = Batch::kFarAway;
    const StateSet* set = unit.stateSet();
    const BaseParameter* world = set != nullptr && worldName != nullptr ? set->find(worldName) : nullptr;
    if (world != nullptr && world->getKind() == BaseParameter::kMatrixKind) {
        const kit::Matrix4& m = static_cast<const MatrixParameter*>(world)->getValue();
        x = m[3];
        y = m[7];
        z = m[11];
    }
    const float dx = x - point[0];
    const float dy = y - point[1];
    const float dz = z - point[2];
    return dx * dx + dy * dy + dz * dz;
}

// Quicksort with the middle element as pivot; the right part is sorted in the same call.
void sortByKeys(std::vector<Core::RefPtr<Unit>>& units, std::vector<float>& keys, std::ptrdiff_t first,
                std::ptrdiff_t last)
{
    while (first < last) {
        const float pivot = keys[static_cast<std::size_t>((first + last) / 2)];
        std::ptrdiff_t left = first;
        // Signed because it can drop to -1: keys 1, 2 take pivot 1, both indexes meet at 0, and
        // the step after that leaves left at 1 and right at -1.
        std::ptrdiff_t right = last;
        while (left <= right) {
            // Strict comparisons stop both scans at keys equal to the pivot, which keeps them
            // inside the range. Equal keys may change places, so ties keep no particular order.
            while (keys[static_cast<std::size_t>(left)] < pivot) {
                ++left;
            }
            while (keys[static_cast<std::size_t>(right)] > pivot) {
                --right;
            }
            if (left > right) {
                break;
            }
            if (left != right) {
                std::swap(keys[static_cast<std::size_t>(left)], keys[static_cast<std::size_t>(right)]);
                std::swap(units[static_cast<std::size_t>(left)], units[static_cast<std::size_t>(right)]);
            }
            ++left;
            --right;
        }
        sortByKeys(units, keys, first, right);
        first = left;
    }
}

} // namespace

Batch::~Batch() = default;

void Batch::clear() { m_units.clear(); }

void Batch::add(Unit* unit)
{
    if (unit != nullptr) {
        m_units.emplace_back(unit);
    }
}

std::uint32_t Batch::sortByDistance(const std::array<float, 3>& point)
{
    if (m_units.size() >= 2) {
        Core::StringDatabase* strings = Core::StringDatabase::instance();
        // Names are matched by address, so without a database there is nothing to look for and
        // each unit gets the far key.
        const char* worldName = strings != nullptr ? strings->intern(kWorldName) : nullptr;
        std::vector<float> keys;
        keys.reserve(m_units.size());
        for (const auto& unit : m_units) {
            keys.push_back(distanceKey(*unit, worldName, point));
        }
        sortByKeys(m_units, keys, 0, static_cast<std::ptrdiff_t>(m_units.size()) - 1);
    }
    return static_cast<std::uint32_t>(m_units.size());
}

bool Batch::isReady() const
{
    // An empty batch is ready. The first unit that is not ready ends the walk, so materials behind
    // it are not touched.
    for (const auto& unit : m_units) {
        const Mesh* mesh = unit->mesh();
        const StateSet* set = unit->stateSet();
        if (mesh == nullptr || !mesh->isReady() || set == nullptr || !set->isReady()) {
            return false;
        }
        Material* material = unit->material();
        if (material == nullptr) {
            return false;
        }
        material->manager()->touch(material->id());
        if (const MaterialData* data = MaterialDataManager::dataOf(*material); data != nullptr && !data->isReady()) {
            return false;
        }
    }
    return true;
}

} // namespace Render
