#pragma once
// An object's effects that only log what they are asked: effects switched on or off by name, and
// effects played at a place.
#include "components/EffectComponent.h"

#include <map>
#include <string>
#include <vector>

namespace ObjectTest {

class FakeEffects : public Components::EffectInterface {
public:
    FakeEffects() : EffectInterface("FakeEffects") {}

    void onMessage(const Core::Message&) override {}
    void getSubscriptions(std::vector<std::uint32_t>&) override {}
    bool isEmitting(std::uint32_t) const override { return false; }
    void setEffectEmitting(const char* name, bool on) override { emitting[name] = on; }
    void playEffectAt(const char* name, bool on, const Parameters& parameters) override
    {
        played.push_back({name, on, parameters});
    }
    void setEmitting(std::uint32_t, bool) override {}
    void setActiveEmitters(const char*, std::int32_t) override {}
    void setAllEmitting(bool) override {}
    void advance(std::uint32_t, float) override {}
    void listEffects(std::vector<const char*>&) const override {}
    bool isRegistered() const override { return false; }
    void setRegistered(bool) override {}

    struct Played {
        std::string name;
        bool on;
        Parameters parameters;
    };
    std::map<std::string, bool> emitting;
    std::vector<Played> played;
};

} // namespace ObjectTest
