#include "files/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "files/file_error.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

std::set<std::string> names(const fs::path& directory) { return test::namesIn(directory); }

void put(OutputFile& output, const std::string& text) {
  output.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The output is written beside its name, hidden, and takes the name only
// when committed; the name is given with a directory part.
TEST(OutputFile, WritesBesideTheNameAndTakesItOnlyOnCommit) {
  const test::TempDir dir;
  fs::create_directory(dir.path() / "sub");
  const std::string name = dir.file("sub/out.SPQ");
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "older file present" : "no file before");
    if (older) test::writeFile(name, bytesOf("old"));
    const std::set<std::string> before = names(dir.path() / "sub");
    {
      OutputFile output(name);
      put(output, "new");
      const std::set<std::string> during = names(dir.path() / "sub");
      ASSERT_EQ(during.size(), before.size() + 1);
      for (const std::string& entry : during) {
        if (before.count(entry) == 0) {
          EXPECT_TRUE(entry.starts_with(".out.SPQ.")) << entry;
        }
      }
      if (older) {
        EXPECT_EQ(test::readFile(name), bytesOf("old"));
      }
      output.commit();
    }
    EXPECT_EQ(names(dir.path() / "sub"), std::set<std::string>{"out.SPQ"});
    EXPECT_EQ(test::readFile(name), bytesOf("new"));
    EXPECT_EQ(names(dir.path()), std::set<std::string>{"sub"});
  }
}

// Cut to a length learnt at the end, the file keeps the bytes before it,
// still buffered ones among them; what follows is appended right after.
TEST(OutputFile, ACutKeepsTheBytesBeforeItAndAppendsAfterThem) {
  const test::TempDir dir;
  const std::string name = dir.file("out.wav");
  OutputFile output(name);
  put(output, "header..placeholder samples");
  output.cut(19);
  output.overwrite(0, bytesOf("HEADER"));
  put(output, "!");
  output.commit();
  EXPECT_EQ(test::readFile(name), bytesOf("HEADER..placeholder!"));
}

TEST(OutputFile, WithoutCommitTheNameKeepsWhatItHeld) {
  const test::TempDir dir;
  const std::string name = dir.file("out.wav");
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "older file present" : "no file before");
    if (older) test::writeFile(name, bytesOf("old"));
    const std::set<std::string> before = names(dir.path());
    {
      OutputFile output(name);
      put(output, std::string(200'000, 'x'));  // more than one piece reaches the file
    }
    EXPECT_EQ(names(dir.path()), before);
    if (older) {
      EXPECT_EQ(test::readFile(name), bytesOf("old"));
    }
  }
}

TEST(OutputFile, NamesThatCannotBeSavedRaiseAnOpenErrorBeforeAnythingIsCreated) {
  const test::TempDir dir;
  fs::create_directory(dir.file("folder"));
  test::writeFile(dir.file("file"), {});
  const std::pair<std::string, int> cases[] = {
      {dir.file("folder"), EISDIR},
      {dir.file("missing/out.wav"), ENOENT},
      // Longer than a file name may be: refused at once, not at the rename
      // after all the work (the temporary's name is kept short enough).
      {dir.file(std::string(300, 'n')), ENAMETOOLONG},
      // A file where a folder should be.
      {dir.file("file/out.wav"), ENOTDIR},
  };
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    try {
      OutputFile output(name);
      ADD_FAILURE() << "created";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), FileError::Kind::Open);
      EXPECT_EQ(error.name(), name);
      EXPECT_EQ(error.error(), reason) << error.reason();
    }
    EXPECT_EQ(names(dir.path()), (std::set<std::string>{"file", "folder"}));
    EXPECT_TRUE(fs::is_empty(dir.file("folder")));
  }
}

// The folder is the one the output was opened in, wherever its name leads
// by the commit: the output is saved there, or removed from there, and
// never left behind as a hidden temporary.
TEST(OutputFile, AFolderMovedDuringTheRunStillTakesTheOutputOrLosesTheTemporary) {
  struct Case {
    std::string what;
    bool replaceByLink;  // else by a new empty folder
    bool commit;
  };
  for (const Case& c :
       {Case{"new folder, committed", false, true}, Case{"new folder, not committed", false, false},
        Case{"link to another folder, committed", true, true},
        Case{"link to another folder, not committed", true, false}}) {
    SCOPED_TRACE(c.what);
    const test::TempDir dir;
    fs::create_directory(dir.file("sub"));
    fs::create_directory(dir.file("elsewhere"));
    {
      OutputFile output(dir.file("sub/out.SPQ"));
      put(output, "new");
      fs::rename(dir.file("sub"), dir.file("moved"));
      if (c.replaceByLink) {
        fs::create_directory_symlink("elsewhere", dir.file("sub"));
      } else {
        fs::create_directory(dir.file("sub"));
      }
      if (c.commit) output.commit();
    }
    if (c.commit) {
      EXPECT_EQ(names(dir.path() / "moved"), std::set<std::string>{"out.SPQ"});
      EXPECT_EQ(test::readFile(dir.file("moved/out.SPQ")), bytesOf("new"));
    } else {
      EXPECT_TRUE(fs::is_empty(dir.file("moved")));
    }
    EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
    if (!c.replaceByLink) {
      EXPECT_TRUE(fs::is_empty(dir.file("sub")));
    }
  }
}

// The temporary's name is longer than the output's: a name that the system
// takes is saved even when the two together would not be.
TEST(OutputFile, ANameJustWithinThePathLimitIsSaved) {
  const test::TempDir dir;
  fs::path folder = dir.path();
  const std::string part(200, 'd');
  const std::string file = "out.SPQ";
  while (folder.string().size() + 1 + part.size() + 1 + file.size() < PATH_MAX - 1) {
    folder /= part;
  }
  // Topped up to one byte short of PATH_MAX with the terminating zero.
  folder /= std::string(PATH_MAX - 1 - folder.string().size() - 1 - file.size() - 1, 'e');
  fs::create_directories(folder);
  const std::string name = (folder / file).string();
  ASSERT_EQ(name.size(), static_cast<std::size_t>(PATH_MAX - 1));
  {
    OutputFile output(name);
    put(output, "new");
    output.commit();
  }
  EXPECT_EQ(names(folder), std::set<std::string>{file});
  EXPECT_EQ(test::readFile(name), bytesOf("new"));
}

volatile std::sig_atomic_t hostHandlerRuns = 0;
void hostHandler(int) { hostHandlerRuns = hostHandlerRuns + 1; }

// Code that runs inside a host with handlers of its own (a fuzzer's SIGALRM
// for its time limit) leaves them to the host: only a signal that would end
// the program is taken over.
TEST(OutputFile, LeavesASignalThatIsAlreadyHandledToItsHandler) {
  const test::TempDir dir;
  struct sigaction host {};
  host.sa_handler = hostHandler;
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGUSR2, &host, &before), 0);
  {
    OutputFile output(dir.file("x.out"));
    ASSERT_EQ(std::raise(SIGUSR2), 0);
    EXPECT_EQ(hostHandlerRuns, 1);
    EXPECT_EQ(names(dir.path()).size(), 1u) << "the temporary is still there";
  }
  struct sigaction after {};
  ASSERT_EQ(sigaction(SIGUSR2, &before, &after), 0);
  EXPECT_EQ(after.sa_handler, hostHandler);
}

}  // namespace
}  // namespace spq
