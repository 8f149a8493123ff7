// The kuvc build tool: compiles a file into a chunk that loads back with the given source name,
// and reports compile errors on stderr with exit status 1.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "compiler_support.h"

namespace {

using kuvtest::Engine;

// Runs the kuvc executable as a separate process in a fresh temporary directory and checks its
// exit status, its stderr and the chunk it writes. The fixture also owns an engine, so the output
// can be loaded and called in the same test. write puts the sources in place, run starts the tool,
// and slurp reads back what it left.
std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  // A file that can't be opened gives an empty string, not an error.
  s << f.rdbuf();
  return s.str();
}

class Kuvc : public Engine {
 protected:
  std::string dir;
  void SetUp() override {
    Engine::SetUp();
    // A writable array, since mkdtemp replaces the X's in place with the name it chose.
    char tmpl[] = "/tmp/kuvc_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::system(("rm -rf '" + dir + "'").c_str());
    Engine::TearDown();
  }
  void write(const std::string &name, const std::string &text) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
  }
  // Runs kuvc in dir with the arguments; returns its exit status, stderr in err.
  int run(const std::string &args, std::string &err) {
    // Changing into dir first lets the tests pass bare file names, so the messages hold "bad.kuv"
    // and not a temporary path.
    std::string cmd = "cd '" + dir + "' && '" KUVC_PATH "' " + args + " 2> stderr.txt";
    int rc = std::system(cmd.c_str());
    err = slurp(dir + "/stderr.txt");
    // -1 stands for a command that did not exit normally.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
};

TEST_F(Kuvc, CompilesWithTheGivenSourceName) {
  write("in.kuv", "local x = y\nreturn (x or 1) + 1\n");
  std::string err;
  ASSERT_EQ(run("-o out.kc -s @zopkuv.kuv in.kuv", err), 0) << err;
  EXPECT_EQ(err, "");
  std::string chunk = slurp(dir + "/out.kc");
  ASSERT_EQ(load(chunk, "=embedded"), 0) << kuv_tostring(L, -1);
  EXPECT_STREQ(topproto()->source->chars(), "@zopkuv.kuv");
  ASSERT_EQ(kuv_callprotected(L, 0, 1, 0), 0);
  // y is an unset global, so (y or 1) + 1 is 2.
  EXPECT_EQ(kuv_tonumber(L, -1), 2);
}

TEST_F(Kuvc, DefaultSourceNameIsTheFile) {
  write("in.kuv", "return 1");
  std::string err;
  ASSERT_EQ(run("-o out.kc in.kuv", err), 0) << err;
  ASSERT_EQ(load(slurp(dir + "/out.kc")), 0);
  // Without -s the file name gets the "@" prefix that marks a file.
  EXPECT_STREQ(topproto()->source->chars(), "@in.kuv");
}

TEST_F(Kuvc, Errors) {
  write("bad.kuv", "x = = 1\n");
  std::string err;
  EXPECT_EQ(run("-o out.kc bad.kuv", err), 1);
  EXPECT_EQ(err, "bad.kuv:1: unexpected symbol near `='\n");
  // A failed compile must not leave an output file behind.
  EXPECT_EQ(access((dir + "/out.kc").c_str(), F_OK), -1);
  EXPECT_EQ(run("-o out.kc missing.kuv", err), 1);
  EXPECT_NE(err.find("missing.kuv"), std::string::npos);
  // No -o is given, and the usage text must appear although in.kuv was never written here.
  EXPECT_EQ(run("in.kuv", err), 1);
  EXPECT_NE(err.find("usage"), std::string::npos);
}

}  // namespace
