// The LED loader: what files build, the messages of bad files with their line numbers, and
// files that end anywhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit_fixture.h"
#include "zop.h"
#include "zophandle.h"

namespace {

using Led = ToolkitTest;

// Feeds LED files to ZopLoad and checks the elements they build or the message they give. A null
// result from the loader means success, and loadMessage turns it into an empty string so that both
// outcomes compare as text. Elements are fetched afterwards through the names the file gave them,
// then inspected through their children and their own attributes. Fixed inputs come from the data
// directory, relative to the working directory, and generated ones go through writeTemp. Since
// loaded elements stay alive after the load, the tests or the fixture's teardown destroy them.
std::string loadMessage(const std::string& file) {
  const char* m = ZopLoad(file.c_str());
  return m ? m : "";
}

const char* local(Zhandle* e, const char* name) { return zopAttribGetLocal(e, name); }

// The process id keeps test processes that run at the same time apart, and the counter does the
// same for calls within one process. Binary mode writes line feeds unchanged, and the stream is a
// temporary, so the file is closed before its path is returned.
std::string writeTemp(const std::string& text) {
  static int counter = 0;
  std::string path = testing::TempDir() + "led_" + std::to_string(getpid()) + "_" +
                     std::to_string(counter++) + ".led";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST_F(Led, DialogWithAttributesAndChildren) {
  ASSERT_EQ(loadMessage("data/dialog.led"), "");
  Zhandle* dlg = ZopGetHandle("dlg");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->className, zopClassName.dialog);
  EXPECT_STREQ(local(dlg, "TITLE"), "Hi");
  std::vector<Zhandle*> top = childrenOf(dlg);
  // Stops the test on a wrong count, since indexing an empty vector below would be undefined.
  ASSERT_EQ(top.size(), 1u);
  Zhandle* vbox = top[0];
  EXPECT_EQ(vbox->className, zopClassName.vbox);
  EXPECT_EQ(local(vbox, "ALIGNMENT"), nullptr);
  std::vector<Zhandle*> kids = childrenOf(vbox);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0]->className, zopClassName.label);
  EXPECT_STREQ(local(kids[0], "TITLE"), "a");
  EXPECT_EQ(kids[1]->className, zopClassName.button);
  EXPECT_STREQ(local(kids[1], "TITLE"), "OK");
  EXPECT_STREQ(local(kids[1], "ACTION"), "do_ok");
  EXPECT_EQ(zopDialogListFirst(), dlg);
  ZopDestroy(dlg);
}

TEST_F(Led, NamedElementsAreReused) {
  ASSERT_EQ(loadMessage("data/shared.led"), "");
  Zhandle* b = ZopGetHandle("b");
  Zhandle* d = ZopGetHandle("d");
  ASSERT_NE(d, nullptr);
  // Compares pointers: the child of d has to be the element registered as "b", not a second one
  // built from the same description.
  EXPECT_EQ(childrenOf(d), std::vector<Zhandle*>{b});
  ZopDestroy(d);
}

TEST_F(Led, ErrorMessages) {
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"data/undefined.led", "led(data/undefined.led): bad input at line 1 - symbol 'nothing_here' not defined\n"},
      {"data/label_ident.led", "led(data/label_ident.led): bad input at line 1 - expected string but found identifier\n"},
      {"data/hbox_empty.led", "led(data/hbox_empty.led): bad input at line 1 - expected identifier but found )\n"},
      {"data/line4.led", "led(data/line4.led): bad input at line 4 - expected , but found identifier\n"},
      {"data/missing_bracket.led", "led(data/missing_bracket.led): bad input at line 3 - missing ']'\n"},
      {"data/escaped_quote.led", "led(data/escaped_quote.led): bad input at line 1 - expected ) but found identifier\n"},
      {"data/unterminated.led", "led(data/unterminated.led): bad input at line 2 - expected , but found end of file\n"},
      {"data/control.led", "led(data/control.led): bad input at line 1 - expected ( but found \n"},
      {"data/image_negative.led", "led(data/image_negative.led): bad input at line 1 - bad image size -1x2\n"},
      {"data/image_short.led", "led(data/image_short.led): bad input at line 1 - expected , but found )\n"},
      {"data/no_such_file.led", "led(data/no_such_file.led): bad input at line 0 - cannot open file data/no_such_file.led\n"},
      {"data", "led(data): bad input at line 0 - cannot open file data\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(loadMessage(c.file), c.message);
}

TEST_F(Led, ElementsMadeBeforeAnErrorStay) {
  EXPECT_NE(loadMessage("data/line4.led"), "");
  // A failed load does not undo its earlier statements, so the caller still has elements to
  // destroy after an error.
  Zhandle* ok = ZopGetHandle("ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->className, zopClassName.fill);
  ZopDestroy(ok);
}

TEST_F(Led, CommentOnTheLastLineEndsCleanly) {
  EXPECT_EQ(loadMessage("data/comment_end.led"), "");
  ZopDestroy(ZopGetHandle("f"));
}

TEST_F(Led, KeywordsIgnoreCase) {
  ASSERT_EQ(loadMessage("data/upper.led"), "");
  Zhandle* v = ZopGetHandle("v");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->className, zopClassName.vbox);
  EXPECT_EQ(childrenOf(v).size(), 2u);
  ZopDestroy(v);
}

TEST_F(Led, BackslashNGivesALineFeed) {
  ASSERT_EQ(loadMessage("data/escape.led"), "");
  Zhandle* l = ZopGetHandle("l");
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(local(l, "TITLE"), "one\ntwo");
  ZopDestroy(l);
}

TEST_F(Led, MenusImagesColorsAndHotkeys) {
  ASSERT_EQ(loadMessage("data/menu.led"), "");
  Zhandle* m = ZopGetHandle("m");
  Zhandle* d = ZopGetHandle("d");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->className, zopClassName.menu);
  std::vector<Zhandle*> items = childrenOf(m);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]->className, zopClassName.submenu);
  EXPECT_STREQ(local(items[1], "TITLE"), "More");
  // The submenu holds its entries one level further down: its first child is the container, and
  // the two entries are the children of that.
  EXPECT_EQ(childrenOf(childrenOf(items[1])[0]).size(), 2u);
  EXPECT_EQ(ZopGetDialog(items[0]), d);

  ASSERT_EQ(loadMessage("data/image.led"), "");
  Zhandle* img = ZopGetHandle("img");
  ASSERT_NE(img, nullptr);
  EXPECT_STREQ(local(img, "WIDTH"), "3");
  // The colours of an image are attributes named by their index, so "0" and "1" are keys here and
  // not values.
  EXPECT_STREQ(local(img, "0"), "255 0 0");
  EXPECT_STREQ(local(img, "1"), "BGCOLOR");
  auto* px = static_cast<unsigned char*>(zopGetImagePixels(img));
  // Copying the bytes into ints makes a failed comparison print numbers instead of characters.
  EXPECT_EQ(std::vector<int>(px, px + 6), (std::vector<int>{0, 1, 2, 3, 4, 4}));
  Zhandle* c = ZopGetHandle("c");
  EXPECT_STREQ(local(c, "0 0 255"), "0");  // an unreadable number counts as 0
  EXPECT_STREQ(local(c, "0 255 0"), "20");

  ASSERT_EQ(loadMessage("data/hotkeys.led"), "");
  Zhandle* hk = ZopGetHandle("hk");
  ASSERT_NE(hk, nullptr);
  EXPECT_EQ(hk->className, zopClassName.keyaction);
  // A keyaction element keeps its bindings in a hash table behind data, from the key name to the
  // name of the callback.
  auto* keys = static_cast<Ztable*>(hk->data);
  EXPECT_STREQ(static_cast<char*>(zopTableGet(keys, "K_F2")), "other_cb");
  for (Zhandle* e : {m, d, img, c, hk}) ZopDestroy(e);
}

// Holds one row for each call of recordArguments, in order of creation. It lives outside the test
// because the creation method has no parameter through which a test could pass its own storage, so
// the test clears it before loading.
std::vector<std::vector<std::string>> created;

// Reads args up to the null that ends it and also accepts a null array. The first entry is cast to
// an element and the others to strings, so it suits only classes whose format starts with a child
// element.
Zhandle* recordArguments(Zclass*, void** args) {
  std::vector<std::string> seen;
  for (void** a = args; a && *a; a++) {
    auto* e = static_cast<Zhandle*>(*a);
    seen.push_back(a == args ? std::string("element:") + e->className
                             : std::string(static_cast<char*>(*a)));
  }
  created.push_back(seen);
  Zhandle* e = ZopUser();
  // Once linked, the child is destroyed together with e, and the test needs to destroy only the
  // outer element.
  if (args && args[0]) ZopAppend(e, static_cast<Zhandle*>(args[0]));
  return e;
}

TEST_F(Led, UserClassArgumentsFollowTheFormat) {
  Zclass* cls = zopClassCreate("Spinner", "cnS");
  zopClassSetMethod(cls, "CREATE", recordArguments);
  // Creation by name looks the class up in lower case.
  Zclass* lower = zopClassCreate("spinner", "cnS");
  zopClassSetMethod(lower, "CREATE", recordArguments);
  created.clear();
  ASSERT_EQ(loadMessage("data/user.led"), "");
  using Rows = std::vector<std::vector<std::string>>;
  // With the format "cnS" the first call gets an element, a name and three strings, the second an
  // element, a name and one string. The last part therefore takes a varying number of arguments
  // and arrives as separate entries, not as one list.
  EXPECT_EQ(created, (Rows{{"element:fill", "ident", "a", "b", "c"}, {"element:vbox", "n2", "s"}}));
  Zhandle* s = ZopGetHandle("s");
  ASSERT_NE(s, nullptr);
  // The element was made by ZopUser inside recordArguments, yet it reports the class it was
  // created through.
  EXPECT_STREQ(ZopGetType(s), "spinner");
  ZopDestroy(s);
  ZopDestroy(ZopGetHandle("t"));
}

TEST_F(Led, ClassWithoutFormatTakesNoArguments) {
  zopClassCreate("ticker", nullptr);
  std::string path = writeTemp("t = ticker[TIME=100]()\nu = ticker(fill())\n");
  std::string message = loadMessage(path);
  EXPECT_NE(message.find("at line 2 - expected ) but found function name"), std::string::npos) << message;
  Zhandle* t = ZopGetHandle("t");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(local(t, "TIME"), "100");
  ZopDestroy(t);
}

TEST_F(Led, AFileThatEndsAnywhereGivesAMessage) {
  std::ifstream in("data/menu.led");
  std::stringstream all;
  // The added tail brings in constructs worth cutting in the middle: a quoted bracket inside an
  // attribute list, an image and a hotkeys list.
  all << in.rdbuf() << "i = image[X=\"]\"](1, 1, 7)\nh = hotkeys('a', b)\n";
  std::string text = all.str();
  // Loads each proper prefix of the text, from zero bytes up to one byte short of the whole.
  for (size_t n = 0; n < text.size(); n++) {
    std::string path = writeTemp(text.substr(0, n));
    std::string m = loadMessage(path);
    // A cut that falls between two statements leaves a valid file, so an empty message is allowed.
    // Otherwise the message has to be complete, from its start to its line feed.
    if (!m.empty()) {
      EXPECT_EQ(m.rfind("led(" + path + "): bad input at line ", 0), 0u) << m;
      EXPECT_EQ(m.back(), '\n');
    }
    std::remove(path.c_str());
    while (Zhandle* e = zopHandleAnyRoot()) ZopDestroy(e);
  }
}

TEST_F(Led, LongInputStaysInItsBuffers) {
  std::string title(50000, 't');
  std::string path = writeTemp("l = label('" + title + "')\n");
  ASSERT_EQ(loadMessage(path), "");
  // An overlong string is cut without an error. The 40959 characters and their terminator make
  // 40960 bytes.
  EXPECT_EQ(std::string(local(ZopGetHandle("l"), "TITLE")).size(), 40959u);
  ZopDestroy(ZopGetHandle("l"));

  std::string symbol(600, 's');
  path = writeTemp("dialog(" + symbol + ")");
  std::string m = loadMessage(path);
  EXPECT_LT(m.size(), 512u);
  EXPECT_EQ(m.back(), '\n');
  EXPECT_NE(m.find("symbol 'sss"), std::string::npos);

  std::string longName = "data/" + std::string(1000, 'n') + ".led";
  m = loadMessage(longName);
  // The message is cut to 511 characters, 512 bytes with the terminator, and the line feed still
  // has to be the last of them.
  EXPECT_EQ(m.size(), 511u);
  EXPECT_EQ(m.rfind("led(data/nnn", 0), 0u);
  EXPECT_EQ(m.back(), '\n');
}

TEST_F(Led, DeepNestingIsRefused) {
  std::string text;
  // The brackets are left open, so without a depth limit the loader would go down 5000 levels and
  // then complain about the end of the file instead.
  for (int i = 0; i < 5000; i++) text += "frame(";
  std::string m = loadMessage(writeTemp(text));
  EXPECT_NE(m.find("nesting too deep"), std::string::npos) << m;
}

TEST_F(Led, AnElementNamedTwiceAsAChildMovesAndTheTreeStaysSound) {
  std::string path = writeTemp("b = button('x', act)\nd1 = dialog(b)\nd2 = dialog(b)\nh = hbox(b, b)\n");
  ASSERT_EQ(loadMessage(path), "");
  Zhandle* b = ZopGetHandle("b");
  EXPECT_EQ(childrenOf(ZopGetHandle("d1")), std::vector<Zhandle*>{});
  EXPECT_EQ(childrenOf(ZopGetHandle("d2")), std::vector<Zhandle*>{});
  // b moves from d1 to d2 and then to h. Naming it twice in the hbox moves it within the same
  // parent, so it must appear once and not link to itself.
  EXPECT_EQ(childrenOf(ZopGetHandle("h")), std::vector<Zhandle*>{b});
  for (const char* name : {"d1", "d2", "h"}) ZopDestroy(ZopGetHandle(name));
  // b was not in the list above; it went with h, its last parent, and its name was released with
  // it.
  EXPECT_EQ(ZopGetHandle("b"), nullptr);
}

}  // namespace
