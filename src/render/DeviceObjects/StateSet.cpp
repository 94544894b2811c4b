#include "render/DeviceObjects/StateSet.h"

#include "render/BaseParameter.h"
#include "services/serialization/TypeInfo.h"

#include <algorithm>
#include <atomic>

namespace Render {

namespace {

// The process-wide count of state sets made; a new set's revision is the count after it.
std::atomic<std::uint32_t> g_constructed{0};

// One step up, wrapping past the largest value rather than overflowing.
std::int32_t increment(std::int32_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

} // namespace

StateSet::StateSet() : m_revision(static_cast<std::int32_t>(g_constructed.fetch_add(1) + 1u)) {}

StateSet::~StateSet() = default;

Core::ReferencedObject* StateSet::create(Device*, std::uint32_t) { return new StateSet(); }

void StateSet::registerType()
{
    Serialization::TypeLibrary* library = Serialization::TypeLibrary::instance();
    if (library == nullptr || library->keyFor(typeid(StateSet)).has_value()) {
        return;
    }
    library->registerType<StateSet>();
}

void StateSet::nextRevision() { m_revision = increment(m_revision); }

StateSet::ParameterMap::const_iterator StateSet::findEntry(const char* name) const
{
    return std::find_if(m_parameters.begin(), m_parameters.end(),
                        [name](const Core::RefPtr<BaseParameter>& parameter) { return parameter->getName() == name; });
}

std::uint32_t StateSet::collectParameters(std::vector<BaseParameter*>& list) const
{
    for (const auto& parameter : m_parameters) {
        list.push_back(parameter.get());
    }
    return static_cast<std::uint32_t>(list.size());
}

BaseParameter* StateSet::find(const char* name) const
{
    const auto it = findEntry(name);
    return it != m_parameters.end() ? it->get() : nullptr;
}

void StateSet::add(BaseParameter* parameter)
{
    if (parameter == nullptr || !parameter->isValid()) {
        return;
    }
    const auto it = findEntry(parameter->getName());
    if (it != m_parameters.end()) {
        // The new parameter is counted before the old one goes, so storing the same one again
        // keeps it alive.
        m_parameters[static_cast<std::size_t>(it - m_parameters.begin())] = parameter;
    } else {
        m_parameters.emplace_back(parameter);
    }
    nextRevision();
}

bool StateSet::remove(const char* name)
{
    const auto it = findEntry(name);
    if (it == m_parameters.end()) {
        return false;
    }
    // Out of the map before the release, which may run code that looks here.
    const Core::RefPtr<BaseParameter> removed = *it;
    m_parameters.erase(it);
    nextRevision();
    return true;
}

void StateSet::assign(const ParameterMap& parameters)
{
    // A copy first: the map may be this set's own.
    ParameterMap taken;
    taken.reserve(parameters.size());
    for (const auto& parameter : parameters) {
        if (parameter) {
            taken.push_back(parameter);
        }
    }
    m_parameters.swap(taken);
    nextRevision();
}

bool StateSet::isReady() const
{
    return std::all_of(m_parameters.begin(), m_parameters.end(),
                       [](const Core::RefPtr<BaseParameter>& parameter) { return parameter->isReady(); });
}

void StateSet::addLoaded()
{
    ParameterMap loaded;
    loaded.swap(m_parameters);
    for (const auto& parameter : loaded) {
        add(parameter.get());
    }
}

} // namespace Render
