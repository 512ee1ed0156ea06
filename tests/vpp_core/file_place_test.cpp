// Places of names: every spelling of one file, existing or still to come, is one place
// (links followed as the kernel follows them, the part still to be created taken
// lexically), different files are different places, a device that keeps nothing is no
// place at all, and names longer than a path the system takes whole are placed too.
#include "vpp_core/output/file_place.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <functional>
#include <string>

#include "scratch_working_directory.h"
#include "test_support.h"

namespace {

// A scratch directory made the working directory for the test's lifetime, holding
// file.txt, its hard link hard.txt and the directory sub/inner.
class FilePlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.entered());
        vpp_test::writeFile("file.txt", "bytes");
        ASSERT_EQ(link("file.txt", "hard.txt"), 0);
        ASSERT_EQ(mkdir("sub", 0777), 0);
        ASSERT_EQ(mkdir("sub/inner", 0777), 0);
    }

    vpp_test::ScratchWorkingDirectory scratch_;
};

std::string described(const FilePlace& place) {
    return place.known ? std::to_string(place.device) + ":" + std::to_string(place.inode) + " + '" + place.rest + "'"
                       : "unknown";
}

TEST_F(FilePlaceTest, EverySpellingOfOneFileIsOnePlace) {
    const struct {
        const char* name;
        std::function<void()> setUp;
        std::string first, second;
        bool same;
    } rows[] = {
        {"a file still to come and its ./ spelling", [] {}, "new.txt", "./new.txt", true},
        {"through a directory that is not there and back", [] {}, "gone/../new.txt", "new.txt", true},
        {"through an existing directory and back", [] {}, "sub/../new.txt", "new.txt", true},
        {"in a directory still to come", [] {}, "case/x.txt", "./case//x.txt", true},
        {"through '.' in a directory still to come", [] {}, "case/./x.txt", "case/x.txt", true},
        {"two files still to come", [] {}, "a.txt", "b.txt", false},
        {"one name in two directories still to come", [] {}, "one/x.txt", "two/x.txt", false},
        {"an existing file and its hard link", [] {}, "file.txt", "hard.txt", true},
        {"an existing file and a link to it", [] { ASSERT_EQ(symlink("file.txt", "link.txt"), 0); }, "link.txt",
         "file.txt", true},
        {"a link to a file still to come", [] { ASSERT_EQ(symlink("sub/later.txt", "dangling.txt"), 0); },
         "dangling.txt", "sub/later.txt", true},
        {"a link to a file still to come, from the link's own directory",
         [] { ASSERT_EQ(symlink("../later.txt", "sub/up.txt"), 0); }, "sub/up.txt", "later.txt", true},
        // ".." after an existing link is the parent of where the link leads, as the kernel
        // takes it.
        {"up from a link to a directory", [] { ASSERT_EQ(symlink("sub/inner", "deep"), 0); }, "deep/../new.txt",
         "sub/new.txt", true},
        {"up from a link to a directory is not up from the link", [] { ASSERT_EQ(symlink("sub/inner", "deep"), 0); },
         "deep/../new.txt", "new.txt", false},
        {"a file used as a directory", [] {}, "file.txt/x", "file.txt", false},
        {"an existing file and a file still to come", [] {}, "file.txt", "new.txt", false},
        {"the working directory by two names", [] {}, ".", "sub/..", true},
        {"a device that keeps nothing, twice", [] {}, "/dev/null", "/dev/null", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.setUp();
        const FilePlace first = placeOfName(row.first);
        const FilePlace second = placeOfName(row.second);
        EXPECT_TRUE(first.known) << row.first;
        EXPECT_TRUE(second.known) << row.second;
        EXPECT_EQ(samePlace(first, second), row.same) << described(first) << " and " << described(second);
        EXPECT_EQ(samePlace(second, first), row.same);
        if (row.same) {
            EXPECT_FALSE(placeBefore(first, second));
            EXPECT_FALSE(placeBefore(second, first));
        } else if (!first.keepsNothing) {
            EXPECT_NE(placeBefore(first, second), placeBefore(second, first)) << "ordered one way";
        }
        for (const char* name : {"link.txt", "dangling.txt", "sub/up.txt", "deep"}) unlink(name);
    }
}

// A descriptor's names (/proc/self/fd/N, /dev/fd/N) reach the file it is open on.
TEST_F(FilePlaceTest, ADescriptorIsPlacedByTheFileItReaches) {
    const int fd = open("file.txt", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const FilePlace file = placeOfName("file.txt");
    EXPECT_TRUE(file.exists());
    EXPECT_TRUE(samePlace(placeOfDescriptor(fd), file));
    for (const std::string& name : {"/proc/self/fd/" + std::to_string(fd), "/dev/fd/" + std::to_string(fd)}) {
        EXPECT_TRUE(samePlace(placeOfName(name), file)) << name;
    }
    close(fd);
    EXPECT_FALSE(placeOfDescriptor(fd).known) << "a closed descriptor reaches nothing";
    EXPECT_FALSE(samePlace(placeOfDescriptor(fd), placeOfDescriptor(fd)));
}

// A file still to come is its nearest existing directory and the rest of its name.
TEST_F(FilePlaceTest, AFileStillToComeIsItsNearestDirectoryAndTheRest) {
    const FilePlace directory = placeOfName("sub");
    ASSERT_TRUE(directory.exists());
    EXPECT_TRUE(directory.directory);
    const FilePlace later = placeOfName("sub/new/deeper/x.txt");
    EXPECT_FALSE(later.exists());
    EXPECT_EQ(later.rest, "new/deeper/x.txt");
    EXPECT_EQ(later.device, directory.device);
    EXPECT_EQ(later.inode, directory.inode);
    EXPECT_FALSE(placeOfName("").known) << "an empty name leads nowhere";
    EXPECT_TRUE(placeOfName("/dev/null").keepsNothing);
    EXPECT_FALSE(placeOfName("file.txt").keepsNothing);
}

// No absolute path is made: a name longer than a path the system takes whole, and a
// working directory deeper than that, are placed as any other.
TEST_F(FilePlaceTest, NamesBeyondTheLongestPathArePlaced) {
    const std::string level(200, 'd');
    std::string directory;
    int levels = 0;
    int deepest = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(deepest, 0);
    while (directory.size() <= PATH_MAX) {
        ASSERT_EQ(mkdirat(deepest, level.c_str(), 0777), 0);
        const int next = openat(deepest, level.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(next, 0);
        close(deepest);
        deepest = next;
        directory += (levels++ == 0 ? "" : "/") + level;
    }
    const std::string longName = directory + "/x.txt";
    EXPECT_EQ(placeOfName(longName).rest, "x.txt");
    EXPECT_TRUE(samePlace(placeOfName(directory), placeOfDescriptor(deepest)));
    const int file = openat(deepest, "x.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(file, 0);
    EXPECT_TRUE(samePlace(placeOfName(longName), placeOfDescriptor(file)));
    EXPECT_EQ(accessOfPlace(longName, W_OK), 0);
    // The working directory at the bottom: names relative to it, and up and down again.
    for (int k = 0; k < levels; ++k) ASSERT_EQ(chdir(level.c_str()), 0);
    EXPECT_TRUE(samePlace(placeOfName("x.txt"), placeOfDescriptor(file)));
    EXPECT_TRUE(samePlace(placeOfName("../" + level + "/x.txt"), placeOfName("./x.txt")));
    EXPECT_TRUE(samePlace(placeOfName("new.txt"), placeOfName("../" + level + "/new.txt")));
    EXPECT_FALSE(placeOfName("new.txt").exists());
    // The working directory's own path is told whole, however long.
    const std::string working = workingDirectoryPath();
    ASSERT_GT(working.size(), directory.size());
    EXPECT_EQ(working.substr(working.size() - directory.size()), directory);
    close(file);
    close(deepest);
}

// Access is asked of the place: through a directory that is not there yet, of the file the
// name leads to.
TEST_F(FilePlaceTest, AccessIsAskedOfThePlace) {
    EXPECT_EQ(accessOfPlace("gone/../file.txt", W_OK), 0);
    EXPECT_EQ(accessOfPlace("gone/../sub", W_OK | X_OK), 0);
    EXPECT_EQ(accessOfPlace("new.txt", W_OK), ENOENT);
    if (geteuid() != 0) {
        ASSERT_EQ(chmod("sub", 0555), 0);
        EXPECT_EQ(accessOfPlace("gone/../sub", W_OK | X_OK), EACCES);
        ASSERT_EQ(chmod("sub", 0777), 0);
    }
}

TEST(FilePlaceNames, DirectoryAndFileNameOfAPath) {
    const struct {
        const char* path;
        const char* directory;
        const char* file;
    } rows[] = {
        {"a.txt", ".", "a.txt"}, {"d/a.txt", "d", "a.txt"}, {"/a.txt", "/", "a.txt"},
        {"d/e/a.txt", "d/e", "a.txt"}, {"d/", "d", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(directoryOf(row.path), row.directory) << row.path;
        EXPECT_EQ(fileNameOf(row.path), row.file) << row.path;
    }
}

}  // namespace
