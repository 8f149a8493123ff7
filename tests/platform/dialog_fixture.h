// Shared fixture of the system dialog tests: the window-manager fixture plus a scratch folder
// with a few files, and the current folder restored afterwards.
#pragma once

#include "user_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class DialogTest : public UserTest {
 protected:
  std::string dir;  // scratch folder: a.txt, b.txt, sub/
  std::string cwd;

  void SetUp() override {
    UserTest::SetUp();
    char buf[4096];
    cwd = getcwd(buf, sizeof buf) ? buf : "/";
    char tmpl[] = "/tmp/zk_dialog_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    Touch("a.txt");
    Touch("b.txt");
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    UserTest::TearDown();
  }
  void Touch(const std::string& name) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
  }
};
