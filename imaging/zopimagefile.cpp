// Loading an image file into a toolkit image element (reduced to at most 256 colours) and saving
// an image element to a file in a named format, with the error messages in both languages.
#include "zopimagefile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <win32/kernel.h>

#include "qzcounter.h"
#include "qzfile.h"
#include "qzquantize.h"
#include "zop.h"
#include "zophandle.h"

namespace {
struct Message {
  const char* english;
  const char* portuguese;  // Windows-1252
};
constexpr Message kMessages[] = {
    {"Unknown Error.\n", "Erro Desconhecido.\n"},
    {"Error Opening File.\n", "Erro Abrindo Arquivo.\n"},
    {"Error Accessing File.\n", "Erro Acessando Arquivo.\n"},
    {"Invalid Format.\n", "Formato Inv\xE1lido.\n"},
    {"Image type not Suported.\n", "Tipo de Imagem n\xE3o Suportado.\n"},
    {"Invalid or unsupported compression.\n", "Compress\xE3o Inv\xE1lida ou n\xE3o Suportada.\n"},
    {"Insuficient memory.\n", "Mem\xF3ria Insuficiente.\n"},
};

// Reads a colour text's three numbers; missing ones are 0 and each keeps its low byte.
qzColor parseColour(const char* text) {
  long v[3] = {0, 0, 0};
  const char* p = text;
  for (int k = 0; k < 3; ++k) {
    char* end;
    long x = std::strtol(p, &end, 10);
    if (end == p) break;
    v[k] = x;
    p = end;
  }
  return qzColorEncode(static_cast<int>(v[0] & 0xFF), static_cast<int>(v[1] & 0xFF),
                       static_cast<int>(v[2] & 0xFF));
}
}  // namespace

void zopShowImageError(int code) {
  const Message& m = code >= 1 && code <= 6 ? kMessages[code] : kMessages[0];
  const char* language = ZopGetLanguage();
  bool english = language && std::strcmp(language, "ENGLISH") == 0;
  ZopMessage("Error", english ? m.english : m.portuguese);
}

Zhandle* ZopLoadImage(const char* name) {
  qzCounterCallback previous = qzCounterSetCallback(nullptr, nullptr);
  int code = QZ_ERR_NONE;
  Zhandle* element = nullptr;
  unsigned char* buffer = nullptr;
  qzFile* file = qzFileOpen(name, &code);
  int width = 0, height = 0, mode = 0, type = 0;
  if (file) code = qzFileReadImageInfo(file, 0, &width, &height, &mode, &type);
  if (file && code == QZ_ERR_NONE) {
    mode = qzColorModeToBitmap(mode);
    int64_t size = qzImageDataSize(width, height, mode, QZ_BYTE);
    buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (buffer) {
      code = qzFileReadImageData(file, buffer, 1, QZ_TOPDOWN);
      qzColor palette[256];
      int count = 0;
      if (code == QZ_ERR_NONE) {
        if (mode == QZ_RGB) {
          const int64_t n = int64_t(width) * height;
          count = 256;
          code = qzConvertRGB2Map(width, height, buffer, buffer + n, buffer + 2 * n, buffer, &count,
                                  palette);
        } else {
          qzFileGetPalette(file, palette, &count);
        }
      }
      if (code == QZ_ERR_NONE) {
        element = ZopImage(static_cast<unsigned>(width), static_cast<unsigned>(height), buffer);
        if (!element) code = QZ_ERR_MEM;
      }
      if (element) {
        char index[12], colour[32];
        for (int i = 0; i < count; ++i) {
          unsigned char r, g, b;
          qzColorDecode(&r, &g, &b, palette[i]);
          std::snprintf(index, sizeof index, "%d", i);
          std::snprintf(colour, sizeof colour, "%d %d %d", r, g, b);
          ZopStoreAttribute(element, index, colour);
        }
        if (const auto* t = static_cast<const unsigned char*>(
                qzFileGetAttributeTyped(file, "TransparencyIndex", QZ_BYTE, 1))) {
          std::snprintf(index, sizeof index, "%d", *t);
          ZopSetAttribute(element, index, "BGCOLOR");
        }
      }
    }
  }
  qzCounterSetCallback(nullptr, previous);
  if (file) qzFileClose(file);
  std::free(buffer);
  if (code != QZ_ERR_NONE) zopShowImageError(code);
  return element;
}

namespace {
// Where a save writes before its file takes the place of the target: a new file in the target's
// folder, so that the final rename stays on one file system.
std::string createTemporary(const char* target) {
  std::string folder(target);
  const size_t slash = folder.find_last_of('/');
  folder.erase(slash == std::string::npos ? 0 : slash + 1);
  static unsigned serial = 0;
  for (int tries = 0; tries < 100; ++tries) {
    char base[40];
    std::snprintf(base, sizeof base, ".zk%lx-%u.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                  serial++);
    std::string path = folder + base;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return path;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return {};
}

// Writes the element's pixels and colours through an open handle; answers the first error.
int writeImage(qzFile* file, Zhandle* element, unsigned char* pixels, int width, int height) {
  qzColor palette[256];
  int count = 0;
  char index[12];
  for (; count < 256; ++count) {
    std::snprintf(index, sizeof index, "%d", count);
    const char* value = ZopGetAttribute(element, index);
    if (!value) break;
    if (std::strcmp(value, "BGCOLOR") == 0) {
      unsigned char t = static_cast<unsigned char>(count);
      qzFileSetAttribute(file, "TransparencyIndex", QZ_BYTE, 1, &t);
      palette[count] = qzColorEncode(0, 0, 0);
    } else {
      palette[count] = parseColour(value);
    }
  }
  qzFileSetPalette(file, palette, count);
  int code = qzFileWriteImageInfo(file, width, height, QZ_MAP | QZ_TOPDOWN, QZ_BYTE);
  if (code == QZ_ERR_NONE) code = qzFileWriteImageData(file, pixels);
  return code;
}

int failSave(int code) {
  zopShowImageError(code);
  return 1;
}
}  // namespace

// A save never harms the file it replaces: the format is asked first whether it writes map
// images, the image goes to a temporary file beside the target, and only a complete file is
// renamed over it (keeping its permissions). A device such as a terminal is written in place.
int ZopSaveImage(Zhandle* element, const char* name, const char* format) {
  int code = qzFormatCanWriteImage(format, "", QZ_MAP | QZ_TOPDOWN, QZ_BYTE);
  if (code != QZ_ERR_NONE) return failSave(code);
  int width = 0, height = 0;
  auto* pixels = static_cast<unsigned char*>(zopGetImagePixels(element));
  if (!pixels || !zopGetImageSize(element, &width, &height)) return failSave(QZ_ERR_DATA);
  const DWORD attributes = GetFileAttributesA(name);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    return failSave(QZ_ERR_OPEN);
  const bool inPlace = exists && (attributes & FILE_ATTRIBUTE_DEVICE);
  std::string temporary = inPlace ? std::string(name) : createTemporary(name);
  if (temporary.empty()) return failSave(QZ_ERR_OPEN);
  const int failuresBefore = qzBinFileWriteFailures();
  qzFile* file = qzFileNew(temporary.c_str(), format, &code);
  if (file) {
    code = writeImage(file, element, pixels, width, height);
    qzFileClose(file);
    if (code == QZ_ERR_NONE && qzBinFileWriteFailures() != failuresBefore) code = QZ_ERR_ACCESS;
  }
  if (!inPlace) {
    if (code == QZ_ERR_NONE) {
      const BOOL moved = exists ? ReplaceFileA(name, temporary.c_str(), nullptr, 0, nullptr, nullptr)
                                : MoveFileExA(temporary.c_str(), name, MOVEFILE_REPLACE_EXISTING);
      if (!moved) code = QZ_ERR_ACCESS;
    }
    if (code != QZ_ERR_NONE) DeleteFileA(temporary.c_str());
  }
  if (code != QZ_ERR_NONE) zopShowImageError(code);
  return code != QZ_ERR_NONE;
}
