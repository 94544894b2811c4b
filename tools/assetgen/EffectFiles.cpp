// The game's particle effects: smoke and fire of towns and ships, the hits of sea battles and
// sieges, falling leaves, bow waves and the dust and sparks of building sites. Each is a small
// set of emitters, forces and one animator; the numbers are chosen to read well at the views'
// distances.
#include "EffectFiles.h"

#include "XmlText.h"

#include <optional>

namespace Assetgen {

namespace {

// Filled by position, lower bound first. Equal bounds give a fixed value, as the emitters' rates
// do.
struct Range {
    double min = 0;
    double max = 0;
};
struct Vec {
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 0;
};
// Alpha comes first, and the effects fill colours by position: {150, 90, 90, 95} is a grey at
// alpha 150. Reordering the fields would still compile and change every colour given that way. The
// default is opaque white.
struct Colour {
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

// The effects below name these fields in designated initialisers, which C++ accepts only in the
// order of declaration, so new fields must be placed with that in mind. The same holds for Force,
// Animator and Effect.
struct Emitter {
    int type = 0; // 0 point, 1 volume
    // With 0, source() writes no Limit element, as for the effects that keep going, such as smoke.
    // The bursts set it, and their rate then decides how quickly it is reached.
    int limit = 0;
    Range life{};
    Range size{};
    Range velocity{};
    Range rate{};
    Range rotationSpeed{};
    Colour colour{};
    Vec direction{0, 1, 0};
    Vec divergence{};
    // Only x, y and z count: source() writes w as 1 whatever is set here.
    Vec position{};
    // Written for volume emitters only, so setting it on a point emitter changes nothing in the
    // file.
    Vec dimension{};
    double initialRotation = 0;
    double stepSize = 0;
};

// Drag takes its strength from the velocity field and needs no direction, as in the hits' {.type =
// 1, .velocity = 0.05}.
struct Force {
    int type = 0; // 0 linear, 1 drag
    const char* param = nullptr;
    std::optional<Range> time{};
    double velocity = 0;
    double acceleration = 0;
    Vec direction{};
    int worldSpace = 0;
    std::optional<double> sphereRadius{};
};

// The percentage is given as a fraction, 0.15 and not 15, and is written out unchanged.
struct Fade {
    double percentage = 0;
    Colour start{};
    Colour end{};
};

// The defaults describe a plane across the y axis; hit_water keeps them and sets offset and
// friction.
struct Collision {
    const char* axis = "y";
    const char* dir = "+";
    double offset = 0;
    double friction = 0.4;
};

struct Animator {
    int type = 0; // 1 leaves, 3 bow wave
    std::optional<Fade> fadeIn{};
    std::optional<Fade> fadeOut{};
    std::optional<Collision> collision{};
    int varianceCount = 0;
    // Signed: the smoke uses 0.5 and the flames -0.3. With 0 the element is left out.
    double resize = 0;
};

struct Effect {
    // Becomes part of the file name, so it must be unique and fit for a path. Apart from leaves
    // and bowwave, the names here are also listed in kEffectAssets in AssetFiles.cpp, where each
    // gets the asset that leads to its material; rename in both places.
    const char* name;
    const char* description;
    int particleMax = 0;
    int worldSpace = 1;
    Vec atlas{1, 1, 1, 1};
    int emitOnCreation = 1;
    double initialTime = 0;
    std::vector<Force> forces{};
    std::vector<Emitter> emitters{};
    // There is one animator per effect however many emitters it has: in firesmoke the flames and
    // the smoke share smokeAnimator().
    Animator animator{};
};

// Takes the attributes by value so that the type can be inserted in front of them. The letter
// tells how the value is spelt: i and f hold one value, m a min and max, v four components, c a
// colour, l a fade and p a collision.
XmlText::Attributes typed(const char* type, XmlText::Attributes rest)
{
    rest.insert(rest.begin(), {"type", type});
    return rest;
}

void integer(XmlText& x, const char* name, int value) { x.leaf(name, typed("i", {{"value", number(value)}})); }
void real(XmlText& x, const char* name, double value) { x.leaf(name, typed("f", {{"value", number(value)}})); }
void range(XmlText& x, const char* name, const Range& r)
{
    x.leaf(name, typed("m", {{"min", number(r.min)}, {"max", number(r.max)}}));
}
void vector(XmlText& x, const char* name, const Vec& v)
{
    x.leaf(name, typed("v", {{"x", number(v.x)}, {"y", number(v.y)}, {"z", number(v.z)}, {"w", number(v.w)}}));
}
void colour(XmlText& x, const char* name, const Colour& c)
{
    x.leaf(name, typed("c", {{"a", number(c.a)}, {"r", number(c.r)}, {"g", number(c.g)}, {"b", number(c.b)}}));
}
// Unlike the other value helpers this one opens an element with two children, so it has to close
// it itself before the caller goes on.
void fade(XmlText& x, const char* name, const Fade& f)
{
    x.open(name, typed("l", {{"percentage", number(f.percentage)}}));
    colour(x, "Start", f.start);
    colour(x, "End", f.end);
    x.close();
}

// Writes the groups in a fixed order: Data, ForceGroup, EmitterGroup, AnimatorGroup. Each open()
// needs its close(), as the nesting rests on the calls alone. Some values are always written, even
// at their defaults, while optional ones are left out when unset, so an absent element and a
// written 0 are two different things in the file.
std::string source(const Effect& e)
{
    XmlText x;
    x.comment(e.description);
    x.open("ParticleSystem", {{"name", e.name}});
    x.open("Data");
    integer(x, "ParticleMax", e.particleMax);
    integer(x, "WorldSpace", e.worldSpace);
    vector(x, "Atlas", e.atlas);
    integer(x, "EmitOnCreation", e.emitOnCreation);
    real(x, "InitialTime", e.initialTime);
    x.close();
    // An effect without forces, such as fire or leaves, gets no ForceGroup at all instead of an
    // empty one.
    if (!e.forces.empty()) {
        x.open("ForceGroup");
        for (const Force& f : e.forces) {
            XmlText::Attributes attributes;
            // Only wind() sets a param; gravity and drag come out as a Force element without
            // attributes.
            if (f.param != nullptr) {
                attributes.emplace_back("param", f.param);
            }
            x.open("Force", attributes);
            integer(x, "Type", f.type);
            integer(x, "WorldSpace", f.worldSpace);
            real(x, "Velocity", f.velocity);
            real(x, "Acceleration", f.acceleration);
            vector(x, "Direction", f.direction);
            if (f.time) {
                range(x, "Time", *f.time);
            }
            if (f.sphereRadius) {
                x.open("Volume");
                integer(x, "Type", 0);
                real(x, "Radius", *f.sphereRadius);
                vector(x, "Center", {});
                x.close();
            }
            x.close();
        }
        x.close();
    }
    x.open("EmitterGroup");
    for (const Emitter& m : e.emitters) {
        x.open("Emitter");
        integer(x, "Type", m.type);
        if (m.limit != 0) {
            integer(x, "Limit", m.limit);
        }
        range(x, "LifeTime", m.life);
        range(x, "Size", m.size);
        range(x, "Velocity", m.velocity);
        range(x, "ParticlesPerSecond", m.rate);
        range(x, "RotationSpeed", m.rotationSpeed);
        colour(x, "Color", m.colour);
        vector(x, "Direction", m.direction);
        vector(x, "Divergence", m.divergence);
        // w 1: the emitter's placement moves its particles.
        vector(x, "Position", {m.position.x, m.position.y, m.position.z, 1});
        if (m.type == 1) {
            vector(x, "Dimension", m.dimension);
        }
        real(x, "InitialRotation", m.initialRotation);
        // The step size is written only above 0, so a negative one would vanish without notice.
        if (m.stepSize > 0) {
            real(x, "StepSize", m.stepSize);
        }
        x.close();
    }
    x.close();
    x.open("AnimatorGroup");
    x.open("Animator");
    const Animator& a = e.animator;
    integer(x, "Type", a.type);
    if (a.fadeIn) {
        fade(x, "FadeIn", *a.fadeIn);
    }
    if (a.fadeOut) {
        fade(x, "FadeOut", *a.fadeOut);
    }
    if (a.collision) {
        x.leaf("Collision", typed("p", {{"axis", a.collision->axis},
                                        {"dir", a.collision->dir},
                                        {"offset", number(a.collision->offset)},
                                        {"friction", number(a.collision->friction)}}));
    }
    if (a.varianceCount > 0) {
        integer(x, "VarianceCount", a.varianceCount);
    }
    // Compared with 0 and not tested for being greater, since a negative value is meant too: the
    // flames' -0.3 has to reach the file.
    if (a.resize != 0) {
        real(x, "Resize", a.resize);
    }
    // Closes Animator, AnimatorGroup and ParticleSystem, in that order.
    x.close();
    x.close();
    x.close();
    return x.text();
}

// The start of the fade-ins: white at alpha 0. As its colour is white, a fade from it to {150, 90,
// 90, 95} moves the colour channels as well as the alpha.
constexpr Colour kClear{0, 255, 255, 255};

// Size is the upper bound and half of it the lower: 1.2 gives particles from 0.6 to 1.2. The
// direction stays at the default, straight up. With lives of at most 5 seconds, a rate of 6 keeps
// up to about 30 particles alive, well under the 120 that smoke allows. The colour must stay equal
// to the one in smokeAnimator().
Emitter smokeEmitter(double rate, double size)
{
    Emitter m;
    m.life = {3, 5};
    m.size = {0.5 * size, size};
    m.velocity = {0.6, 1.2};
    m.rate = {rate, rate};
    m.rotationSpeed = {-0.4, 0.4};
    m.colour = {150, 90, 90, 95};
    m.divergence = {0.6, 0.2, 0.6};
    return m;
}

// Shorter-lived and faster than the smoke, so a far higher rate needs little room: 40 a second for
// at most 0.9 seconds is about 36 particles, under fire's 80. The colour is repeated as the fade's
// start in fireAnimator(); change both.
Emitter fireEmitter(double rate, double size)
{
    Emitter m;
    m.life = {0.5, 0.9};
    m.size = {0.5 * size, size};
    m.velocity = {1.5, 2.5};
    m.rate = {rate, rate};
    m.colour = {220, 255, 150, 40};
    m.divergence = {0.4, 0.1, 0.4};
    return m;
}

// Blows along the world's x axis and carries the "wind" param. The strength goes into the
// velocity, not the acceleration.
Force wind(double strength)
{
    return Force{.type = 0, .param = "wind", .velocity = strength, .direction = {1, 0, 0}, .worldSpace = 1};
}

// The direction already points down, so a positive pull makes particles fall.
Force gravity(double pull) { return Force{.type = 0, .velocity = pull, .direction = {0, -1, 0}, .worldSpace = 1}; }

// The fade-in ends and the fade-out begins on smokeEmitter()'s own colour, so that the colour does
// not jump between the phases. Change the three together.
Animator smokeAnimator()
{
    return Animator{.fadeIn = Fade{0.15, kClear, {150, 90, 90, 95}},
                    .fadeOut = Fade{0.5, {150, 90, 90, 95}, {0, 60, 60, 65}},
                    .resize = 0.5};
}

// Has no fade-in: flames appear at full colour, then darken to a deep red at alpha 0 while the
// negative resize works against their size.
Animator fireAnimator()
{
    return Animator{.fadeOut = Fade{0.6, {220, 255, 150, 40}, {0, 120, 20, 10}}, .resize = -0.3};
}

// Builds the whole list anew on each call. The helpers return plain values, so an entry can take
// one and adjust it, as blaze, column and trail do, without touching the other effects. When an
// effect changes, check its particleMax against rate times longest life, or against the limit
// where it has one.
std::vector<Effect> effects()
{
    std::vector<Effect> list{};
    list.push_back({.name = "smoke",
                    .description = "Chimney smoke: a slow grey column that drifts with the wind.",
                    .particleMax = 120,
                    .forces = {wind(0.08)},
                    .emitters = {smokeEmitter(6, 1.2)},
                    .animator = smokeAnimator()});
    list.push_back({.name = "fire",
                    .description = "A small open fire.",
                    .particleMax = 80,
                    .emitters = {fireEmitter(40, 0.5)},
                    .animator = fireAnimator()});
    list.push_back({.name = "firesmoke",
                    .description = "A fire with the smoke rising from it.",
                    .particleMax = 200,
                    .forces = {wind(0.06)},
                    .emitters = {fireEmitter(30, 0.5), smokeEmitter(5, 1.0)},
                    .animator = smokeAnimator()});
    Emitter blaze = fireEmitter(90, 1.2);
    blaze.type = 1;
    // Position is the box's low corner, so x and z are set back by half the dimension to centre
    // it: from -3, a width of 6 reaches to 3. The other volume emitters follow the same rule, so
    // changing a dimension means changing the position too.
    blaze.position = {-3, 0, -3};
    blaze.dimension = {6, 2, 6};
    list.push_back({.name = "buildingfire",
                    .description = "A burning building: flames over the whole of its floor.",
                    .particleMax = 400,
                    .emitters = {blaze},
                    .animator = fireAnimator()});
    Emitter column = smokeEmitter(14, 3.0);
    column.type = 1;
    // The box starts at height 3 and is 1 high, so the smoke begins above the flames' box, which
    // ends at 2.
    column.position = {-2, 3, -2};
    column.dimension = {4, 1, 4};
    list.push_back({.name = "buildingsmoke",
                    .description = "Thick smoke over a burning or ruined building.",
                    .particleMax = 300,
                    .forces = {wind(0.12)},
                    .emitters = {column},
                    .animator = smokeAnimator()});
    Emitter trail = smokeEmitter(4, 1.5);
    // Puffs are also spaced by the way travelled, which is what leaves a trail behind a moving
    // ship.
    trail.stepSize = 3;
    list.push_back({.name = "smoke_ship",
                    .description = "Smoke of a burning ship, left behind along its way.",
                    .particleMax = 160,
                    .forces = {wind(0.1)},
                    .emitters = {trail},
                    .animator = smokeAnimator()});
    // At 400 a second the limit of 40 is reached in a tenth of a second, which makes it one splash
    // and not a fountain. The limit equals particleMax, so the whole burst fits. The other hits
    // are built the same way: 30 at 300, 16 at 200, 60 at 600 and 20 at 300.
    list.push_back({.name = "hit_water",
                    .description = "A cannon ball falling into the sea: a splash that falls back.",
                    .particleMax = 40,
                    .forces = {gravity(0.6)},
                    .emitters = {{.limit = 40,
                                  .life = {0.8, 1.4},
                                  .size = {0.3, 0.7},
                                  .velocity = {5, 9},
                                  .rate = {400, 400},
                                  .colour = {200, 220, 235, 255},
                                  .divergence = {0.8, 0.2, 0.8}}},
                    .animator = {.fadeOut = Fade{0.4, {200, 220, 235, 255}, {0, 220, 235, 255}},
                                 .collision = Collision{.offset = 0, .friction = 0.7}}});
    list.push_back({.name = "hit_shipbody",
                    .description = "A hit on a hull: splinters of wood thrown out and falling.",
                    .particleMax = 30,
                    .forces = {gravity(0.5), {.type = 1, .velocity = 0.05}},
                    .emitters = {{.limit = 30,
                                  .life = {1, 1.6},
                                  .size = {0.1, 0.25},
                                  .velocity = {4, 7},
                                  .rate = {300, 300},
                                  .rotationSpeed = {-6, 6},
                                  .colour = {255, 110, 80, 50},
                                  .direction = {1, 0.5, 0},
                                  .divergence = {1, 1, 1}}},
                    .animator = {.fadeOut = Fade{0.3, {255, 110, 80, 50}, {0, 110, 80, 50}}}});
    // Gravity is a tenth of the hull splinters' and drag is twice theirs, so the scraps drift
    // where the splinters drop.
    list.push_back({.name = "hit_shipsail",
                    .description = "A hit in a sail: scraps of cloth drifting down.",
                    .particleMax = 16,
                    .forces = {gravity(0.05), {.type = 1, .velocity = 0.1}},
                    .emitters = {{.limit = 16,
                                  .life = {1.5, 2.5},
                                  .size = {0.15, 0.3},
                                  .velocity = {1, 3},
                                  .rate = {200, 200},
                                  .rotationSpeed = {-3, 3},
                                  .colour = {255, 235, 225, 200},
                                  .divergence = {1.5, 1, 1.5}}},
                    .animator = {.fadeOut = Fade{0.5, {255, 235, 225, 200}, {0, 235, 225, 200}}}});
    list.push_back({.name = "hit_terrainbig",
                    .description = "A heavy hit on the ground: a cloud of dust and earth.",
                    .particleMax = 60,
                    .forces = {gravity(0.2), {.type = 1, .velocity = 0.2}},
                    .emitters = {{.type = 1,
                                  .limit = 60,
                                  .life = {1, 2},
                                  .size = {0.6, 1.4},
                                  .velocity = {2, 5},
                                  .rate = {600, 600},
                                  .colour = {220, 120, 100, 70},
                                  .divergence = {1.2, 0.4, 1.2},
                                  .position = {-1, 0, -1},
                                  .dimension = {2, 0.5, 2}}},
                    .animator = {.fadeOut = Fade{0.6, {220, 120, 100, 70}, {0, 120, 100, 70}}, .resize = 0.8}});
    // Direction points down and there is no force: the fall comes from the emitter's velocity
    // alone. At 2 a second and at most 8 seconds of life about 16 leaves are in the air, within
    // the 40 allowed.
    list.push_back({.name = "leaves",
                    .description = "Leaves falling from a tree, drifting as they fall.",
                    .particleMax = 40,
                    .emitters = {{.type = 1,
                                  .life = {6, 8},
                                  .size = {0.1, 0.2},
                                  .velocity = {0.4, 0.8},
                                  .rate = {2, 2},
                                  .rotationSpeed = {-2, 2},
                                  .colour = {255, 170, 120, 40},
                                  .direction = {0, -1, 0},
                                  .divergence = {0.5, 0, 0.5},
                                  .position = {-2, 4, -2},
                                  .dimension = {4, 1, 4}}},
                    .animator = {.type = 1,
                                 .fadeIn = Fade{0.1, kClear, {255, 170, 120, 40}},
                                 .fadeOut = Fade{0.2, {255, 170, 120, 40}, {0, 170, 120, 40}},
                                 .varianceCount = 4}});
    // The rate is 0, so the foam hangs on the step size and not on time, and a ship at rest adds
    // none. The step size must stay above 0, or source() leaves it out and nothing is left to
    // release particles.
    list.push_back({.name = "bowwave",
                    .description = "The foam thrown aside at a ship's bow while it sails.",
                    .particleMax = 120,
                    .emitters = {{.life = {1, 1.6},
                                  .size = {0.6, 1.2},
                                  .velocity = {1, 2},
                                  .rate = {0, 0},
                                  .colour = {200, 255, 255, 255},
                                  .direction = {1, 0, 0},
                                  .divergence = {0.3, 0, 0.6},
                                  .stepSize = 0.8}},
                    .animator = {.type = 3,
                                 .fadeOut = Fade{0.7, {200, 255, 255, 255}, {0, 255, 255, 255}},
                                 .resize = 0.6}});
    list.push_back({.name = "hit_char",
                    .description = "A hit on a figure in a siege: a short spray of red that falls.",
                    .particleMax = 20,
                    .forces = {gravity(0.5)},
                    .emitters = {{.limit = 20,
                                  .life = {0.4, 0.8},
                                  .size = {0.1, 0.25},
                                  .velocity = {1.5, 3},
                                  .rate = {300, 300},
                                  .colour = {255, 170, 30, 30},
                                  .divergence = {1, 0.5, 1}}},
                    .animator = {.fadeOut = Fade{0.4, {255, 170, 30, 30}, {0, 170, 30, 30}}}});
    // At 15 a second the limit of 30 is reached after 2 seconds; with lives of up to 4 seconds the
    // last dust is gone about 6 seconds after the start.
    list.push_back({.name = "crater_dust",
                    .description = "Dust rising from a fresh crater for a while, then settling.",
                    .particleMax = 40,
                    .forces = {wind(0.05)},
                    .emitters = {{.type = 1,
                                  .limit = 30,
                                  .life = {2, 4},
                                  .size = {0.8, 1.6},
                                  .velocity = {0.3, 0.8},
                                  .rate = {15, 15},
                                  .rotationSpeed = {-0.3, 0.3},
                                  .colour = {150, 110, 95, 80},
                                  .divergence = {0.5, 0.2, 0.5},
                                  .position = {-2, 0, -2},
                                  .dimension = {4, 0.3, 4}}},
                    .animator = {.fadeIn = Fade{0.15, kClear, {150, 110, 95, 80}},
                                 .fadeOut = Fade{0.5, {150, 110, 95, 80}, {0, 110, 95, 80}},
                                 .resize = 0.5}});
    // The building sites' effects are emitted from the middle and the corners of the footprint.
    list.push_back({.name = "construction_dust",
                    .description = "A building site: a little dust rising as long as the work goes on.",
                    .particleMax = 80,
                    .forces = {wind(0.05)},
                    .emitters = {{.life = {2, 3},
                                  .size = {0.8, 1.6},
                                  .velocity = {0.3, 0.8},
                                  .rate = {3, 3},
                                  .rotationSpeed = {-0.3, 0.3},
                                  .colour = {120, 170, 150, 120},
                                  .divergence = {0.8, 0.2, 0.8}}},
                    .animator = {.fadeIn = Fade{0.2, kClear, {120, 170, 150, 120}},
                                 .fadeOut = Fade{0.5, {120, 170, 150, 120}, {0, 140, 120, 95}},
                                 .resize = 0.4}});
    // The ceiling of 200 is five times the limit of 40, room for a full burst at the middle and at
    // each of four corners. Raising the limit calls for raising the ceiling with it. At 120 a
    // second each burst lasts a third of a second.
    list.push_back({.name = "destruction_dust",
                    .description = "A building falling: one thick burst of dust that spreads and settles.",
                    .particleMax = 200,
                    .forces = {gravity(0.1), {.type = 1, .velocity = 0.2}},
                    .emitters = {{.limit = 40,
                                  .life = {1.5, 3},
                                  .size = {1, 2.5},
                                  .velocity = {1, 3},
                                  .rate = {120, 120},
                                  .rotationSpeed = {-0.5, 0.5},
                                  .colour = {200, 150, 135, 115},
                                  .divergence = {1.2, 0.5, 1.2}}},
                    .animator = {.fadeOut = Fade{0.6, {200, 150, 135, 115}, {0, 150, 135, 115}}, .resize = 0.6}});
    // The same sum as for the falling building: five spots of 20 sparks make the 100 of
    // particleMax. At 100 a second the sparks are out in a fifth of a second.
    list.push_back({.name = "placement_sparkle",
                    .description = "A building placed: a brief burst of bright sparks.",
                    .particleMax = 100,
                    .emitters = {{.limit = 20,
                                  .life = {0.4, 0.8},
                                  .size = {0.2, 0.4},
                                  .velocity = {2, 4},
                                  .rate = {100, 100},
                                  .colour = {255, 255, 240, 160},
                                  .divergence = {0.5, 0.2, 0.5}}},
                    .animator = {.fadeOut = Fade{0.5, {255, 255, 240, 160}, {0, 255, 200, 80}}}});
    return list;
}

} // namespace

// Pairs each path below the data folder with its text, in the order of the list: smoke comes
// first, as "effects/smoke.effect.xml".
std::vector<std::pair<std::string, std::string>> effectSources()
{
    std::vector<std::pair<std::string, std::string>> files;
    // The list is a temporary, but the range-based for keeps it alive until the loop ends, so the
    // references into it stay valid.
    for (const Effect& effect : effects()) {
        files.emplace_back(std::string("effects/") + effect.name + ".effect.xml", source(effect));
    }
    return files;
}

// The total is shared by all running systems, on top of each effect's own particleMax: fifty
// burning buildings at 400 each would use up the 20000. At 30 steps a second the shortest life
// given above, 0.4 seconds, still spans 12 steps.
std::string effectsIni()
{
    return "; The particle-effect system: the most particles of all systems together and the\n"
           "; simulation steps per second.\n"
           "[EffectSystem]\n"
           "MaxParticles=20000\n"
           "TicksPerSec=30\n";
}

} // namespace Assetgen
