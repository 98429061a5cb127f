/*
 * Runs one table of paths through readBoundedFile and regularFileFault, comparing content and
 * exact messages. The files, the pipe and the link are made in a fresh folder first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "boundedread.h"
#include "testhome.h"

TEST(BoundedRead, ReadsUpToTheLimitAndRefusesMore)
{
    const auto dir = fwtest::freshDir("bounded");
    // The temporary stream closes at the end of the statement, so the eight bytes are in the file
    // before it is read.
    std::ofstream(dir / "eight") << "12345678";
    std::ofstream(dir / "empty");
    const std::string fifo = (dir / "fifo").string();
    // Nothing opens this pipe for writing, so an open that waited for a writer would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "eight", dir / "link");
    // An empty error means the read must succeed and give want; otherwise the message must match
    // whole.
    struct Case { const char* name; std::string path; size_t max; std::string want; std::string error; };
    const Case cases[] = {
        {"at the limit", (dir / "eight").string(), 8, "12345678", ""},
        {"through a link", (dir / "link").string(), 8, "12345678", ""},
        {"one over", (dir / "eight").string(), 7, "", "read " + (dir / "eight").string() + ": longer than 7 bytes"},
        {"empty", (dir / "empty").string(), 0, "", ""},
        // Refused before anything is read or waited for.
        {"endless device", "/dev/zero", 1 << 20, "", "read /dev/zero: not a regular file (a device)"},
        {"named pipe without a writer", fifo, 8, "", "read " + fifo + ": not a regular file (a named pipe)"},
        {"folder", dir.string(), 8, "", "read " + dir.string() + ": not a regular file (a folder)"},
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
        // The check alone finds the same faults, but not the size.
        const bool sizeFault = c.error.find("longer than") != std::string::npos;
        // For "one over" the read fails at 8 bytes against 7, yet the check returns an empty
        // string.
        EXPECT_EQ(fw::regularFileFault(c.path), sizeFault ? "" : c.error) << c.name;
    }
}
