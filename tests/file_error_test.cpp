// The system's reason after a file error on files and folders that the user
// may not read or write: "Permission denied", from the failing call itself.
// (A missing file and a directory are in the programs' own tests, a full
// disk and a file-size limit in fault_injection_test and the programs'
// tests.) Permissions mean nothing to root, so when the tests run as root
// the programs run as the user nobody through setpriv; the test is skipped
// where that cannot be done.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "run_on_terminal.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

constexpr const char* kNobody = "65534";

// The path of setpriv on PATH, or empty.
std::string findSetpriv() {
  const char* path = std::getenv("PATH");
  std::stringstream directories(path == nullptr ? "/usr/bin:/bin" : path);
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = directory + "/setpriv";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// How to run a program as a user without privileges: as it is when the
// tests already run as one, else through setpriv.
struct Unprivileged {
  std::string launcher;  // empty: run the program itself
  std::string why;       // set when it cannot be done

  test::ProgramResult run(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& directory) const {
    if (launcher.empty()) return test::runProgram(program, arguments, {directory});
    std::vector<std::string> all = {std::string("--reuid=") + kNobody,
                                    std::string("--regid=") + kNobody, "--clear-groups", program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return test::runProgram(launcher, all, {directory});
  }
  // The same on a terminal, as a person would run it.
  test::TerminalResult runOnTerminal(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::string& directory) const {
    if (launcher.empty()) return test::runOnTerminal(program, arguments, directory);
    std::vector<std::string> all = {std::string("--reuid=") + kNobody,
                                    std::string("--regid=") + kNobody, "--clear-groups", program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return test::runOnTerminal(launcher, all, directory);
  }
};

Unprivileged unprivileged() {
  if (::geteuid() != 0) return {};
  Unprivileged way{findSetpriv(), ""};
  if (way.launcher.empty()) {
    way.why = "running as root and setpriv is not installed";
    return way;
  }
  // The built programs may lie where that user cannot reach them.
  const test::TempDir probe;
  fs::permissions(probe.path(), fs::perms::all);
  if (way.run(test::kSpqpack, {"--version"}, probe.path().string()).status != 0) {
    way.why = "the user nobody cannot run the built programs";
  }
  return way;
}

struct Program {
  const char* what;
  std::string path;
  std::string input;
  Bytes inputBytes;
  std::string output;
};

std::vector<Program> programs() {
  const std::vector<std::int16_t> samples(600, 1000);
  return {
      {"spqpack", test::kSpqpack, "song.wav", test::wavImage(samples), "song.SPQ"},
      {"spqunpack", test::kSpqunpack, "in.spq",
       test::packedImage("song.wav", 1.0, test::wavHeader(1200),
                         std::vector<std::int16_t>(2 * 1024, 5)),
       "song.wav"},
  };
}

std::set<std::string> names(const fs::path& directory) { return test::namesIn(directory); }

struct Case {
  const char* what;
  // Prepares the directory (open to all) for the program.
  std::function<void(const Program&, const test::TempDir&)> setup;
  std::string err;  // NAME stands for the input, OUTPUT for the output
};

void writeInput(const Program& p, const test::TempDir& d) {
  test::writeFile(d.file(p.input), p.inputBytes);
}

// Runs each case with each program through run, and checks the report and
// that nothing was created or removed.
void checkReports(const std::vector<Case>& cases,
                  const std::function<test::ProgramResult(const Program&, const fs::path&)>& run) {
  for (const Program& program : programs()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.what) + ", " + c.what);
      const test::TempDir work;
      fs::permissions(work.path(), fs::perms::all);
      c.setup(program, work);
      const std::set<std::string> before = names(work.path());

      const test::ProgramResult result = run(program, work.path());

      std::string expected = c.err;
      if (const auto at = expected.find("NAME"); at != std::string::npos) {
        expected.replace(at, 4, program.input);
      }
      if (const auto at = expected.find("OUTPUT"); at != std::string::npos) {
        expected.replace(at, 6, program.output);
      }
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, expected);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(names(work.path()), before) << "a file was created or removed";
    }
  }
}

TEST(FileErrors, WhatTheUserMayNotReadOrWriteIsAPermissionDenied) {
  const Unprivileged asNobody = unprivileged();
  if (!asNobody.why.empty()) GTEST_SKIP() << asNobody.why;
  const std::vector<Case> cases = {
      {"an input the user may not read",
       [](const Program& p, const test::TempDir& d) {
         writeInput(p, d);
         fs::permissions(d.file(p.input), fs::perms::none);
       },
       "File open error: NAME: Permission denied\n"},
      {"a folder the user may not write",
       [](const Program& p, const test::TempDir& d) {
         writeInput(p, d);
         fs::permissions(d.file(p.input), fs::perms::all);
         fs::permissions(d.path(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
       },
       "File open error: OUTPUT: Permission denied\n"},
      {"a read-only file at the output name",
       [](const Program& p, const test::TempDir& d) {
         writeInput(p, d);
         fs::permissions(d.file(p.input), fs::perms::all);
         test::writeFile(d.file(p.output), {'o', 'l', 'd'});
         fs::permissions(d.file(p.output),
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "File open error: OUTPUT: Permission denied\n"},
      {"another user's file in a sticky folder open to all",
       [](const Program& p, const test::TempDir& d) {
         writeInput(p, d);
         fs::permissions(d.file(p.input), fs::perms::all);
         test::writeFile(d.file(p.output), {'o', 'l', 'd'});
         fs::permissions(d.file(p.output), fs::perms::all);
         fs::permissions(d.path(), fs::perms::all | fs::perms::sticky_bit);
       },
       "File open error: OUTPUT: Operation not permitted\n"},
  };
  checkReports(cases, [&](const Program& program, const fs::path& directory) {
    return asNobody.run(program.path, {program.input}, directory.string());
  });
}

// A file that the user may write, in a folder that the user may not: the
// new file could not be made beside it, so spqunpack refuses it at once
// rather than ask whether to replace it and refuse it after a yes.
TEST(FileErrors, AFileInAFolderTheUserMayNotWriteIsRefusedBeforeTheReplaceQuestion) {
  const Unprivileged asNobody = unprivileged();
  if (!asNobody.why.empty()) GTEST_SKIP() << asNobody.why;
  const Program unpack = programs()[1];
  const test::TempDir work;
  writeInput(unpack, work);
  const Bytes old = {'o', 'l', 'd'};
  test::writeFile(work.file(unpack.output), old);
  fs::permissions(work.file(unpack.output), fs::perms::all);
  fs::permissions(work.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  const test::TerminalResult result =
      asNobody.runOnTerminal(unpack.path, {unpack.input}, work.path().string());
  fs::permissions(work.path(), fs::perms::all);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.screen, "File open error: " + unpack.output + ": Permission denied\r\n");
  EXPECT_EQ(test::readFile(work.file(unpack.output)), old);
  EXPECT_EQ(names(work.path()), (std::set<std::string>{unpack.input, unpack.output}));
}

// A device at the output name, which a user allowed to write its folder
// (root in /dev) would lose to the rename, is refused and left as it is.
TEST(FileErrors, ADeviceAtTheOutputNameIsLeftAsItIs) {
  for (const Program& program : programs()) {
    SCOPED_TRACE(program.what);
    const test::TempDir work;
    writeInput(program, work);
    // The device /dev/null is; making one takes the privilege to.
    if (::mknod(work.file(program.output).c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
      GTEST_SKIP() << "cannot make a device node here";
    }
    const std::set<std::string> before = names(work.path());
    const test::ProgramResult result = test::runProgram(
        program.path, {"-o", program.output, program.input}, {work.path().string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "File open error: " + program.output + ": Operation not permitted\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(names(work.path()), before);
    EXPECT_TRUE(fs::is_character_file(work.file(program.output)));
  }
}

}  // namespace
}  // namespace spq
