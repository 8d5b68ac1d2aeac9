// The stage folder's building blocks: a folder that only this user reaches, files created new and
// never through a link, and the folders of runs that ended found and removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/private_files.h"
#include "platform/process.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace bm::platform {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PrivateFiles, AFreshFolderIsOursAloneAndItsFilesAreNew) {
  test::TempDir dir;
  std::string why;
  fs::path a = make_private_folder(dir.path(), "stage-", why);
  ASSERT_FALSE(a.empty()) << why;
  fs::path b = make_private_folder(dir.path(), "stage-", why);
  EXPECT_NE(a, b) << "each run its own";
  EXPECT_TRUE(is_private_folder(a, why)) << why;

  std::FILE* f = create_private_file(a / "rows.dat");
  ASSERT_NE(f, nullptr);
  std::fputs("rows", f);
  std::fclose(f);
  EXPECT_EQ(create_private_file(a / "rows.dat"), nullptr) << "a file already there is never taken over";
  f = rewrite_private_file(a / "rows.dat");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  std::fclose(f);
  EXPECT_EQ(read(a / "rows.dat"), "new");
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(stat((a / "rows.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
}

#ifndef _WIN32
// Another local user's plants: a folder anyone can enter, a link to elsewhere, a link in place
// of a stage file. None is used, and the file a link points at is left as it was.
TEST(PrivateFiles, PlantedFoldersAndLinksAreRefused) {
  test::TempDir dir;
  std::string why;
  fs::path open_folder = fs::path(dir.path()) / "bookmove-stage-open";
  fs::create_directory(open_folder);
  fs::permissions(open_folder, fs::perms::all);
  EXPECT_FALSE(is_private_folder(open_folder, why));
  EXPECT_NE(why.find("其他用户"), std::string::npos) << why;

  fs::path ours = make_private_folder(dir.path(), "mine-", why);
  ASSERT_FALSE(ours.empty()) << why;
  fs::path link = fs::path(dir.path()) / "bookmove-stage-link";
  fs::create_directory_symlink(ours, link);
  EXPECT_FALSE(is_private_folder(link, why));
  EXPECT_NE(why.find("链接"), std::string::npos) << why;

  fs::path victim = fs::path(dir.path()) / "victim.txt";
  std::ofstream(victim) << "keep me";
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(victim, ours / "stage.dat");
  EXPECT_EQ(create_private_file(ours / "stage.dat"), nullptr);
  EXPECT_EQ(rewrite_private_file(ours / "stage.dat"), nullptr);
  EXPECT_EQ(read(victim), "keep me");
}
#endif

// A folder whose run has ended (nothing holds its lock) goes with what is in it; the folder of a
// live run stays, and so does anything that is not a real folder of ours.
TEST(PrivateFiles, FoldersOfEndedRunsAreRemoved) {
  test::TempDir dir;
  std::string why;
  fs::path live = make_private_folder(dir.path(), "bookmove-stage-", why);
  ASSERT_FALSE(live.empty()) << why;
  std::fclose(create_private_file(live / "stage.dat"));

  // A run that ended without cleaning up: its folder was made by another process.
#ifdef _WIN32
  GTEST_SKIP() << "the ended run's folder is made by a POSIX helper";
#else
  ProcessRun other = run_process("/bin/sh", "-c 'umask 077; mkdir " + dir.path() + "/bookmove-stage-ended && touch " +
                                                dir.path() + "/bookmove-stage-ended/owner.lock " + dir.path() +
                                                "/bookmove-stage-ended/stage-1.dat'");
  ASSERT_EQ(other.exit_code, 0) << other.output;
  fs::path kept = fs::path(dir.path()) / "keep";
  fs::create_directory(kept);
  std::ofstream(kept / "file") << "x";
  fs::create_directory_symlink(kept, fs::path(dir.path()) / "bookmove-stage-link");

  EXPECT_EQ(remove_abandoned_folders(dir.path(), "bookmove-stage-"), 1);
  EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "bookmove-stage-ended"));
  EXPECT_TRUE(fs::exists(live / "stage.dat")) << "a live run keeps its folder";
  EXPECT_TRUE(fs::exists(kept / "file")) << "a link is never followed";
#endif
}

}  // namespace
}  // namespace bm::platform
