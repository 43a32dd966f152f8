// Descriptors of container files opened, closed and copied beside the container library's handles: none
// of them drops the record locks a handle of this process holds on its file, and none stays open for
// longer than a handle of the file does.
#include "container/internal/file_descriptors.h"
#include "container_fixture.h"
#include "support/child_report.h"
#include "support/file_bytes.h"
#include "support/record_locks.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using container_test::ContainerTest;
using flumo_test::file_bytes;
using flumo_test::message_of;
using flumo_test::record_lock_on;
namespace fs = std::filesystem;

bool is_open(int descriptor)
{
    return fcntl(descriptor, F_GETFD) != -1;
}

std::size_t open_descriptors()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class FileDescriptors : public ContainerTest {
protected:
    void SetUp() override
    {
        ContainerTest::SetUp();
        sample = sample_copy();
    }

    // The sample's copy, open through a handle of its own that holds a read span, and so a record lock.
    void read_in_span()
    {
        file = zunto_file(sample, true);
        file.open('r');
        file.begin_read();
        std::vector<int> counts(1);
        file.get_int_element("ITEMS", "Count", zunto_file::single_elem_uindex, counts);
        ASSERT_EQ(record_lock_on(sample), "held");
    }
    void end_span()
    {
        file.end_read();
        file.close();
    }

    std::string sample;
    zunto_file file;
};

TEST_F(FileDescriptors, ADescriptorClosedWhileAHandleHasTheFileOpenWaitsForTheHandleAndIsTakenBack)
{
    read_in_span();
    const int descriptor = file_descriptors::open(sample, O_RDONLY);
    ASSERT_GE(descriptor, 0);
    file_descriptors::close(descriptor);
    EXPECT_EQ(record_lock_on(sample), "held");
    EXPECT_TRUE(is_open(descriptor));
    // An opening of the same file for the same access takes it back; another access gets one of its own.
    EXPECT_EQ(file_descriptors::open(sample, O_RDONLY), descriptor);
    const int writing = file_descriptors::open(sample, O_RDWR);
    EXPECT_NE(writing, descriptor);
    file_descriptors::close(writing);
    file_descriptors::close(descriptor);
    end_span();
    EXPECT_FALSE(is_open(descriptor));
    EXPECT_FALSE(is_open(writing));

    // With no handle of the file open, a descriptor closes at once.
    const int alone = file_descriptors::open(sample, O_RDONLY);
    file_descriptors::close(alone);
    EXPECT_FALSE(is_open(alone));
}

TEST_F(FileDescriptors, DescriptorsOpenedAndClosedAgainAndAgainWhileAHandleStaysOpenDoNotGather)
{
    const std::size_t before = open_descriptors();
    read_in_span();
    const std::size_t reading = open_descriptors();
    for (int round = 0; round < 200; ++round) {
        const int first = file_descriptors::open(sample, O_RDONLY);
        const int second = file_descriptors::open(sample, O_RDONLY);
        file_descriptors::close(first);
        file_descriptors::close(second);
    }
    EXPECT_LE(open_descriptors(), reading + 2);
    EXPECT_EQ(record_lock_on(sample), "held");
    end_span();
    EXPECT_EQ(open_descriptors(), before);
}

// A child forked while a descriptor is parked holds a copy of the same open file description: were it to
// take the copy back, a lock it laid through it would be its parent's as well.
TEST_F(FileDescriptors, AForkedChildDoesNotTakeBackADescriptorItsParentParked)
{
    read_in_span();
    const int parked = file_descriptors::open(sample, O_RDONLY);
    file_descriptors::close(parked);
    const std::string said = flumo_test::in_child([&] {
        const int own = file_descriptors::open(sample, O_RDONLY);
        return own == parked ? std::string("the parent's") : std::string("its own");
    });
    EXPECT_EQ(said, "its own");
    end_span();
}

TEST_F(FileDescriptors, ACopyLeavesTheLocksOnItsSourceAndTargetAndTakesTheSourcesBytesAndPermissions)
{
    const std::string target = (dir / "copy.dat").string();
    std::ofstream(target) << "an older, longer copy of something else entirely, to be written over";
    fs::permissions(sample, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    read_in_span();
    file_descriptors::copy_file(sample, target);
    EXPECT_EQ(record_lock_on(sample), "held");
    end_span();
    EXPECT_EQ(file_bytes(target), file_bytes(sample));
    EXPECT_EQ(fs::status(target).permissions(), fs::status(sample).permissions());
}

TEST_F(FileDescriptors, ACopyThatCannotBeMadeFailsAsTheStandardLibrarysDoes)
{
    const std::string missing = (dir / "missing.dat").string();
    const std::string target = (dir / "copy.dat").string();
    const struct {
        std::string source, target, text;
    } rows[] = {
        {missing, target, "filesystem error: cannot copy file: No such file or directory [" + missing + "] [" + target + "]"},
        {sample, sample, "filesystem error: cannot copy file: File exists [" + sample + "] [" + sample + "]"},
        {dir.string(), target,
         "filesystem error: cannot copy file: Invalid argument [" + dir.string() + "] [" + target + "]"},
        {sample, dir.string(),
         "filesystem error: cannot copy file: Invalid argument [" + sample + "] [" + dir.string() + "]"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(message_of<fs::filesystem_error>([&] { file_descriptors::copy_file(row.source, row.target); }),
                  row.text);
        // What std::filesystem::copy_file says of the same copy.
        EXPECT_EQ(message_of<fs::filesystem_error>(
                      [&] { fs::copy_file(row.source, row.target, fs::copy_options::overwrite_existing); }),
                  row.text);
    }
    EXPECT_FALSE(fs::exists(target));
}

} // namespace
