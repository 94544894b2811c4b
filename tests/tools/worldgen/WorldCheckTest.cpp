/*
 * Holds the world check to account from both sides. The first test runs it on the committed data
 * folder and wants no problems; the second walks a table of breakages, applies each edit to a new
 * BrokenWorld and looks for the expected words among the problems that world reports. Committed
 * reads the unedited files, so an edit can put one thing on another's real coordinates and keeps
 * working when the map's numbers change. The expected words are matched against the check's
 * messages, so rewording a message means changing the table too.
 */
#include "BrokenWorld.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using WorldCheckTest::BrokenWorld;

struct Place {
    int x;
    int y;
};

// What the committed world says, for edits that move one thing onto another.
class Committed {
public:
    Committed() : m_files(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data") {}

    Place site(int town) const
    {
        // The first two numbers of a town's line are its x and y and the rest are ignored here;
        // the edit that moves Town4 writes its line in the same order.
        const auto line = m_files.numbers("townlist.ini", "Data", "Town" + std::to_string(town)).value();
        return {static_cast<int>(line[0]), static_cast<int>(line[1])};
    }
    Place harbour(int town) const
    {
        const std::string section = "Stadt" + std::to_string(town);
        return {static_cast<int>(m_files.number("townpos.ini", section, "AnfahrtXPos").value()),
                static_cast<int>(m_files.number("townpos.ini", section, "AnfahrtYPos").value())};
    }
    int riverTown() const
    {
        // Returns the lowest-numbered town whose AmFluss is not 0. The loop has no upper bound of
        // its own, so the committed data must hold such a town.
        for (int town = 0;; ++town) {
            if (m_files.number("townpos.ini", "Stadt" + std::to_string(town), "AmFluss").value() != 0) {
                return town;
            }
        }
    }

private:
    WorldCheck::WorldFiles m_files;
};

// Joins a place the way the ini lists write it, without spaces, so more fields can be appended:
// {12, 7} gives "12,7", and a highway point adds ",0".
std::string at(Place p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

TEST(WorldCheck, TheCommittedWorldIsSound)
{
    const std::vector<std::string> problems = WorldCheck::checkWorld(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data");
    for (const std::string& problem : problems) {
        // ADD_FAILURE does not end the test, so one run lists every problem of the data.
        ADD_FAILURE() << problem;
    }
}

struct Breakage {
    const char* name;
    std::function<void(BrokenWorld&, const Committed&)> edit;
    const char* expected; // a part of the problem the check must report
};

TEST(WorldCheck, FindsEveryBrokenMapInvariant)
{
    const Breakage breakages[] = {
        {"a harbour on the town's own site",
         [](BrokenWorld& w, const Committed& c) {
             w.setKey("townpos.ini", "Stadt2", "AnfahrtXPos", std::to_string(c.site(2).x));
             w.setKey("townpos.ini", "Stadt2", "AnfahrtYPos", std::to_string(c.site(2).y));
         },
         "town 2: its harbour"},
        {"a town site in the water",
         [](BrokenWorld& w, const Committed& c) { w.setKey("townlist.ini", "Data", "Town4", at(c.harbour(4)) + ",7,12,2,1"); },
         "town 4: its site"},
        {"a harbour far from its town",
         [](BrokenWorld& w, const Committed& c) {
             // Another town's harbour is used because it is a sound harbour cell by itself; what
             // breaks is its distance from town 1.
             w.setKey("townpos.ini", "Stadt1", "AnfahrtXPos", std::to_string(c.harbour(9).x));
             w.setKey("townpos.ini", "Stadt1", "AnfahrtYPos", std::to_string(c.harbour(9).y));
         },
         "town 1: its harbour lies"},
        {"a town in another region's waters", [](BrokenWorld& w, const Committed&) { w.setKey("townpos.ini", "Stadt0", "Region", "5"); },
         "town 0: it lies nearer the towns of region"},
        {"a harbour walled in by land",
         [](BrokenWorld& w, const Committed& c) {
             const Place h = c.harbour(10);
             for (int dy = -2; dy <= 2; ++dy) {
                 for (int dx = -2; dx <= 2; ++dx) {
                     // Picks the rim of the 5 by 5 block, 16 cells: offset (2, -1) has the maximum
                     // 2 and becomes land, (1, -1) has 1 and stays as it was. The harbour's own
                     // cell is left alone, so the break lies in the route.
                     if (std::max(std::abs(dx), std::abs(dy)) == 2) {
                         w.land(h.x + dx, h.y + dy);
                     }
                 }
             }
         },
         "town 10: no sea route"},
        {"a highway point in the sea",
         [](BrokenWorld& w, const Committed& c) { w.setKey("highway.ini", "highway00", "pos01", at(c.harbour(0)) + ",0"); },
         "highway00 point 1"},
        {"a highway that stops short of its town",
         [](BrokenWorld& w, const Committed&) { w.removeKey("highway.ini", "highway00", "pos01"); w.removeKey("highway.ini", "highway00", "pos02"); },
         "highway00"},
        {"towns on one land without a way", [](BrokenWorld& w, const Committed&) { w.removeKey("townlist.ini", "Countrytowns", "countryway01"); },
         "no land way joins them"},
        {"a countryway naming a town twice",
         [](BrokenWorld& w, const Committed&) { w.setKey("townlist.ini", "Countrytowns", "countryway01", "0,0,1,1,-1,-1,-1,0,0"); },
         "countryway01 does not join two towns"},
        {"a hideout in open water", [](BrokenWorld& w, const Committed&) {
             // These coordinates appear again in the expected text, so both must change together.
             w.setKey("hideout.ini", "Hideout0", "MapPosX", "200");
             w.setKey("hideout.ini", "Hideout0", "MapPosY", "250");
         },
         "Hideout0 (200, 250) lies more than"},
        {"a hideout on land",
         [](BrokenWorld& w, const Committed& c) {
             w.setKey("hideout.ini", "Hideout3", "MapPosX", std::to_string(c.site(5).x));
             w.setKey("hideout.ini", "Hideout3", "MapPosY", std::to_string(c.site(5).y));
         },
         "Hideout3"},
        {"a river area away from its town",
         [](BrokenWorld& w, const Committed& c) {
             const Place s = c.site(0);
             // The area is a box one cell out from the site on each side: a site at 50,40 gives
             // "49,39,51,41".
             w.setKey("river.ini", "River0", "Center", std::to_string(s.x - 1) + "," + std::to_string(s.y - 1) + "," +
                                                           std::to_string(s.x + 1) + "," + std::to_string(s.y + 1));
         },
         "river town"},
        {"a river's end on land",
         [](BrokenWorld& w, const Committed& c) { w.setKey("river.ini", "River0", "EndPos", at(c.site(c.riverTown()))); },
         "River0's EndPos"},
        {"a river town without its river", [](BrokenWorld& w, const Committed&) { w.removeKey("river.ini", "River2", "Area"); },
         "river areas for"},
        {"a harbour without a sea point near it",
         [](BrokenWorld& w, const Committed& c) { w.clearSeaPoints(c.harbour(6).x, c.harbour(6).y, 30); },
         "town 6: no sea point lies within 30 cells"},
        {"a sea map of another size", [](BrokenWorld& w, const Committed&) { w.setKey("seamapdata.ini", "Gui", "SeaMapWidth", "1000"); },
         "another size"},
    };
    const Committed committed;
    for (const Breakage& breakage : breakages) {
        SCOPED_TRACE(breakage.name);
        // Made anew for each breakage, so no edit is left over to cause the next one's problem.
        BrokenWorld world;
        breakage.edit(world, committed);
        const std::vector<std::string> problems = world.problems();
        // One matching problem is enough. An edit may well upset other rules too, and those extra
        // problems do not fail the test.
        const bool found = std::any_of(problems.begin(), problems.end(), [&](const std::string& problem) {
            return problem.find(breakage.expected) != std::string::npos;
        });
        // EXPECT lets the remaining breakages run. The empty case is tested first because front()
        // on an empty vector is undefined.
        EXPECT_TRUE(found) << "expected a problem with \"" << breakage.expected << "\"; got " << problems.size()
                           << (problems.empty() ? "" : ", the first: " + problems.front());
    }
}

} // namespace
