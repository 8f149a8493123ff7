// The mask compiler: pattern text to a chain of pattern elements behind a head node.
#include <cctype>
#include <cstdlib>
#include <new>

#include "zopmask.h"

namespace {

// Turns a mask pattern into a linked chain of nodes, each holding a repetition range and either
// one character or a character class. The head node matches no text itself; its kind only records
// whether a leading '$' switched completion off. run() links in whatever element() returns until
// the pattern ends. A syntax error or failed allocation unwinds to zopTextMaskCompile, which frees
// the partial chain through head() and returns null.
constexpr int kMaxDigits = 7;
constexpr int kMaxElements = 1024;

struct SyntaxError {};

class Compiler {
 public:
  explicit Compiler(const char* pattern) : p_(pattern) {}

  ZopTextMaskNode* run() {
    // Stored in the member before any parsing, so that the chain is still reachable for freeing
    // when a later step throws.
    head_ = newNode(ZOP_MASK_HEAD_COMPLETE);
    if (*p_ == '$') {
      head_->kind = ZOP_MASK_HEAD_NOCOMPLETE;
      p_++;
    }
    ZopTextMaskNode* last = head_;
    int elements = 0;
    while (*p_) {
      if (++elements > kMaxElements) throw SyntaxError{};
      // element() frees its own unfinished node when it throws, so the chain holds only complete
      // nodes.
      last->next = element();
      last = last->next;
    }
    return head_;
  }

  ZopTextMaskNode* head() const { return head_; }

 private:
  ZopTextMaskNode* newNode(int kind) {
    // The braces zero the node: next is null, and so is data.cls, which freeNode relies on when a
    // class allocation fails.
    auto* node = new ZopTextMaskNode{};
    node->kind = kind;
    return node;
  }

  int number() {
    int digits = 0, n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p_))) {
      // Seven digits stop at 9999999, so n cannot overflow an int.
      if (++digits > kMaxDigits) throw SyntaxError{};
      n = n * 10 + (*p_++ - '0');
    }
    if (!digits) throw SyntaxError{};
    return n;
  }

  // One pattern element with its optional repetition prefix.
  ZopTextMaskNode* element() {
    bool prefixed = false;
    int minimum = 1, maximum = 1;
    if (p_[0] == '\\' && p_[1] == '(') {
      p_ += 2;
      int n = number();
      if (*p_++ != '-') throw SyntaxError{};
      int m = number();
      if (*p_++ != ')') throw SyntaxError{};
      // The bounds may come in either order: "\(4-2)#" and "\(2-4)#" both ask for two to four
      // digits.
      minimum = n < m ? n : m;
      maximum = n < m ? m : n;
      prefixed = true;
    } else if (p_[0] == '\\' && std::isdigit(static_cast<unsigned char>(p_[1]))) {
      // A backslash before a digit is a count, not an escape: "\3#" takes zero to three digits.
      p_++;
      minimum = 0;
      maximum = number();
      prefixed = true;
    }
    // A repetition needs something to repeat, and an escaped character does not qualify: "\3\#" is
    // a syntax error.
    if (prefixed && (*p_ == '\0' || *p_ == ']' || *p_ == '\\')) throw SyntaxError{};

    ZopTextMaskNode* node = newNode(ZOP_MASK_CHAR);
    bool optional = true;  // '#', '@', '*' and classes may be absent when not prefixed
    try {
      switch (*p_) {
        case '#':
          p_++;
          // The kind is set before the class is allocated; if that throws, freeNode deletes a null
          // pointer, which does nothing.
          node->kind = ZOP_MASK_CLASS;
          node->data.cls = newClass();
          addRange(node->data.cls, '0', '9', 3);
          break;
        case '@':
          p_++;
          node->kind = ZOP_MASK_CLASS;
          node->data.cls = newClass();
          addRange(node->data.cls, 'a', 'z', 3);
          addRange(node->data.cls, 'A', 'Z', 3);
          break;
        case '*':
          p_++;
          node->data.character = 0;
          break;
        case '[':
          p_++;
          node->kind = ZOP_MASK_CLASS;
          node->data.cls = newClass();
          classBody(node->data.cls);
          break;
        case ']':
          throw SyntaxError{};
        case '\\':
          if (p_[1] == '\0') throw SyntaxError{};
          // The cast keeps bytes above 127 positive. The stored value cannot be 0, which is
          // reserved for "any character", because a NUL ends the pattern.
          node->data.character = static_cast<unsigned char>(p_[1]);
          p_ += 2;
          optional = false;
          break;
        default:
          node->data.character = static_cast<unsigned char>(*p_++);
          optional = false;
          break;
      }
    } catch (...) {
      freeNode(node);
      throw;
    }
    // A plain '#' thus takes zero or one digit, while "\(1-1)#" demands exactly one. Literal
    // characters stay mandatory.
    if (!prefixed && optional) minimum = 0;
    node->minimum = minimum;
    node->maximum = maximum;
    return node;
  }

  static ZopTextMaskClass* newClass() { return new ZopTextMaskClass{}; }

  static void addRange(ZopTextMaskClass* cls, int lo, int hi, int length) {
    // Each entry costs at least 1, so the length limit also keeps count within the lo and hi
    // arrays. "[@@@@@]" uses 5 * 6 = 30 of the 31; one more range would need 33 and throws.
    if (cls->length + length > ZopTextMaskClass::kMaxText) throw SyntaxError{};
    // Bounds are kept as signed char because the matcher compares that way; bytes above 127
    // therefore sort below the ASCII characters.
    cls->lo[cls->count] = static_cast<signed char>(lo);
    cls->hi[cls->count] = static_cast<signed char>(hi);
    cls->count++;
    cls->length += length;
  }

  void classBody(ZopTextMaskClass* cls) {
    // Only a leading '~' negates; further on it is an ordinary member of the class.
    if (*p_ == '~') {
      cls->negated = 1;
      p_++;
    }
    for (;;) {
      char c = *p_;
      // A class must be closed, and a '[' inside it has to be escaped.
      if (c == '\0' || c == '[') throw SyntaxError{};
      if (c == ']') {
        p_++;
        return;
      }
      if (c == '#') {
        addRange(cls, '0', '9', 3);
        p_++;
      } else if (c == '@') {
        addRange(cls, 'a', 'z', 3);
        addRange(cls, 'A', 'Z', 3);
        p_++;
      } else if (c == '\\') {
        if (p_[1] == '\0') throw SyntaxError{};
        addRange(cls, static_cast<unsigned char>(p_[1]), static_cast<unsigned char>(p_[1]), 1);
        p_ += 2;
      } else if (p_[1] == '-' && p_[2] != '\0' && p_[2] != ']' &&
                 static_cast<signed char>(p_[2]) >= static_cast<signed char>(c)) {
        addRange(cls, static_cast<unsigned char>(c), static_cast<unsigned char>(p_[2]), 3);
        p_ += 3;
      } else {
        // A descending range lands here and loses its meaning as a range: "z-a" adds the three
        // single characters 'z', '-' and 'a'.
        addRange(cls, static_cast<unsigned char>(c), static_cast<unsigned char>(c), 1);
        p_++;
      }
    }
  }

 public:
  static void freeNode(ZopTextMaskNode* node) {
    // The union holds a pointer only for class nodes; in the other kinds the same storage may be a
    // character code.
    if (node->kind == ZOP_MASK_CLASS) delete node->data.cls;
    delete node;
  }

 private:
  const char* p_;
  ZopTextMaskNode* head_ = nullptr;
};

}  // namespace

void zopTextMaskFree(ZopTextMaskNode* mask) {
  while (mask) {
    ZopTextMaskNode* next = mask->next;
    Compiler::freeNode(mask);
    mask = next;
  }
}

// Null comes back alike for a null pattern, a malformed one and exhausted memory. An empty pattern
// gives a lone head, which matches only the empty text. The caller releases the chain with
// zopTextMaskFree.
ZopTextMaskNode* zopTextMaskCompile(const char* pattern) {
  if (!pattern) return nullptr;
  // Declared outside the try block so that head() can still be asked after a throw.
  Compiler compiler(pattern);
  try {
    return compiler.run();
  } catch (const SyntaxError&) {
  } catch (const std::bad_alloc&) {
  }
  zopTextMaskFree(compiler.head());
  return nullptr;
}
