#pragma once
// The movie fixtures read from tests/fixtures/movie, and an external interface that keeps what
// the movie tells the system, one line per call: "<path> <code>, <argument>, ...".
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace MovieTest {

inline std::string fixtureBytes(const std::string& name)
{
    std::ifstream file(std::string(MERCHANT_FIXTURES_DIR) + "/movie/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::shared_ptr<const movie::MovieDefinition> readText(const std::string& text)
{
    movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
    EXPECT_TRUE(result.movie) << result.error;
    return result.movie;
}

inline std::shared_ptr<const movie::MovieDefinition> readFixture(const std::string& name)
{
    return readText(fixtureBytes(name));
}

class RecordedCalls : public movie::ExternalInterface {
public:
    void callback(movie::MovieView&, const char* method, std::span<const movie::Value> args) override
    {
        std::string line = method;
        for (std::size_t i = 0; i < args.size(); ++i) {
            line += (i == 0 ? " " : ", ") + args[i].describe();
        }
        lines.push_back(std::move(line));
    }

    // The lines so far, emptied.
    std::vector<std::string> take() { return std::exchange(lines, {}); }

    std::vector<std::string> lines;
};

} // namespace MovieTest
