#include "AnimationList.h"

#include "XmlText.h"

namespace Assetgen {

namespace {

struct Animation {
    const char* file;
    double length;
    double distance;
};

// The citizens' and animals' motions, the town gate, the working buildings and the birds. The
// slices are left to the list's rule: four a second.
constexpr Animation kAnimations[] = {
    {"/animations/citizen_idle.anim", 2.0, 0.0},  {"/animations/citizen_walk.anim", 1.0, 1.4},
    {"/animations/citizen_run.anim", 0.6, 2.2},   {"/animations/animal_idle.anim", 2.0, 0.0},
    {"/animations/animal_walk.anim", 1.2, 1.0},   {"/animations/gate_open.anim", 2.0, 0.0},
    {"/animations/building_work.anim", 3.0, 0.0}, {"/animations/bird_sit.anim", 2.0, 0.0},
    {"/animations/bird_fly.anim", 0.5, 0.0},
};

} // namespace

std::string animationListXml()
{
    XmlText x;
    x.comment("The animations of the rigs: file, length in seconds, distance covered in world units.");
    x.open("AnimationList");
    for (const Animation& animation : kAnimations) {
        x.leaf("Animation", {{"name", animation.file},
                             {"length", number(animation.length)},
                             {"distance", number(animation.distance)}});
    }
    x.close();
    return x.text();
}

} // namespace Assetgen
