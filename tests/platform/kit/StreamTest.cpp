/*
 * Checks the stream writers and readers over an array, a block of memory and a file. The memory
 * reader is driven past its end to show short reads, and the file test writes a known sequence in
 * tiny and large pieces and reads it back in pieces of other sizes. The bytes must come back in
 * order whatever the sizes of the calls.
 */
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/FileStreamReader.h"
#include "platform/kit/FileStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "platform/os/File.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(ArrayStreamWriter, AppendsToTheCallersArray)
{
    // The byte already in the array must survive: the writer appends and does not start over.
    std::vector<std::uint8_t> array{9};
    kit::ArrayStreamWriter writer(array);
    writer.write("ab", 2);
    writer.write("c", 1);
    EXPECT_EQ(array, (std::vector<std::uint8_t>{9, 'a', 'b', 'c'}));
}

TEST(MemoryStreamReader, DeliversWhatIsLeftAndCountsIt)
{
    const char data[] = "0123456789";
    // The length of 10 leaves out the terminating zero of the literal.
    kit::MemoryStreamReader reader(data, 10);
    char buffer[12] = {};
    EXPECT_EQ(reader.read(buffer, 4), 4u);
    EXPECT_EQ(reader.remaining(), 6u);
    // Asking for more than is left is no error: the 6 remaining bytes are delivered and counted.
    EXPECT_EQ(reader.read(buffer, 12), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_EQ(reader.read(buffer, 1), 0u);

    // A null source counts as empty, whatever length is given with it.
    kit::MemoryStreamReader none(nullptr, 5);
    EXPECT_EQ(none.remaining(), 0u);
    EXPECT_EQ(none.read(buffer, 1), 0u);
}

// Small writes, a write larger than the buffer and reads across buffer ends all keep the order.
TEST(FileStreams, LargeAndSmallWritesRoundTripThroughTheBuffers)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / "merchant-stream-round-trip").string();
    std::vector<std::uint8_t> expected;
    {
        os::File out = os::File::createWrite(path);
        ASSERT_TRUE(out.isOpen());
        kit::FileStreamWriter writer(out);
        for (int i = 0; i < 70000; ++i) {
            // The cast wraps at 256, so the bytes run through all values and a lost or swapped
            // stretch would show.
            const auto b = static_cast<std::uint8_t>(i * 7);
            writer.write(&b, 1);
            expected.push_back(b);
        }
        std::vector<std::uint8_t> big(200000);
        for (std::size_t i = 0; i < big.size(); ++i) {
            big[i] = static_cast<std::uint8_t>(i * 13);
        }
        writer.write(big.data(), big.size());
        expected.insert(expected.end(), big.begin(), big.end());
        // Flushed before the scope ends, so that the buffered tail is in the file when it is
        // opened again for reading.
        EXPECT_TRUE(writer.flush());
    }
    os::File in = os::File::openRead(path);
    ASSERT_TRUE(in.isOpen());
    kit::FileStreamReader reader(in);
    EXPECT_EQ(reader.remaining(), expected.size());
    // The 10 spare bytes let the last read ask for more than the file holds.
    std::vector<std::uint8_t> got(expected.size() + 10);
    std::size_t at = 0;
    // 3000 bytes in steps of 3, so that reads do not line up with the ends of a buffer sized in
    // powers of two.
    for (int i = 0; i < 1000; ++i) {
        at += reader.read(got.data() + at, 3);
    }
    // What the reader has buffered but not yet handed out still counts as remaining.
    EXPECT_EQ(reader.remaining(), expected.size() - at);
    at += reader.read(got.data() + at, 150000);
    // 3000 + 150000 of the 270000 bytes are read by now, so this asks for 117010 and must get
    // 117000.
    at += reader.read(got.data() + at, got.size() - at);
    EXPECT_EQ(at, expected.size());
    EXPECT_EQ(reader.remaining(), 0u);
    got.resize(at);
    EXPECT_EQ(got, expected);
    std::filesystem::remove(path);
}

} // namespace
