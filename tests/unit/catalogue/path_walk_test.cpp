// The walk along a path's links, from the side of a user (vic, uid 65533) among folders and links
// of another user (att, nobody) and of root: which links each rule refuses, folder links and
// relative ones included, and what the launcher's folder flag and menu make of them.
#include "catalogue/path_walk.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "catalogue_fixture.h"

namespace merry {

namespace catalogue_test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kVic = 65533;
constexpr uid_t kAtt = 65534;

// In a child process: goes on as vic, its own /proc entries readable again (as after an exec).
bool BecomeVic() {
  return setgroups(0, nullptr) == 0 && setgid(kVic) == 0 && setuid(kVic) == 0 &&
         prctl(PR_SET_DUMPABLE, 1) == 0;
}

struct WalkCase {
  const char* path;    // from the test's folder
  bool refused;        // by the sticky-folder rule, for every use
  bool changeRefused;  // by the ownership rule, for changes
  const char* last;    // where the walk ends
};

// vic/file and att/file, each user's own; a sticky folder anyone may write to, of root's; links of
// each of the three in att's folder, in vic's and in the sticky one.
class PathWalkTest : public ::testing::Test {
 protected:
  PathWalkTest() {
    if (geteuid() != 0) return;
    chmod(dir.path().c_str(), 0755);
    Folder("vic", kVic, 0755);
    Folder("att", kAtt, 0755);
    Folder("sticky", 0, 01777);
    File("vic/file", kVic);
    File("att/file", kAtt);
    Link("att/to-vic", dir.Here("vic/file"), kAtt);
    Link("att/to-att", dir.Here("att/file"), kAtt);
    Link("att/relative-to-vic", "../vic/file", kAtt);
    Link("att/nowhere", "missing", kAtt);
    Link("att/vic-folder", dir.Here("vic"), kAtt);
    Link("att/by-root", dir.Here("vic/file"), 0);
    Link("vic/att-folder", dir.Here("att"), kVic);
    Link("vic/chain", "../att/to-att", kVic);
    Link("sticky/att", dir.Here("att"), kAtt);
    Link("sticky/vic", dir.Here("vic"), kVic);
    Link("sticky/root", dir.Here("vic"), 0);
    Link("vic/through-sticky", "../sticky/att/file", kVic);
  }
  void Folder(const std::string& name, uid_t owner, mode_t mode) {
    fs::create_directory(dir.Here(name));
    ASSERT_EQ(chown(dir.Here(name).c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(dir.Here(name).c_str(), mode), 0);
  }
  void File(const std::string& name, uid_t owner) {
    WriteFileBytes(dir.Here(name), Record("Game", "run"));
    ASSERT_EQ(chown(dir.Here(name).c_str(), owner, owner), 0);
  }
  void Link(const std::string& name, const fs::path& to, uid_t owner) {
    fs::create_symlink(to, dir.Here(name));
    ASSERT_EQ(lchown(dir.Here(name).c_str(), owner, owner), 0);
  }

  TempDirectory dir;
};

TEST_F(PathWalkTest, EachLinkOnTheWayMeetsBothRules) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give links to other users";
  static constexpr WalkCase kCases[] = {
      {"vic/file", false, false, "file"},
      {"att/to-vic", false, true, "file"},           // att's link to vic's file
      {"att/relative-to-vic", false, true, "file"},  // the same, relative
      {"att/to-att", false, false, "file"},          // att's link to att's own
      {"att/nowhere", false, true, "missing"},       // att's link to nothing: made by vic
      {"att/vic-folder/file", false, true, "file"},  // a folder link of att's to vic's folder
      {"att/by-root", false, false, "file"},         // root's links count as the user's
      {"vic/att-folder/file", false, false, "file"},
      {"vic/chain", false, false, "file"},      // vic's link to att's link to att's file
      {"sticky/att/file", true, true, "file"},  // att's folder link in a sticky folder
      {"sticky/att", true, true, "att"},
      {"vic/through-sticky", true, true, "file"},
      {"sticky/vic/file", false, false, "file"},   // vic's own there
      {"sticky/root/file", false, false, "file"},  // the sticky folder's owner's
      {"sticky/vic/../att/file", false, false, "file"},
  };
  const ChildRun run = RunInChild([&] {
    if (!BecomeVic()) return kSkipped;
    int failed = 0;
    for (const WalkCase& walkCase : kCases) {
      const PathWalk walk = WalkPath(dir.fd(), walkCase.path);
      const bool right =
          !walk.refusal.empty() == walkCase.refused &&
          (walk.refusal.empty() ? !walk.changeRefusal.empty() : true) == walkCase.changeRefused &&
          (walkCase.refused || walk.last == walkCase.last) && walk.error == 0;
      if (!right) {
        std::fprintf(stderr, "%s: refusal [%s], change refusal [%s], last %s, error %d\n",
                     walkCase.path, walk.refusal.c_str(), walk.changeRefusal.c_str(),
                     walk.last.c_str(), walk.error);
        ++failed;
      }
    }
    return failed;
  });
  if (run.status == kSkipped) GTEST_SKIP() << "cannot become another user here";
  EXPECT_EQ(run.status, 0) << run.errors;
}

// The refusals name the link, its owner and the rule.
TEST_F(PathWalkTest, ARefusalNamesTheLinkItsOwnerAndTheRule) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give links to other users";
  const std::string here = fs::canonical(dir.path()).string();
  const ChildRun run = RunInChild([&] {
    if (!BecomeVic()) return kSkipped;
    const PathWalk sticky = WalkPath(dir.fd(), "sticky/att/file");
    const PathWalk owned = WalkPath(dir.fd(), "att/to-vic");
    std::fprintf(stderr, "%s\n%s\n", sticky.refusal.c_str(), owned.changeRefusal.c_str());
    return 0;
  });
  if (run.status == kSkipped) GTEST_SKIP() << "cannot become another user here";
  EXPECT_EQ(run.errors, "the link " + here +
                            "/sticky/att belongs to nobody (uid 65534) in a sticky folder anyone "
                            "may write to, where a link is followed only when it belongs to you "
                            "or to the folder's owner\nthe link " +
                            here +
                            "/att/to-vic belongs to nobody (uid 65534) and leads to something of "
                            "user 65533; a change goes through a link only when it belongs to you "
                            "or to root, or when what it leads to belongs to the link's owner\n");
}

// The folder flag walks the same way: into vic's folder through vic's own link in the sticky
// folder, never through att's.
TEST_F(PathWalkTest, TheFolderFlagIsWalkedByTheStickyFolderRule) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give links to other users";
  const ChildRun run = RunInChild([&] {
    if (!BecomeVic()) return kSkipped;
    std::string failure;
    const int vic = OpenFolderWalked(dir.fd(), "sticky/vic", failure);
    if (vic < 0) return 1;
    struct stat entered {};
    struct stat real {};
    if (fstat(vic, &entered) != 0 || stat(dir.Here("vic").c_str(), &real) != 0 ||
        entered.st_ino != real.st_ino) {
      return 2;
    }
    close(vic);
    if (OpenFolderWalked(dir.fd(), "sticky/att", failure) >= 0) return 3;
    if (failure.find("belongs to nobody (uid 65534) in a sticky folder") == std::string::npos) {
      return 4;
    }
    if (OpenFolderWalked(dir.fd(), "vic/file", failure) >= 0) return 5;
    return failure == std::strerror(ENOTDIR) ? 0 : 6;
  });
  if (run.status == kSkipped) GTEST_SKIP() << "cannot become another user here";
  EXPECT_EQ(run.status, 0) << "1-2: vic's link, 3-4: att's link, 5-6: a file\n" << run.errors;
}

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
