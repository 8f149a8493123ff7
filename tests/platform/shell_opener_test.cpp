// The desktop's opener: xdg-open (a stand-in first on PATH here) gets the target as one argument,
// unchanged by any shell, and its exit status becomes ShellExecute's result.
#include <gtest/gtest.h>
#include <win32/shell.h>

#include "shell/opener.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs the opener against a small shell script named xdg-open, placed in a fresh temporary
// directory that goes first on PATH. The script records what it was given and then ends in the way
// a test chooses, so a test installs it, calls the opener, and compares both the result and the
// recorded text. PATH belongs to the whole process, so it is saved before each test and put back
// after it.
class OpenerTest : public ::testing::Test {
 protected:
  std::string dir, log, old_path;

  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template must be a writable array.
    char tmpl[] = "/tmp/zk_opener_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    log = dir + "/args";
    old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    // PATH comes back before the command below: a test may leave only dir on it, and then rm would
    // not be found.
    setenv("PATH", old_path.c_str(), 1);
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  // An xdg-open that writes its argument count and arguments, one a line, then runs `tail`.
  void stand_in(const std::string& tail) {
    std::string path = dir + "/xdg-open";
    // The redirection truncates the log, so each run replaces the last record; the single argument
    // "a b" gives "1\na b\n". The temporary stream closes at the end of this statement, so the
    // script is complete before it is run.
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << log << "'\n" << tail << "\n";
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    setenv("PATH", (dir + ":" + old_path).c_str(), 1);
  }
  std::string recorded() {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(OpenerTest, TheTargetIsOneArgumentThatNoShellReads) {
  stand_in("exit 0");
  const std::string odd = "a b 'q' \"d\"; $(touch pwned) `touch pwned2` *.txt";
  std::ofstream(dir + "/" + odd) << "x";
  // The relative names below resolve here, and a file made by an expanded $(touch pwned) would
  // land here too, where the stat checks look.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  EXPECT_EQ(shell::open_with_desktop(odd, true), shell::kOpened);
  EXPECT_EQ(recorded(), "1\n" + odd + "\n");
  std::ofstream(dir + "/-rf") << "x";
  EXPECT_EQ(shell::open_with_desktop("-rf", true), shell::kOpened);
  EXPECT_EQ(recorded(), "1\n./-rf\n");  // never read as an option
  EXPECT_EQ(shell::open_with_desktop("https://example.org/a?b=1&c=$(x)", false), shell::kOpened);
  EXPECT_EQ(recorded(), "1\nhttps://example.org/a?b=1&c=$(x)\n");
  struct stat sb;
  EXPECT_NE(stat((dir + "/pwned").c_str(), &sb), 0);
  EXPECT_NE(stat((dir + "/pwned2").c_str(), &sb), 0);
  // Leaves the directory before TearDown removes it.
  ASSERT_EQ(chdir("/"), 0);
}

TEST_F(OpenerTest, TheOpenersStatusIsTheResult) {
  struct Case {
    const char* tail;
    INT_PTR result;
  } cases[] = {{"exit 0", shell::kOpened},      {"exit 2", SE_ERR_FNF},       {"exit 3", SE_ERR_NOASSOC},
               {"exit 4", SE_ERR_NOASSOC},      {"kill -9 $$", SE_ERR_NOASSOC},
               {"exec 2>/dev/null; sleep 2", shell::kOpened}};  // still showing it after the wait
  for (const Case& c : cases) {
    stand_in(c.tail);
    EXPECT_EQ(shell::open_with_desktop("/etc/hostname", true), c.result) << c.tail;
  }
  // Only dir is left on PATH and its script goes next, so an xdg-open installed on the machine
  // cannot answer.
  setenv("PATH", dir.c_str(), 1);
  ASSERT_EQ(unlink((dir + "/xdg-open").c_str()), 0);
  EXPECT_EQ(shell::open_with_desktop("/etc/hostname", true), SE_ERR_NOASSOC);  // no opener at all
}

// A scheme starts with a letter and may hold a plus sign, so "svn+ssh:" counts and "1abc:" does
// not; a single letter before the colon is a drive.
TEST(OpenerAddress, SchemesMakeAddresses) {
  struct Case {
    const char* target;
    bool address;
  } cases[] = {{"http://x.org", true}, {"mailto:ana@x.org", true}, {"file:///tmp/a", true},
               {"svn+ssh://h/r", true}, {"C:\\help.txt", false},   {"/tmp/a:b", false},
               {"notes.txt", false},    {"1abc:x", false},         {":x", false}};
  for (const Case& c : cases) EXPECT_EQ(shell::is_address(c.target), c.address) << c.target;
}

}  // namespace
