#include "driver/main.h"

#include <gtest/gtest.h>

#include "config/context.h"
#include "config/read_ini.h"
#include "config/scoped_env.h"
#include "util/paths.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

using testing::ChangeDir;
using testing::ScopedEnv;
using testing::TempDir;

// MAIN in a fresh current directory with a complete tolvex.ini.
class MainReviewTest : public ::testing::Test {
 protected:
  MainReviewTest() {
    temp.MakeDir("bin");
    temp.Write("tolvex.ini", "[GUILIB]\nid=wendix\n");
    CapturedConsole ignored;
    Context complete(platform, ignored);
    READINI(complete, "tolvex.ini");
  }

  int Main(const std::vector<std::string>& args) {
    console.text.clear();
    Context ctx(platform, console);
    return MAIN(ctx, args);
  }

  std::string ReadLine() const {
    return platform.cLineEnd + "Read options from " + CURRPATH() + "tolvex.ini" +
           platform.cLineEnd;
  }

  Platform platform = Platform::Host();
  TempDir temp;
  ChangeDir cd{temp.dir()};
  ScopedEnv env{ScopedEnv::Clean(temp.Path("bin"))};
  CapturedConsole console;
};

// A project file name that holds a line feed is refused: its lines would
// otherwise be read as the project itself, options and back quotes included.
TEST_F(MainReviewTest, ProjectFileNameWithALineFeedIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file names cannot hold a line feed";
#else
  const std::string listed = "main.c\ncflags=`touch ran`\n#.wdprj";
  const std::string beside = "a\nmain.c\n#\\.wdprj";
  temp.Write(listed, "");
  temp.Write(beside, "");
  temp.Write("main.c", "");
  struct Case {
    std::vector<std::string> args;
    std::string name;
  } cases[] = {
      {{"-comp=gcc", "m*.wdprj"}, listed},
      {{"-comp=gcc", "a\nmain.c\n#\\x.prg"}, beside},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Main(c.args), 1) << c.name;
    EXPECT_EQ(console.text, ReadLine() + platform.cLineEnd + "Wrong command line option" +
                                platform.cLineEnd + c.name);
  }
#endif
}

}  // namespace
}  // namespace tolvex
