// Creation of elements by class name: built-in names first, then the user classes.
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "zopattrib.h"
#include "zopclass.h"
#include "zopconstruct.h"
#include "zophandle.h"

namespace {

// Turns a class name into an element by trying a fixed table of constructors and then, for other
// names, the class registry. The public functions all end in ZopCreateWithChildArray; the variadic
// one first gathers its children into a null-terminated array. Each table entry decides whether it
// takes no children, the first or the whole list. A built-in name wins over a user class of the
// same name.
constexpr size_t kMaxClassName = 29;

// Serves the classes that hold one child: later entries are ignored, and a null or empty array
// gives null.
Zhandle* firstOf(void** children) {
  return children ? static_cast<Zhandle*>(children[0]) : nullptr;
}

Zhandle** asElements(void** children) { return reinterpret_cast<Zhandle**>(children); }

struct ByName {
  const char* name;
  Zhandle* (*make)(void** children);
};

constexpr ByName kBuiltins[] = {
    {"dialog", [](void** c) { return ZopDialog(firstOf(c)); }},
    {"canvas", [](void**) { return ZopCanvas(nullptr); }},
    {"button", [](void**) { return ZopButton(nullptr, nullptr); }},
    {"toggle", [](void**) { return ZopToggle(nullptr, nullptr); }},
    {"label", [](void**) { return ZopLabel(nullptr); }},
    {"frame", [](void** c) { return ZopFrame(firstOf(c)); }},
    {"list", [](void**) { return ZopList(nullptr); }},
    {"multiline", [](void**) { return ZopMultiline(nullptr); }},
    {"text", [](void**) { return ZopText(nullptr); }},
    {"user", [](void**) { return ZopUser(); }},
    {"fill", [](void**) { return ZopFill(); }},
    {"separator", [](void**) { return ZopSeparator(); }},
    {"item", [](void**) { return ZopItem(nullptr, nullptr); }},
    {"hbox", [](void** c) { return zopHboxFromArray(asElements(c)); }},
    {"zbox", [](void** c) { return zopZboxFromArray(asElements(c)); }},
    {"vbox", [](void** c) { return zopVboxFromArray(asElements(c)); }},
    {"menu", [](void** c) { return zopMenuFromArray(asElements(c)); }},
    {"radio", [](void** c) { return ZopRadio(firstOf(c)); }},
    {"submenu", [](void** c) { return ZopSubmenu(nullptr, firstOf(c)); }},
};

}  // namespace

Zhandle* ZopCreateWithChildArray(const char* classname, void** children) {
  if (!classname) return nullptr;
  size_t length = std::strlen(classname);
  // A name of 29 characters is accepted and one of 30 is refused, before either lookup.
  if (length < 1 || length > kMaxClassName) return nullptr;
  for (const ByName& b : kBuiltins)
    if (zopStrCaseCompare(classname, b.name) == 0) return b.make(children);
  std::string lower(classname);
  // The registry is asked for the lower-case name, so "Timer" is sought as "timer". The cast to
  // unsigned char matters because tolower is undefined for most negative values.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Zclass* cls = zopClassFind(lower.c_str());
  return cls ? zopMethodCreate(cls, children) : nullptr;
}

Zhandle* ZopCreate(const char* classname) { return ZopCreateWithChildArray(classname, nullptr); }

Zhandle* ZopCreateWithChildren(const char* classname, ...) {
  std::vector<void*> children;
  va_list args;
  va_start(args, classname);
  for (void* child = va_arg(args, void*); child; child = va_arg(args, void*)) children.push_back(child);
  va_end(args);
  if (children.empty()) return ZopCreateWithChildArray(classname, nullptr);
  // The gathering loop stops at the null without storing it, so the terminator is added here,
  // before data() is taken, as growth can move the array.
  children.push_back(nullptr);
  return ZopCreateWithChildArray(classname, children.data());
}
