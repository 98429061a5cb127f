#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "boundedread.h"
#include "testhome.h"

TEST(BoundedRead, ReadsUpToTheLimitAndRefusesMore)
{
    const auto dir = fwtest::freshDir("bounded");
    std::ofstream(dir / "eight") << "12345678";
    std::ofstream(dir / "empty");
    struct Case { const char* name; std::string path; size_t max; std::string want; std::string error; };
    const Case cases[] = {
        {"at the limit", (dir / "eight").string(), 8, "12345678", ""},
        {"one over", (dir / "eight").string(), 7, "", "read " + (dir / "eight").string() + ": longer than 7 bytes"},
        {"empty", (dir / "empty").string(), 0, "", ""},
        {"endless device", "/dev/zero", 1 << 20, "", "read /dev/zero: longer than 1048576 bytes"},
        {"folder", dir.string(), 8, "", "read " + dir.string() + ": Is a directory"},
        {"missing", (dir / "missing").string(), 8, "",
         "open " + (dir / "missing").string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        const auto r = fw::readBoundedFile(c.path, c.max);
        if (c.error.empty()) {
            ASSERT_TRUE(r) << c.name << ": " << r.error();
            EXPECT_EQ(*r, c.want) << c.name;
        } else {
            ASSERT_FALSE(r) << c.name;
            EXPECT_EQ(r.error(), c.error) << c.name;
        }
    }
}
