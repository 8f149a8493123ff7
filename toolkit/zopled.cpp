// The LED loader: a recursive-descent parser over the lexer that builds and names elements.
#include "zopled.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zopattrib.h"
#include "zopclass.h"
#include "zopconstruct.h"
#include "zophandle.h"
#include "zopledparse.h"
#include "zoptable.h"

namespace {

// Reads an LED file and builds the elements it describes, naming them as it goes. ZopLoad opens
// the file and runs a Parser, whose methods call one another as the text nests and take their
// tokens from a LedLexer. Syntax errors travel as LedError up to ZopLoad, which writes them into a
// static buffer and returns it. Texts for user classes outlive the load and are freed by
// zopLedReleaseTexts.
constexpr size_t kMessageSize = 512;
constexpr size_t kDetailSize = 264;
constexpr size_t kSymbolMax = 255;
// ZopLoad returns a pointer to this buffer, so the next failing load overwrites the text.
char message[kMessageSize];

// Texts handed to user-class constructors; they live as long as the toolkit is open, since a
// constructor may keep them by pointer.
std::vector<std::unique_ptr<char[]>> argumentTexts;

struct LedError {
  std::string detail;
};

// Works with one token of lookahead. Each grammar method starts with its first token already
// current in the lexer and leaves the token after its last one current; a new method must keep to
// this or its callers will misread.
class Parser {
 public:
  // The parser reads from the file but does not close it; ZopLoad does.
  explicit Parser(FILE* file) : lex_(file) {}

  void file() {
    // Loads the first token, which the grammar methods rely on.
    advance();
    while (lex_.kind() != LED_END) expression();
  }
  int line() const { return lex_.line(); }

 private:
  // Turns lexer errors into LedError, so ZopLoad has one type to catch.
  void advance() {
    try {
      lex_.next();
    } catch (const LedLexError& e) {
      throw LedError{e.detail};
    }
  }

  [[noreturn]] void expected(int kind) {
    char detail[kDetailSize];
    std::snprintf(detail, sizeof detail, "expected %s but found %s", LedLexer::kindName(kind),
                  LedLexer::kindName(lex_.kind()));
    throw LedError{detail};
  }

  void expect(int kind) {
    if (lex_.kind() != kind) expected(kind);
    advance();
  }

  std::string take(int kind) {
    if (lex_.kind() != kind) expected(kind);
    // Copied before advancing, because the lexer reuses its text for the next token.
    std::string text = lex_.text();
    advance();
    return text;
  }

  // The lexer delivers numbers as identifiers. One that zopReadInt rejects counts as 0, not as an
  // error.
  int number() {
    int n = 0;
    return zopReadInt(take(LED_IDENT).c_str(), &n) ? n : 0;
  }

  // A keyword element, "name = expression", or the name of an existing element.
  Zhandle* expression() {
    // Limits recursion so that deep nesting ends in an error rather than a stack overflow: 1000
    // nested expressions pass, the next one throws. The destructor lowers the count on every way
    // out.
    struct Depth {
      int& d;
      explicit Depth(int& depth) : d(depth) {
        if (++d > kMaxDepth) throw LedError{"nesting too deep"};
      }
      ~Depth() { d--; }
    } depth(depth_);
    if (lex_.kind() == LED_KEYWORD) return element();
    std::string name = take(LED_IDENT);
    if (lex_.kind() == LED_EQUALS) {
      advance();
      // The right side may itself be a naming, so a = b = fill() gives one element both names. The
      // name is set after the right side is parsed and cannot refer to the new element inside it.
      Zhandle* e = expression();
      if (e) ZopSetHandle(name.c_str(), e);
      return e;
    }
    // A name must be defined before its first use, by this file or earlier.
    Zhandle* e = ZopGetHandle(name.c_str());
    if (!e) {
      char detail[kSymbolMax + 1];
      std::snprintf(detail, sizeof detail, "symbol '%s' %s", name.c_str(), "not defined");
      throw LedError{detail};
    }
    return e;
  }

  // One expression as a child: an element that sits in another tree is moved here.
  Zhandle* child() {
    Zhandle* e = expression();
    if (e) ZopDetach(e);
    return e;
  }

  // Collects the children on a temporary element, which is handed to fromList. At least one child
  // is required, since an expression is read before any comma is looked for: hbox() fails at the
  // closing bracket.
  Zhandle* children(Zhandle* (*fromList)(Zhandle*)) {
    Zhandle* box = zopHandleCreate();
    for (;;) {
      Zhandle* c = child();
      if (box && c) zopChildAppend(box, c);
      if (lex_.kind() != LED_COMMA) break;
      advance();
    }
    return fromList(box);
  }

  // Reads the width, the height and then exactly width * height values, as in image(2, 1, 0, 5)
  // for two pixels. The product is formed in 64 bits: 65536 by 65536 is refused instead of
  // wrapping to 0.
  Zhandle* image() {
    int width = number();
    expect(LED_COMMA);
    int height = number();
    if (width < 0 || height < 0 ||
        static_cast<long long>(width) * height > static_cast<long long>(INT32_MAX)) {
      char detail[kDetailSize];
      std::snprintf(detail, sizeof detail, "bad image size %dx%d", width, height);
      throw LedError{detail};
    }
    // Grows with the values read, so a huge size with few values fails at the missing comma before
    // much memory is taken.
    std::vector<unsigned char> pixels;
    for (long long i = 0, n = static_cast<long long>(width) * height; i < n; i++) {
      expect(LED_COMMA);
      // Just the low 8 bits are kept, so 256 becomes 0.
      pixels.push_back(static_cast<unsigned char>(number()));
    }
    return ZopImage(static_cast<unsigned>(width), static_cast<unsigned>(height), pixels.data(),
                    pixels.size());
  }

  Zhandle* hotkeys() {
    std::unique_ptr<Ztable, void (*)(Ztable*)> keys(zopTableNew(ZTABLE_STRING_KEYS), zopTableDestroy);
    for (;;) {
      std::string key = take(LED_STRING);
      expect(LED_COMMA);
      std::string action = take(LED_IDENT);
      zopTableSet(keys.get(), key.c_str(), action.c_str(), 1);
      if (lex_.kind() != LED_COMMA) break;
      advance();
    }
    Zhandle* e = ZopKeyaction(keys.get());
    // The element owns the table from here on. On failure, or when a syntax error throws earlier,
    // the guard still frees it.
    if (e) keys.release();
    return e;
  }

  void* argumentText(int kind) {
    std::string text = take(kind);
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    // Growth of the vector moves the owning pointers but not the characters, so pointers handed
    // out earlier stay valid.
    argumentTexts.push_back(std::move(copy));
    return argumentTexts.back().get();
  }

  // One argument of a user class by its format letter; false when the letter reads nothing.
  bool userArgument(char letter, std::vector<void*>* args) {
    switch (letter) {
      case 'c': args->push_back(child()); return true;
      case 'n': args->push_back(argumentText(LED_IDENT)); return true;
      case 's': args->push_back(argumentText(LED_STRING)); return true;
      default: args->push_back(nullptr); return false;
    }
  }

  // Reads the arguments the class's format asks for. A lower-case letter reads one; an upper-case
  // letter reads one or more and ends the format. With "sC", the input "a", x, y gives the string,
  // then children x and y.
  Zhandle* userElement(Zclass* cls) {
    const char* format = zopClassGetFormat(cls);
    if (!format) return ZopCreate(zopClassGetName(cls));
    std::vector<void*> args;
    bool comma = false;
    for (const char* f = format; *f; f++) {
      char letter = *f;
      bool repeat = std::isupper(static_cast<unsigned char>(letter));
      letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
      bool reads = letter == 'c' || letter == 'n' || letter == 's';
      if (reads && comma) expect(LED_COMMA);
      // Once some letter has read an argument, each later reading letter needs a comma before it.
      comma = userArgument(letter, &args) || comma;
      if (!repeat) continue;
      while (reads && lex_.kind() == LED_COMMA) {
        advance();
        userArgument(letter, &args);
      }
      break;
    }
    // The NULL marks the end of the argument array.
    args.push_back(nullptr);
    return ZopCreateWithChildArray(zopClassGetName(cls), args.data());
  }

  // Picks the grammar by comparing interned class names by address. A user-class keyword arrives
  // as "control", matches none of the tests and reaches the last line with its class set.
  Zhandle* arguments(const char* cls, Zclass* userClass) {
    const ZopClassNames& n = zopClassName;
    if (cls == n.user) return ZopUser();
    if (cls == n.fill) return ZopFill();
    if (cls == n.separator) return ZopSeparator();
    if (cls == n.color) {
      // Read in separate statements because C++ does not fix the order in which call arguments are
      // evaluated; the values must be taken in text order.
      int r = number();
      expect(LED_COMMA);
      int g = number();
      expect(LED_COMMA);
      int b = number();
      return ZopColor(static_cast<unsigned>(r), static_cast<unsigned>(g), static_cast<unsigned>(b));
    }
    if (cls == n.image) return image();
    if (cls == n.button || cls == n.item || cls == n.toggle) {
      std::string title = take(LED_STRING);
      expect(LED_COMMA);
      std::string action = take(LED_IDENT);
      if (cls == n.button) return ZopButton(title.c_str(), action.c_str());
      if (cls == n.item) return ZopItem(title.c_str(), action.c_str());
      return ZopToggle(title.c_str(), action.c_str());
    }
    if (cls == n.canvas || cls == n.list || cls == n.text || cls == n.multiline) {
      std::string action = take(LED_IDENT);
      if (cls == n.canvas) return ZopCanvas(action.c_str());
      if (cls == n.list) return ZopList(action.c_str());
      if (cls == n.text) return ZopText(action.c_str());
      return ZopMultiline(action.c_str());
    }
    if (cls == n.label) return ZopLabel(take(LED_STRING).c_str());
    if (cls == n.dialog) return ZopDialog(child());
    if (cls == n.frame) return ZopFrame(child());
    if (cls == n.radio) return ZopRadio(child());
    if (cls == n.submenu) {
      std::string title = take(LED_STRING);
      expect(LED_COMMA);
      return ZopSubmenu(title.c_str(), child());
    }
    if (cls == n.hbox) return children(zopHboxFromList);
    if (cls == n.vbox) return children(zopVboxFromList);
    if (cls == n.zbox) return children(zopZboxFromList);
    if (cls == n.menu) return children(zopMenuFromList);
    if (cls == n.keyaction) return hotkeys();
    return userElement(userClass);
  }

  Zhandle* element() {
    // Saved before advancing, because nested keywords overwrite both in the lexer.
    const char* cls = lex_.className();
    Zclass* userClass = lex_.userClass();
    advance();
    std::string block;
    bool hasBlock = lex_.kind() == LED_BLOCK;
    if (hasBlock) {
      block = lex_.text();
      advance();
    }
    expect(LED_OPEN);
    Zhandle* e = arguments(cls, userClass);
    // The block stands before the brackets in the text, but its attributes need an element to be
    // set on, so it waits until the arguments have built one.
    if (hasBlock && e) ZopSetAttributes(e, block.c_str());
    expect(LED_CLOSE);
    return e;
  }

  static constexpr int kMaxDepth = 1000;
  LedLexer lex_;
  int depth_ = 0;
};

char* report(const char* filename, int line, const char* detail) {
  int n = std::snprintf(message, sizeof message, "led(%s): bad input at line %d - %s\n", filename,
                        line, detail);
  if (n < 0) {
    message[0] = '\0';
  } else if (static_cast<size_t>(n) >= sizeof message) {
    // A cut message still ends in a newline: it replaces the character at index 510, just before
    // the terminator at 511.
    message[sizeof message - 2] = '\n';
  }
  return message;
}

}  // namespace

void zopLedReleaseTexts() { argumentTexts.clear(); }

// Returns NULL on success, otherwise the error text. Elements built and named before an error are
// not undone.
char* ZopLoad(const char* filename) {
  if (!filename) filename = "";
  FILE* file = std::fopen(filename, "r");
  struct stat info;
  if (file && (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode))) {
    std::fclose(file);  // a folder opens but cannot be read
    file = nullptr;
  }
  if (!file) {
    char detail[kDetailSize];
    std::snprintf(detail, sizeof detail, "cannot open file %s", filename);
    return report(filename, 0, detail);
  }
  // Declared outside the try block so the handler can still ask it for the line where reading
  // stopped.
  Parser parser(file);
  char* result = nullptr;
  try {
    parser.file();
  } catch (const LedError& e) {
    result = report(filename, parser.line(), e.detail.c_str());
  }
  std::fclose(file);
  return result;
}
