// The stage folder's building blocks: a folder that only this user reaches, files created new and
// never through a link, and the folders of runs that ended found and removed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/private_files.h"
#include "platform/utf8.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <sddl.h>
#else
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

// What another local user could plant: a folder anyone may enter, links to a folder and to a file.
#ifdef _WIN32
bool plant_open_folder(const fs::path& dir) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1, &sd, nullptr))
    return false;
  SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
  bool made = CreateDirectoryW(dir.c_str(), &sa);
  LocalFree(sd);
  return made;
}
bool plant_link(const fs::path& to, const fs::path& link) {
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (fs::is_directory(to) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  if (!CreateSymbolicLinkW(link.c_str(), to.c_str(), flags)) return false;
  // Some systems say yes and make nothing.
  DWORD attrs = GetFileAttributesW(link.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}
#else
bool plant_open_folder(const fs::path& dir) {
  std::error_code ec;
  fs::create_directory(dir, ec);
  fs::permissions(dir, fs::perms::all, ec);
  return !ec;
}
bool plant_link(const fs::path& to, const fs::path& link) {
  std::error_code ec;
  if (fs::is_directory(to)) fs::create_directory_symlink(to, link, ec);
  else fs::create_symlink(to, link, ec);
  return !ec;
}
#endif

// None of the plants is used, and the file a link points at is left as it was.
TEST(PrivateFiles, PlantedFoldersAndLinksAreRefused) {
  test::TempDir dir;
  std::string why;
  fs::path open_folder = fs::path(dir.path()) / "bookmove-stage-open";
  ASSERT_TRUE(plant_open_folder(open_folder));
  EXPECT_FALSE(is_private_folder(open_folder, why));
  EXPECT_NE(why.find("其他用户"), std::string::npos) << why;

  fs::path ours = make_private_folder(dir.path(), "mine-", why);
  ASSERT_FALSE(ours.empty()) << why;
  fs::path link = fs::path(dir.path()) / "bookmove-stage-link";
  fs::path victim = fs::path(dir.path()) / "victim.txt";
  std::ofstream(victim) << "keep me";
  if (!plant_link(ours, link) || !plant_link(victim, ours / "stage.dat"))
    GTEST_SKIP() << "this system makes no symbolic links for this user";
  EXPECT_FALSE(is_private_folder(link, why));
  EXPECT_NE(why.find("链接"), std::string::npos) << why;
  EXPECT_EQ(create_private_file(ours / "stage.dat"), nullptr);
  EXPECT_EQ(rewrite_private_file(ours / "stage.dat"), nullptr);
  EXPECT_EQ(read(victim), "keep me");
}

// A folder whose run has ended (nothing holds its lock) goes with what is in it; the folder of a
// live run stays, and so does anything that is not a real folder of ours.
TEST(PrivateFiles, FoldersOfEndedRunsAreRemoved) {
  test::TempDir dir;
  std::string why;
  fs::path live = make_private_folder(dir.path(), "bookmove-stage-", why);
  ASSERT_FALSE(live.empty()) << why;
  std::fclose(create_private_file(live / "stage.dat"));

  // A run that ended without cleaning up: its folder was made by another process.
  test::ProgramRun other =
      test::run_program(BM_PLATFORM_HELPER, "leave-folder \"" + dir.path() + "\" bookmove-stage-");
  ASSERT_EQ(other.code, 0) << other.out;
  std::string ended_name = other.out.substr(0, other.out.find_first_of("\r\n"));
  fs::path ended = utf8_path(ended_name);
  ASSERT_TRUE(fs::exists(ended / "stage-1.dat")) << other.out;
  fs::path kept = fs::path(dir.path()) / "keep";
  fs::create_directory(kept);
  std::ofstream(kept / "file") << "x";
  bool linked = plant_link(kept, fs::path(dir.path()) / "bookmove-stage-link");

  EXPECT_EQ(remove_abandoned_folders(dir.path(), "bookmove-stage-"), 1);
  EXPECT_FALSE(fs::exists(ended)) << ended_name;
  EXPECT_TRUE(fs::exists(live / "stage.dat")) << "a live run keeps its folder";
  EXPECT_TRUE(fs::exists(kept / "file")) << "a link is never followed";
  if (!linked) std::printf("(no symbolic link planted: this system makes none for this user)\n");

  remove_private_folder(live);
  EXPECT_FALSE(fs::exists(live)) << "the run's own folder goes with its lock";
}

}  // namespace
}  // namespace bm::platform
