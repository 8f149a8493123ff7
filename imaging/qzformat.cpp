// The format registry: factories in registration order (the probe order), lookups by name and
// opening an existing file by probing its extension's formats first, then all others.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "qzfile.h"
#include "qzformats.h"

namespace {
// Keeps one table of factories for the whole program and answers questions about a format by
// building a throwaway object and asking it. The lookups fill the table with the built-ins on
// first use, then walk it by index. Functions that take a format name go through qzFormatCreate.
// Each object sits in a FormatPtr, which deletes it on return unless it is released to the caller,
// who then owns it.
constexpr int kMaxFormats = 50;
qzFormatFactory factories[kMaxFormats];
int factoryCount = 0;
bool builtinsRegistered = false;

// The built-in formats in probe order.
constexpr void (*kBuiltins[])() = {
    qzFormatRegisterTIFF, qzFormatRegisterJPEG, qzFormatRegisterPNG, qzFormatRegisterGIF,
    qzFormatRegisterBMP,  qzFormatRegisterRAS,  qzFormatRegisterLED, qzFormatRegisterSGI,
    qzFormatRegisterPCX,  qzFormatRegisterTGA,  qzFormatRegisterPNM, qzFormatRegisterICO,
    qzFormatRegisterKRN,
};

void ensureBuiltins() {
  if (builtinsRegistered) return;
  // Set before the loop, so a registration function that came back here would return at once
  // instead of starting the loop again.
  builtinsRegistered = true;
  for (auto reg : kBuiltins) reg();
}

struct Destroy {
  void operator()(qzFileFormatBase* f) const { delete f; }
};
using FormatPtr = std::unique_ptr<qzFileFormatBase, Destroy>;

// The result is empty when the slot or the factory yields null, so callers test it before use.
FormatPtr create(int k) { return FormatPtr(factories[k] ? factories[k]() : nullptr); }

// Static storage behind the pointers handed out by qzFormatList; the next call overwrites the
// text.
char listNames[kMaxFormats][50];
char compressionNames[kMaxFormats][50];

void copyText(char* out, const char* text) {
  if (!out) return;
  std::strcpy(out, text ? text : "");
}
}  // namespace

// Does not pull in the built-ins, so a factory registered before the first lookup gets an earlier
// slot and is probed ahead of them. A null factory, or one beyond the 50 slots, is dropped
// silently.
void qzFormatRegister(qzFormatFactory factory) {
  if (factoryCount < kMaxFormats && factory) factories[factoryCount++] = factory;
}

void qzFormatRegisterAll() { ensureBuiltins(); }

// Scans backwards for the last dot and returns a lower-case copy that the caller must free:
// "a/b.TAR.GZ" gives "gz". A separator met first means no extension, so "dir.x/file" gives null,
// as does a name whose only dot is its first character.
char* qzFileGetExtension(const char* name) {
  if (!name) return nullptr;
  size_t n = std::strlen(name);
  for (size_t i = n; i-- > 0;) {
    char c = name[i];
    if (c == '\\' || c == '/') return nullptr;
    if (c == '.') {
      if (i == 0) return nullptr;
      char* ext = qzStrDup(name + i + 1);
      if (ext)
        for (char* p = ext; *p; ++p)
          if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
      return ext;
    }
  }
  return nullptr;
}

qzFileFormatBase* qzFormatCreate(const char* format) {
  ensureBuiltins();
  if (!format) return nullptr;
  for (int k = 0; k < factoryCount; ++k) {
    FormatPtr f = create(k);
    if (f && qzStrEqual(f->formatName, format)) return f.release();
  }
  return nullptr;
}

qzFileFormatBase* qzFormatOpenFile(const char* name, int* error) {
  ensureBuiltins();
  // Remembers the formats tried by extension so the second pass does not open the file with them
  // again.
  bool marks[kMaxFormats] = {};
  int code = QZ_ERR_FORMAT;
  // A descriptor or handle of the memory and sub-file modules has no extension.
  char* ext = qzBinFileSourceIsName() ? qzFileGetExtension(name) : nullptr;
  std::unique_ptr<char, decltype(&std::free)> extension(ext, &std::free);
  if (extension) {
    for (int k = 0; k < factoryCount; ++k) {
      FormatPtr f = create(k);
      // This is a substring test, so "tif" also matches a list that only holds "tiff".
      if (!f || !std::strstr(f->extensions, extension.get())) continue;
      marks[k] = true;
      int answer = f->Open(name);
      if (answer == QZ_ERR_NONE) {
        if (error) *error = 0;
        return f.release();
      }
      // These answers end the search, since the file could not be opened or a format matching the
      // extension rejected its compression. Other errors let the next format try.
      if (answer == QZ_ERR_OPEN || answer == QZ_ERR_ACCESS || answer == QZ_ERR_COMPRESS) {
        if (error) *error = answer;
        return nullptr;
      }
    }
  }
  for (int k = 0; k < factoryCount; ++k) {
    if (marks[k]) continue;
    FormatPtr f = create(k);
    if (!f) continue;
    int answer = f->Open(name);
    if (answer == QZ_ERR_NONE) {
      if (error) *error = 0;
      return f.release();
    }
    // Here a compression error does not stop the probing, unlike in the first pass, because the
    // extension gave no hint that this format is the right one.
    if (answer == QZ_ERR_OPEN || answer == QZ_ERR_ACCESS) {
      code = answer;
      break;
    }
  }
  if (error) *error = code;
  return nullptr;
}

qzFileFormatBase* qzFormatNewFile(const char* name, const char* format, int* error) {
  FormatPtr f(qzFormatCreate(format));
  if (!f) {
    if (error) *error = QZ_ERR_FORMAT;
    return nullptr;
  }
  int answer = f->New(name);
  // Written on success too, when it holds QZ_ERR_NONE. On failure the format object is deleted on
  // return.
  if (error) *error = answer;
  return answer == QZ_ERR_NONE ? f.release() : nullptr;
}

int qzFormatList(const char** names, int* count) {
  ensureBuiltins();
  int n = 0;
  for (int k = 0; k < factoryCount; ++k) {
    FormatPtr f = create(k);
    if (!f) continue;
    std::strncpy(listNames[n], f->formatName, 49);
    // strncpy leaves no terminator when the name fills all 49 characters.
    listNames[n][49] = '\0';
    if (names) names[n] = listNames[n];
    ++n;
  }
  if (count) *count = n;
  return n;
}

int qzFormatInfo(const char* format, char* description, char* extensions, int* canSequence) {
  FormatPtr f(qzFormatCreate(format));
  if (!f) return QZ_ERR_FORMAT;
  copyText(description, f->description);
  copyText(extensions, f->extensions);
  if (canSequence) *canSequence = f->canSequence;
  return QZ_ERR_NONE;
}

int qzFormatCompressions(const char* format, const char** names, int* count, int colorMode,
                         int dataType) {
  FormatPtr f(qzFormatCreate(format));
  if (!f) return QZ_ERR_FORMAT;
  int n = 0;
  for (int i = 0; i < f->compressionCount && n < kMaxFormats; ++i) {
    const char* name = f->compressionNames[i];
    // A value of -1 for either argument turns the filter off and lists all compressions, up to the
    // 50 buffer rows.
    if (colorMode != -1 && dataType != -1 && f->CanWrite(name, colorMode, dataType) != 0) continue;
    std::strncpy(compressionNames[n], name, 49);
    compressionNames[n][49] = '\0';
    if (names) names[n] = compressionNames[n];
    ++n;
  }
  if (count) *count = n;
  return QZ_ERR_NONE;
}

int qzFormatCanWriteImage(const char* format, const char* compression, int colorMode,
                          int dataType) {
  FormatPtr f(qzFormatCreate(format));
  if (!f) return QZ_ERR_FORMAT;
  return f->CanWrite(compression, colorMode, dataType);
}
