// The TIFF format through libtiff, opened on the binary-file layer with client procedures: several
// images (one per directory), strips and tiles, contiguous and separate planes, extra samples,
// the photometric interpretations and sample formats the imaging library has modes and types
// for, every compression the library encodes or decodes, and a fixed set of tags as attributes.
// The library's messages are never shown.
#include <tiffio.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzformatbinary.h"
#include "qzformats.h"

namespace {
constexpr int kCompressionCount = 15;
constexpr const char* qzTiffCompressionNames[kCompressionCount] = {
    "NONE", "CCITTRLE", "CCITTFAX3", "CCITTFAX4", "LZW", "JPEG", "NEXT", "CCITTRLEW",
    "RLE", "THUNDERSCAN", "PIXARLOG", "DEFLATE", "ADOBEDEFLATE", "SGILOG", "SGILOG24"};
constexpr uint16_t qzTiffCompressionCodes[kCompressionCount] = {
    COMPRESSION_NONE,     COMPRESSION_CCITTRLE, COMPRESSION_CCITTFAX3,    COMPRESSION_CCITTFAX4,
    COMPRESSION_LZW,      COMPRESSION_JPEG,     COMPRESSION_NEXT,         COMPRESSION_CCITTRLEW,
    COMPRESSION_PACKBITS, COMPRESSION_THUNDERSCAN, COMPRESSION_PIXARLOG, COMPRESSION_DEFLATE,
    COMPRESSION_ADOBE_DEFLATE, COMPRESSION_SGILOG, COMPRESSION_SGILOG24};
constexpr uint16_t kNoCompression = 0xFFFF;

// Bytes the library may allocate at once for one file, and the tile row buffer's limit.
constexpr tmsize_t kMaxLibraryAlloc = tmsize_t(QZ_MAX_DATA);
constexpr int64_t kMaxTileRowBytes = int64_t(1) << 28;

int qzTiffCompressionIndex(uint16_t code) {
  for (int i = 0; i < kCompressionCount; ++i)
    if (qzTiffCompressionCodes[i] == code) return i;
  return -1;
}

uint16_t qzTiffDefaultCompression(int mode, int type) {
  switch (qzColorSpace(mode)) {
    case QZ_BINARY: return COMPRESSION_CCITTRLE;
    case QZ_MAP: return COMPRESSION_PACKBITS;
    case QZ_YCBCR:
      if (type == QZ_BYTE) return COMPRESSION_JPEG;
      break;
    case QZ_XYZ:  // LogLuv holds floats only
      if (type == QZ_FLOAT) return COMPRESSION_SGILOG;
      break;
    default: break;
  }
  return type == QZ_FLOAT || type == QZ_CFLOAT ? COMPRESSION_NONE : COMPRESSION_LZW;
}

uint16_t qzTiffCompressionFromName(const char* name, int mode, int type) {
  if (!name || !name[0]) return qzTiffDefaultCompression(mode, type);
  for (int i = 0; i < kCompressionCount; ++i)
    if (std::strcmp(name, qzTiffCompressionNames[i]) == 0) return qzTiffCompressionCodes[i];
  return kNoCompression;
}

// Sample formats and bits per sample read as data types, with the line-buffer settings: the
// switch-type flag, and complex integers of 16 (mode 1) or 32 bits (mode 2) widened to floats.
struct SampleRow {
  uint16_t format;
  int bits, type, switchType, complexMode;
};
constexpr SampleRow kSampleTable[] = {
    {SAMPLEFORMAT_UINT, 8, QZ_BYTE, 0, 0},          {SAMPLEFORMAT_UINT, 16, QZ_USHORT, 0, 0},
    {SAMPLEFORMAT_UINT, 32, QZ_INT, 1, 0},          {SAMPLEFORMAT_INT, 8, QZ_BYTE, 1, 0},
    {SAMPLEFORMAT_INT, 16, QZ_USHORT, 1, 0},        {SAMPLEFORMAT_INT, 32, QZ_INT, 0, 0},
    {SAMPLEFORMAT_IEEEFP, 32, QZ_FLOAT, 0, 0},      {SAMPLEFORMAT_IEEEFP, 64, QZ_FLOAT, 1, 0},
    {SAMPLEFORMAT_COMPLEXINT, 32, QZ_CFLOAT, 0, 1}, {SAMPLEFORMAT_COMPLEXINT, 64, QZ_CFLOAT, 0, 2},
    {SAMPLEFORMAT_COMPLEXIEEEFP, 64, QZ_CFLOAT, 0, 0}, {SAMPLEFORMAT_COMPLEXIEEEFP, 128, QZ_CFLOAT, 1, 0},
};

// The tags kept as attributes. Kinds: 0 one 32-bit integer; 1 a text (count -1: counted
// bytes); 2 one 16-bit value; 3 two 16-bit values; 4 floats (count n: n of them, 0: one);
// 5 doubles held as floats (count -1: a counted array, 0: one).
struct TagRow {
  const char* name;
  uint32_t tag;
  int kind, count;
};
constexpr TagRow qzTiffTagTable[] = {
    {"ReferenceBlackWhite", TIFFTAG_REFERENCEBLACKWHITE, 4, 6},
    {"WhitePoint", TIFFTAG_WHITEPOINT, 4, 2},
    {"PrimaryChromaticities", TIFFTAG_PRIMARYCHROMATICITIES, 4, 6},
    {"YCbCrCoefficients", TIFFTAG_YCBCRCOEFFICIENTS, 4, 3},
    {"YCbCrSubSampling", TIFFTAG_YCBCRSUBSAMPLING, 3, 0},
    {"YCbCrPositioning", TIFFTAG_YCBCRPOSITIONING, 2, 0},
    {"DocumentName", TIFFTAG_DOCUMENTNAME, 1, 0},
    {"PageNumber", TIFFTAG_PAGENUMBER, 3, 0},
    {"PageName", TIFFTAG_PAGENAME, 1, 0},
    {"XPosition", TIFFTAG_XPOSITION, 4, 0},
    {"YPosition", TIFFTAG_YPOSITION, 4, 0},
    {"InkSet", TIFFTAG_INKSET, 2, 0},
    {"NumberOfInks", TIFFTAG_NUMBEROFINKS, 2, 0},
    {"TargetPrinter", TIFFTAG_TARGETPRINTER, 1, 0},
    {"DotRange", TIFFTAG_DOTRANGE, 3, 0},
    {"StoNits", TIFFTAG_STONITS, 5, 0},
    {"SMinSampleValue", TIFFTAG_SMINSAMPLEVALUE, 5, 0},
    {"SMaxSampleValue", TIFFTAG_SMAXSAMPLEVALUE, 5, 0},
    {"HalftoneHints", TIFFTAG_HALFTONEHINTS, 3, 0},
    {"SubfileType", TIFFTAG_SUBFILETYPE, 0, 0},
    {"Description", TIFFTAG_IMAGEDESCRIPTION, 1, 0},
    {"Author", TIFFTAG_ARTIST, 1, 0},
    {"Copyright", TIFFTAG_COPYRIGHT, 1, 0},
    {"DateTime", TIFFTAG_DATETIME, 1, 0},
    {"Make", TIFFTAG_MAKE, 1, 0},
    {"Model", TIFFTAG_MODEL, 1, 0},
    {"Software", TIFFTAG_SOFTWARE, 1, 0},
    {"HostComputer", TIFFTAG_HOSTCOMPUTER, 1, 0},
    {"GeoTiePoints", 33922, 5, -1},
    {"GeoTransMatrix", 34264, 5, -1},
    {"IntergraphMatrix", 33920, 5, -1},
    {"GeoPixelScale", 33550, 5, -1},
    {"GeoDoubleParams", 34736, 5, -1},
    {"GeoASCIIParams", 34737, 1, -1},
};

// The geographic tags are unknown to the library: they are declared to every file it opens, with
// 32-bit counts, so that they can be read and written alike.
TIFFFieldInfo geoFields[] = {
    {33922, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoTiePoints")},
    {34264, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoTransMatrix")},
    {33920, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("IntergraphMatrix")},
    {33550, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoPixelScale")},
    {34736, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoDoubleParams")},
    {34737, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_ASCII, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoASCIIParams")},
};
TIFFExtendProc parentExtender = nullptr;

void extendTags(TIFF* tiff) {
  for (TIFFFieldInfo& field : geoFields)
    if (!TIFFFindField(tiff, field.field_tag, TIFF_ANY)) TIFFMergeFieldInfo(tiff, &field, 1);
  if (parentExtender) parentExtender(tiff);
}

int silentHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Client procedures over a qzBinFile, the client data of the library's record. Reads and writes
// move at most 1 GiB per call of the binary-file layer.
template <int (*move)(qzBinFile*, void*, int, int)>
tmsize_t qzTiffTransfer(thandle_t client, void* buffer, tmsize_t size) {
  auto* bin = static_cast<qzBinFile*>(client);
  tmsize_t done = 0;
  while (done < size) {
    const int chunk = size - done > (1 << 30) ? (1 << 30) : int(size - done);
    const int n = move(bin, static_cast<char*>(buffer) + done, chunk, 1);
    if (n > 0) done += n;
    if (n < chunk) break;
  }
  return done;
}
constexpr TIFFReadWriteProc qzTiffRead = qzTiffTransfer<qzBinFileRead>;
constexpr TIFFReadWriteProc qzTiffWrite = qzTiffTransfer<qzBinFileWrite>;

// The answer is always where the file stands, so a refused seek shows as a position other than
// the one asked for. Offsets from the current position or the end arrive as unsigned numbers.
toff_t qzTiffSeek(thandle_t client, toff_t offset, int whence) {
  auto* bin = static_cast<qzBinFile*>(client);
  const auto relative = static_cast<int64_t>(offset);
  switch (whence) {
    case SEEK_SET:
      if (offset <= toff_t(INT64_MAX)) qzBinFileSeekTo(bin, relative);
      break;
    case SEEK_CUR: qzBinFileSeekOffset(bin, relative); break;
    case SEEK_END: qzBinFileSeekFrom(bin, relative); break;
    default: break;
  }
  return static_cast<toff_t>(qzBinFileTell(bin));
}

int qzTiffClose(thandle_t client) {
  qzBinFileClose(static_cast<qzBinFile*>(client));
  return 0;
}

toff_t qzTiffSize(thandle_t client) {
  const int64_t size = qzBinFileSize(static_cast<qzBinFile*>(client));
  return size < 0 ? 0 : toff_t(size);
}

// No mapping: the library always reads through qzTiffRead.
int qzTiffMap(thandle_t, void**, toff_t*) { return 0; }
void qzTiffUnmap(thandle_t, void*, toff_t) {}

// Opens the library on an open binary file, which is its client data (the library's own form:
// a pointer never fits its integer file number). On failure the binary file is closed.
TIFF* qzTiffBinFileOpen(qzBinFile* bin, const char* name, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) {
    qzBinFileClose(bin);
    return nullptr;
  }
  TIFFOpenOptionsSetErrorHandlerExtR(options, silentHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, silentHandler, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAlloc);
  // A memory descriptor or a file handle is no text: the library gets a label instead.
  TIFF* tiff = TIFFClientOpenExt(qzBinFileSourceIsName() ? name : "memory", mode, bin, qzTiffRead,
                                 qzTiffWrite, qzTiffSeek, qzTiffClose, qzTiffSize, qzTiffMap,
                                 qzTiffUnmap, options);
  TIFFOpenOptionsFree(options);
  if (!tiff) qzBinFileClose(bin);
  return tiff;
}

TIFF* qzTiffOpen(const char* name, const char* mode) {
  qzBinFile* bin = mode[0] == 'r' ? qzBinFileOpen(name) : qzBinFileNew(name);
  return bin ? qzTiffBinFileOpen(bin, name, mode) : nullptr;
}

// Complex samples of two 16-bit (mode 1) or two 32-bit (mode 2) integers become pairs of floats:
// 2 x n values in place, the narrower ones from the end backwards.
void qzTiffComplexToFloat(unsigned char* line, int64_t n, int mode) {
  if (mode == 1) {
    for (int64_t i = 2 * n; i-- > 0;) {
      int16_t v;
      std::memcpy(&v, line + 2 * i, 2);
      const float f = v;
      std::memcpy(line + 4 * i, &f, 4);
    }
  } else if (mode == 2) {
    for (int64_t i = 0; i < 2 * n; ++i) {
      int32_t v;
      std::memcpy(&v, line + 4 * i, 4);
      const float f = float(v);
      std::memcpy(line + 4 * i, &f, 4);
    }
  }
}

// a* and b* between signed form (in the file) and offset form (in the imaging library): the same
// shift by half the range in both directions. Packed pixels of `stride` samples have a* and b* at
// 1 and 2; a stride of 1 is a line of the a* or b* plane, shifted whole.
void qzTiffLabOffset(unsigned char* line, int64_t width, int type, int stride) {
  const int first = stride == 1 ? 0 : 1, last = stride == 1 ? 0 : 2;
  for (int64_t i = 0; i < width; ++i)
    for (int k = first; k <= last; ++k) {
      const int64_t at = i * stride + k;
      if (type == QZ_BYTE) {
        line[at] = static_cast<unsigned char>(line[at] + 128);
      } else if (type == QZ_USHORT) {
        uint16_t v;
        std::memcpy(&v, line + 2 * at, 2);
        v = static_cast<uint16_t>(v + 0x8000);
        std::memcpy(line + 2 * at, &v, 2);
      }
    }
}

// Pixel i's first colour bytes move from i x pixel bytes to i x colour bytes.
void qzTiffStripExtraSamples(unsigned char* line, int64_t width, int colorBytes, int pixelBytes) {
  for (int64_t i = 1; i < width; ++i)
    std::memmove(line + i * colorBytes, line + i * pixelBytes, size_t(colorBytes));
}

class qzFileFormatTIFF : public qzFileFormatBinary {
  TIFF* tiff = nullptr;
  int minIsWhite = 0;
  int complexMode = 0;
  int cieLab = 0;
  int filePixelBytes = 0;
  int colorBytes = 0;
  // The tiles of one tile row across the image (of one plane for separate planes), side by side.
  unsigned char* tiles = nullptr;
  int tileCount = 0;
  uint32_t tileWidth = 0, tileLength = 0;
  int tileRowStart = 0;
  int64_t tileRowSize = 0, tileSize = 0;
  int64_t scanlineSize = 0;

 public:
  qzFileFormatTIFF()
      : qzFileFormatBinary("TIFF", "Tagged Image File Format", "*.tif;*.tiff;", qzTiffCompressionNames,
                           kCompressionCount, 1) {}

  int Open(const char* name) override {
    tiff = qzTiffOpen(name, "r");
    if (!tiff) return QZ_ERR_FORMAT;
    const int at = compressionIndex();
    if (at < 0) {
      Close();
      return QZ_ERR_COMPRESS;
    }
    std::strcpy(compression, qzTiffCompressionNames[at]);
    const tdir_t count = TIFFNumberOfDirectories(tiff);
    imageCount = count > tdir_t(INT_MAX) ? INT_MAX : int(count);
    return QZ_ERR_NONE;
  }

  int New(const char* name) override {
    tiff = qzTiffOpen(name, "w");
    return tiff ? QZ_ERR_NONE : QZ_ERR_OPEN;
  }

  void Close() override {
    freeTiles();
    if (tiff) TIFFClose(tiff);  // closes the binary file too
    tiff = nullptr;
    bin = nullptr;
  }

  void* Handle() override { return tiff; }

  int ReadImageInfo(int index) override {
    complexMode = minIsWhite = cieLab = filePixelBytes = colorBytes = 0;
    extraSize = 0;
    freeTiles();
    if (!TIFFSetDirectory(tiff, tdir_t(index))) return QZ_ERR_ACCESS;
    attributes->RemoveAll();
    const int at = compressionIndex();
    if (at < 0) return QZ_ERR_COMPRESS;
    std::strcpy(compression, qzTiffCompressionNames[at]);
    const uint16_t code = qzTiffCompressionCodes[at];
    uint32_t w = 0, h = 0;
    uint16_t photometric = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h) ||
        !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
      return QZ_ERR_FORMAT;
    if (w == 0 || h == 0) return QZ_ERR_DATA;
    if (w > uint32_t(QZ_MAX_SIDE) || h > uint32_t(QZ_MAX_SIDE)) return QZ_ERR_MEM;
    width = int(w), height = int(h);
    SetAttr("Photometric", QZ_USHORT, 1, &photometric);
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    const bool contiguous = planar != PLANARCONFIG_SEPARATE;
    int space;
    switch (photometric) {
      case PHOTOMETRIC_MINISWHITE: space = QZ_GRAY, minIsWhite = 1; break;
      case PHOTOMETRIC_MINISBLACK: case PHOTOMETRIC_MASK: case PHOTOMETRIC_LOGL: space = QZ_GRAY; break;
      case PHOTOMETRIC_RGB: space = QZ_RGB; break;
      case PHOTOMETRIC_PALETTE: space = QZ_MAP; break;
      case PHOTOMETRIC_SEPARATED: space = QZ_CMYK; break;
      case PHOTOMETRIC_YCBCR: space = QZ_YCBCR; break;
      case PHOTOMETRIC_CIELAB: space = QZ_LAB, cieLab = 1; break;
      case PHOTOMETRIC_ICCLAB: case PHOTOMETRIC_ITULAB: space = QZ_LAB; break;
      case PHOTOMETRIC_LOGLUV: space = QZ_XYZ; break;
      default: return QZ_ERR_DATA;
    }
    if (photometric == PHOTOMETRIC_LOGL || photometric == PHOTOMETRIC_LOGLUV)
      TIFFSetField(tiff, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    if (photometric == PHOTOMETRIC_YCBCR) {
      if (code == COMPRESSION_JPEG) {
        // The library's JPEG codec upsamples and converts to RGB itself.
        if (!contiguous) return QZ_ERR_DATA;
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        space = QZ_RGB;
      } else {
        uint16_t horizontal = 2, vertical = 2;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical);
        if (horizontal != 1 || vertical != 1) return QZ_ERR_DATA;  // subsampled blocks
      }
    }
    uint16_t bits = 1, samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (space == QZ_GRAY && bits == 1) space = QZ_BINARY;
    if (photometric == PHOTOMETRIC_MASK && (samples != 1 || bits != 1)) return QZ_ERR_DATA;
    if (space == QZ_MAP && (samples != 1 || bits > 8)) return QZ_ERR_DATA;
    int flags = contiguous && samples > 1 ? QZ_PACKED : 0;
    uint16_t extraCount = 0;
    uint16_t* extraValues = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraValues);
    if (extraCount == 1 && extraValues) {
      if (extraValues[0] <= EXTRASAMPLE_UNASSALPHA) flags |= QZ_ALPHA;
      SetAttr("ExtraSampleInfo", QZ_USHORT, 1, &extraValues[0]);
    }
    const int depth = qzColorModeDepth(space | flags);
    if (samples < depth) return QZ_ERR_DATA;
    if (int error = describeSamples(bits)) return error;
    // Samples beyond the mode's (extra samples, or more samples than the photometric has) are
    // dropped from each stored pixel.
    if (contiguous && samples > depth) {
      if (bits % 8) return QZ_ERR_DATA;
      filePixelBytes = bits / 8 * samples;
      colorBytes = bits / 8 * depth;
    }
    fileColorMode = space | flags;
    if (int code = qzImageCheckSize(width, height, fileColorMode, fileDataType)) return code;
    scanlineSize = TIFFScanlineSize64(tiff);
    if (scanlineSize <= 0 || scanlineSize > INT32_MAX / 4) return QZ_ERR_DATA;
    extraSize = int(scanlineSize);  // the stored line always fits the line buffer
    if (space == QZ_MAP) readColorMap(bits);
    if (TIFFIsTiled(tiff))
      if (int error = describeTiles(contiguous ? bits * samples : bits)) return error;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    if (orientation == ORIENTATION_TOPLEFT || orientation == ORIENTATION_TOPRIGHT ||
        orientation == ORIENTATION_LEFTTOP || orientation == ORIENTATION_RIGHTTOP)
      fileColorMode |= QZ_TOPDOWN;
    qzTiffReadAttributes();
    return QZ_ERR_NONE;
  }

  int ReadImageData(void* data) override {
    const int lines = qzFileLineBufferCount(this);
    qzCounterTotal(counter, lines, "Reading TIFF...");
    int line = 0, plane = 0;
    for (int k = 0; k < lines; ++k) {
      const tmsize_t answer = tiles ? qzTiffReadTiledLine(line, plane)
                                    : TIFFReadScanline(tiff, lineBuffer, uint32_t(line), uint16_t(plane));
      if (answer <= 0) return QZ_ERR_ACCESS;
      convertRead(plane);
      qzFileLineBufferRead(this, data, line, plane);
      if (!Step()) return QZ_ERR_COUNTER;
      qzFileLineBufferInc(this, &line, &plane);
    }
    return QZ_ERR_NONE;
  }

  int WriteImageInfo() override {
    fileColorMode = userColorMode;
    fileDataType = userDataType;
    cieLab = minIsWhite = 0;
    const int space = qzColorSpace(fileColorMode);
    const uint16_t code = qzTiffCompressionFromName(compression, fileColorMode, fileDataType);
    const int at = qzTiffCompressionIndex(code);
    if (at < 0) return QZ_ERR_COMPRESS;
    std::strcpy(compression, qzTiffCompressionNames[at]);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, code);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    const int samples = qzColorModeDepth(fileColorMode);
    const bool alpha = (fileColorMode & QZ_ALPHA) != 0;
    uint16_t photometric;
    switch (space) {
      case QZ_RGB: photometric = PHOTOMETRIC_RGB; break;
      case QZ_MAP: photometric = PHOTOMETRIC_PALETTE; break;
      case QZ_GRAY: case QZ_BINARY: photometric = PHOTOMETRIC_MINISBLACK; break;
      case QZ_CMYK: photometric = PHOTOMETRIC_SEPARATED; break;
      case QZ_YCBCR: photometric = PHOTOMETRIC_YCBCR; break;
      case QZ_LAB: photometric = PHOTOMETRIC_CIELAB; break;
      case QZ_XYZ: photometric = PHOTOMETRIC_LOGLUV; break;
      default: return QZ_ERR_DATA;
    }
    // RGB through JPEG is stored as Y'CbCr, converted by the library (three samples only).
    if (code == COMPRESSION_JPEG && photometric == PHOTOMETRIC_RGB && samples == 3) {
      photometric = PHOTOMETRIC_YCBCR;
      TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (const auto* refined = static_cast<const uint16_t*>(Attr("Photometric", QZ_USHORT, 1))) {
      if (photometric == PHOTOMETRIC_MINISBLACK &&
          (*refined == PHOTOMETRIC_MINISWHITE || (*refined == PHOTOMETRIC_MASK && space == QZ_BINARY)))
        photometric = *refined;
      if (photometric == PHOTOMETRIC_CIELAB && (*refined == PHOTOMETRIC_ICCLAB || *refined == PHOTOMETRIC_ITULAB))
        photometric = *refined;
    }
    cieLab = photometric == PHOTOMETRIC_CIELAB;
    // Min-is-white levels are stored inverted, so that they read back as written.
    minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (samples > 1) fileColorMode |= QZ_PACKED;
    if (const auto* q = static_cast<const int32_t*>(Attr("ZIPQuality", QZ_INT, 1)))
      if ((code == COMPRESSION_DEFLATE || code == COMPRESSION_ADOBE_DEFLATE) && *q >= 1 && *q <= 9)
        TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, int(*q));
    if (const auto* q = static_cast<const int32_t*>(Attr("JPEGQuality", QZ_INT, 1)))
      if (code == COMPRESSION_JPEG && *q >= 1 && *q <= 100) TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, int(*q));
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    fileColorMode |= QZ_TOPDOWN;
    static constexpr uint16_t kSampleFormats[] = {SAMPLEFORMAT_UINT, SAMPLEFORMAT_UINT, SAMPLEFORMAT_INT,
                                                  SAMPLEFORMAT_IEEEFP, SAMPLEFORMAT_COMPLEXIEEEFP};
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, kSampleFormats[fileDataType]);
    uint16_t bits = uint16_t(8 * qzDataTypeSize(fileDataType));
    if (space == QZ_BINARY) bits = 1, convertBits = 1;
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    if (photometric == PHOTOMETRIC_LOGLUV) TIFFSetField(tiff, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    if (alpha) {
      uint16_t kind = EXTRASAMPLE_UNASSALPHA;
      if (const auto* info = static_cast<const uint16_t*>(Attr("ExtraSampleInfo", QZ_USHORT, 1)))
        if (*info <= EXTRASAMPLE_UNASSALPHA) kind = *info;
      TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &kind);
    }
    if (space == QZ_MAP) writeColorMap();
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, uint32_t(-1)));
    qzTiffWriteAttributes(bits, samples, alpha ? 1 : 0);
    // Y'CbCr samples are given at full resolution (the library's JPEG conversion from RGB
    // subsamples by itself).
    if (photometric == PHOTOMETRIC_YCBCR && space == QZ_YCBCR)
      TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(1), uint16_t(1));
    return QZ_ERR_NONE;
  }

  int WriteImageData(void* data) override {
    const int lines = qzFileLineBufferCount(this);
    if (!std::strcmp(compression, "CCITTRLE") || !std::strcmp(compression, "CCITTFAX3")) avoidFullRunLines(data);
    qzCounterTotal(counter, lines, "Writing TIFF...");
    int line = 0, plane = 0;
    for (int k = 0; k < lines; ++k) {
      fillLine(data, line, plane);
      if (TIFFWriteScanline(tiff, lineBuffer, uint32_t(line), uint16_t(plane)) <= 0) return QZ_ERR_ACCESS;
      if (!Step()) return QZ_ERR_COUNTER;
      qzFileLineBufferInc(this, &line, &plane);
    }
    ++imageCount;
    return TIFFWriteDirectory(tiff) ? QZ_ERR_NONE : QZ_ERR_ACCESS;
  }

  int CanWrite(const char* name, int mode, int type) override {
    const int space = qzColorSpace(mode);
    if (space == QZ_LUV || space > QZ_XYZ) return QZ_ERR_DATA;
    if (type < QZ_BYTE || type > QZ_CFLOAT) return QZ_ERR_DATA;
    const uint16_t code = qzTiffCompressionFromName(name, mode, type);
    // NeXT and ThunderScan are decoded only; the library's word-aligned CCITT RLE encoder writes
    // lines its decoder does not read back.
    if (code == kNoCompression || code == COMPRESSION_NEXT || code == COMPRESSION_THUNDERSCAN ||
        code == COMPRESSION_CCITTRLEW || !TIFFIsCODECConfigured(code))
      return QZ_ERR_COMPRESS;
    switch (code) {
      case COMPRESSION_CCITTRLE: case COMPRESSION_CCITTFAX3: case COMPRESSION_CCITTFAX4:
        return space == QZ_BINARY ? QZ_ERR_NONE : QZ_ERR_COMPRESS;
      case COMPRESSION_JPEG:
        return type == QZ_BYTE && space != QZ_MAP && space != QZ_BINARY ? QZ_ERR_NONE : QZ_ERR_COMPRESS;
      case COMPRESSION_PIXARLOG: {
        // The library's Pixar log codec keeps pixels of three or four 8- or 16-bit samples only.
        const int depth = qzColorModeDepth(mode);
        return (type == QZ_BYTE || type == QZ_USHORT) && (depth == 3 || depth == 4) ? QZ_ERR_NONE
                                                                                 : QZ_ERR_COMPRESS;
      }
      case COMPRESSION_SGILOG: case COMPRESSION_SGILOG24:
        return space == QZ_XYZ && type == QZ_FLOAT ? QZ_ERR_NONE : QZ_ERR_COMPRESS;
      default:
        return QZ_ERR_NONE;
    }
  }

 private:
  // The stored form of one line of the caller's image.
  void fillLine(void* data, int line, int plane) {
    qzFileLineBufferWrite(this, data, line, plane);
    if (cieLab) qzTiffLabOffset(lineBuffer, width, fileDataType, qzColorModeDepth(fileColorMode));
    if (minIsWhite) invertLine();
  }

  // The library's one-dimensional CCITT decoder refuses a line whose width is a multiple of 32
  // and whose pixels alternate from a black one (one run more than it makes room for): an image
  // with such a line is stored as CCITT group 4, which the library reads back.
  void avoidFullRunLines(void* data) {
    if (width % 32) return;
    const int bytes = width / 8;
    for (int line = 0; line < height; ++line) {
      fillLine(data, line, 0);
      int k = 0;
      while (k < bytes && lineBuffer[k] == 0xAA) ++k;
      if (k == bytes) {
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        std::strcpy(compression, "CCITTFAX4");
        return;
      }
    }
  }

  int compressionIndex() {
    uint16_t code = COMPRESSION_NONE;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &code);
    return qzTiffCompressionIndex(code);
  }

  void freeTiles() {
    std::free(tiles);
    tiles = nullptr;
    tileCount = 0;
  }

  // Data type and line-buffer settings from the sample format and the bits per sample.
  int describeSamples(int bits) {
    uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    if (format == SAMPLEFORMAT_VOID) format = SAMPLEFORMAT_UINT;
    if (format == SAMPLEFORMAT_UINT && (bits == 1 || bits == 2 || bits == 4)) {
      fileDataType = QZ_BYTE, convertBits = bits;
      return QZ_ERR_NONE;
    }
    for (const SampleRow& row : kSampleTable)
      if (row.format == format && row.bits == bits) {
        fileDataType = row.type, switchType = row.switchType, complexMode = row.complexMode;
        return QZ_ERR_NONE;
      }
    return QZ_ERR_DATA;
  }

  void readColorMap(int bits) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) return;
    const int count = 1 << bits;
    qzColor colours[256];
    for (int k = 0; k < count; ++k) colours[k] = qzColorEncode(red[k] >> 8, green[k] >> 8, blue[k] >> 8);
    qzFileSetPalette(this, colours, count);
  }

  // 16-bit entries scale each component by 257, so readers that divide by 257 get it back.
  void writeColorMap() {
    uint16_t red[256] = {}, green[256] = {}, blue[256] = {};
    for (int k = 0; k < paletteCount && k < 256; ++k) {
      unsigned char r, g, b;
      qzColorDecode(&r, &g, &b, palette[k]);
      red[k] = uint16_t(r * 257), green[k] = uint16_t(g * 257), blue[k] = uint16_t(b * 257);
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red, green, blue);
  }

  // One buffer for the tiles of a tile row across the image, per plane for separate planes.
  int describeTiles(int bitsPerPixel) {
    if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength) ||
        tileWidth == 0 || tileLength == 0)
      return QZ_ERR_DATA;
    const int64_t across = (int64_t(width) + tileWidth - 1) / tileWidth;
    tileRowSize = TIFFTileRowSize64(tiff);
    tileSize = TIFFTileSize64(tiff);
    if (tileRowSize <= 0 || tileSize / tileRowSize < int64_t(tileLength)) return QZ_ERR_DATA;
    // Tiles join byte by byte only.
    if (across > 1 && (int64_t(tileWidth) * bitsPerPixel) % 8) return QZ_ERR_DATA;
    if (across * tileRowSize < scanlineSize || across * tileSize > kMaxTileRowBytes) return QZ_ERR_DATA;
    tiles = static_cast<unsigned char*>(std::calloc(size_t(across), size_t(tileSize)));
    if (!tiles) return QZ_ERR_MEM;
    tileCount = int(across);
    tileRowStart = 0;
    return QZ_ERR_NONE;
  }

  tmsize_t qzTiffReadTiledLine(int line, int plane) {
    if (line == 0) tileRowStart = 0;
    if (int64_t(line) == int64_t(tileRowStart) + tileLength) tileRowStart = line;
    if (line == tileRowStart)
      for (int k = 0; k < tileCount; ++k)
        if (TIFFReadTile(tiff, tiles + k * tileSize, uint32_t(k) * tileWidth, uint32_t(tileRowStart), 0,
                         uint16_t(plane)) < 1)
          return -1;
    const int64_t row = int64_t(line - tileRowStart) * tileRowSize;
    unsigned char* out = lineBuffer;
    int64_t left = scanlineSize;
    for (int k = 0; k < tileCount && left > 0; ++k) {
      const int64_t n = left < tileRowSize ? left : tileRowSize;
      std::memcpy(out, tiles + k * tileSize + row, size_t(n));
      out += n, left -= n;
    }
    return 1;
  }

  void convertRead(int plane) {
    const bool packed = (fileColorMode & QZ_PACKED) != 0;
    const int depth = qzColorModeDepth(fileColorMode);
    if (filePixelBytes) qzTiffStripExtraSamples(lineBuffer, width, colorBytes, filePixelBytes);
    if (minIsWhite) invertLine();
    if (complexMode) qzTiffComplexToFloat(lineBuffer, packed ? int64_t(width) * depth : width, complexMode);
    if (cieLab && (packed || plane == 1 || plane == 2))
      qzTiffLabOffset(lineBuffer, width, fileDataType, packed ? depth : 1);
  }

  // Byte and 16-bit levels complemented (1-bit lines before they are unpacked).
  void invertLine() {
    if (fileDataType != QZ_BYTE && fileDataType != QZ_USHORT) return;
    for (int k = 0; k < lineSize; ++k) lineBuffer[k] = static_cast<unsigned char>(~lineBuffer[k]);
  }

  void qzTiffReadAttributes() {
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    float x = 0, y = 0;
    if (unit != RESUNIT_NONE && TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) &&
        TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) && x != 0 && y != 0) {
      SetAttr("ResolutionUnit", QZ_BYTE, 4, unit == RESUNIT_INCH ? "DPI" : "DPC");
      SetAttr("XResolution", QZ_FLOAT, 1, &x);
      SetAttr("YResolution", QZ_FLOAT, 1, &y);
    }
    uint16_t bits = 1, extra = 0, samples = 1;
    uint16_t* extraValues = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extraValues);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    uint16_t *t0 = nullptr, *t1 = nullptr, *t2 = nullptr;
    if (bits <= 16 && TIFFGetField(tiff, TIFFTAG_TRANSFERFUNCTION, &t0, &t1, &t2) && t0) {
      const int n = 1 << bits;
      SetAttr("TransferFunction0", QZ_USHORT, n, t0);
      if (samples - extra >= 2 && t1 && t2) {
        SetAttr("TransferFunction1", QZ_USHORT, n, t1);
        SetAttr("TransferFunction2", QZ_USHORT, n, t2);
      }
    }
    // The library keeps NumberOfInks equal to the names its InkNames holds.
    char* inks = nullptr;
    uint16_t inkCount = 0;
    if (TIFFGetField(tiff, TIFFTAG_INKNAMES, &inks) && inks && TIFFGetField(tiff, TIFFTAG_NUMBEROFINKS, &inkCount)) {
      size_t length = 0;
      for (int k = 0; k < inkCount; ++k) length += std::strlen(inks + length) + 1;
      if (length) SetAttr("InkNames", QZ_BYTE, int(length), inks);
    }
    uint32_t profileLength = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profileLength, &profile) && profile && profileLength &&
        profileLength <= uint32_t(INT32_MAX))
      SetAttr("ICCProfile", QZ_BYTE, int(profileLength), profile);
    qzTiffReadTagTable();
  }

  void qzTiffReadTagTable() {
    for (const TagRow& row : qzTiffTagTable) {
      switch (row.kind) {
        case 0: {
          uint32_t v = 0;
          if (TIFFGetField(tiff, row.tag, &v)) {
            const int32_t value = int32_t(v);
            SetAttr(row.name, QZ_INT, 1, &value);
          }
          break;
        }
        case 1:
          if (row.count < 0) {
            uint32_t n = 0;
            char* text = nullptr;
            if (TIFFGetField(tiff, row.tag, &n, &text) && text && n && n <= uint32_t(INT32_MAX))
              SetAttr(row.name, QZ_BYTE, int(n), text);
          } else {
            char* text = nullptr;
            if (TIFFGetField(tiff, row.tag, &text) && text) SetText(row.name, text, int(std::strlen(text)));
          }
          break;
        case 2: {
          uint16_t v = 0;
          if (TIFFGetField(tiff, row.tag, &v)) SetAttr(row.name, QZ_USHORT, 1, &v);
          break;
        }
        case 3: {
          uint16_t v[2] = {0, 0};
          if (TIFFGetField(tiff, row.tag, &v[0], &v[1])) SetAttr(row.name, QZ_USHORT, 2, v);
          break;
        }
        case 4:
          if (row.count > 0) {
            float* values = nullptr;
            if (TIFFGetField(tiff, row.tag, &values) && values) SetAttr(row.name, QZ_FLOAT, row.count, values);
          } else {
            float v = 0;
            if (TIFFGetField(tiff, row.tag, &v)) SetAttr(row.name, QZ_FLOAT, 1, &v);
          }
          break;
        default:
          if (row.count < 0) {
            uint32_t n = 0;
            double* values = nullptr;
            if (TIFFGetField(tiff, row.tag, &n, &values) && values && n && n <= (1u << 24)) {
              std::vector<float> floats(values, values + n);
              SetAttr(row.name, QZ_FLOAT, int(n), floats.data());
            }
          } else {
            double v = 0;
            if (TIFFGetField(tiff, row.tag, &v)) {
              const float f = float(v);
              SetAttr(row.name, QZ_FLOAT, 1, &f);
            }
          }
          break;
      }
    }
  }

  void qzTiffWriteAttributes(int bits, int samples, int extra) {
    float rx, ry;
    bool dpi;
    if (Resolution(rx, ry, dpi)) {
      TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, dpi ? RESUNIT_INCH : RESUNIT_CENTIMETER);
      TIFFSetField(tiff, TIFFTAG_XRESOLUTION, double(rx));
      TIFFSetField(tiff, TIFFTAG_YRESOLUTION, double(ry));
    }
    // The library takes one table per colour sample when there are two or more of them.
    if (bits <= 16) {
      const int n = 1 << bits;
      const auto* t0 = static_cast<const uint16_t*>(Attr("TransferFunction0", QZ_USHORT, n));
      const auto* t1 = static_cast<const uint16_t*>(Attr("TransferFunction1", QZ_USHORT, n));
      const auto* t2 = static_cast<const uint16_t*>(Attr("TransferFunction2", QZ_USHORT, n));
      if (t0 && samples - extra < 2) {
        TIFFSetField(tiff, TIFFTAG_TRANSFERFUNCTION, t0);
      } else if (t0) {
        const bool three = t1 && t2;
        TIFFSetField(tiff, TIFFTAG_TRANSFERFUNCTION, t0, three ? t1 : t0, three ? t2 : t0);
      }
    }
    int inkLength = 0;
    if (const auto* inks = static_cast<const char*>(Attr("InkNames", QZ_BYTE, 1, &inkLength)))
      if (inkLength <= 0xFFFF && inks[inkLength - 1] == '\0') TIFFSetField(tiff, TIFFTAG_INKNAMES, inkLength, inks);
    int profileLength = 0;
    if (const void* profile = Attr("ICCProfile", QZ_BYTE, 1, &profileLength))
      TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(profileLength), profile);
    qzTiffWriteTagTable();
  }

  // Each row whose attribute has the row's type and enough values; texts are bounded by their
  // count.
  void qzTiffWriteTagTable() {
    for (const TagRow& row : qzTiffTagTable) {
      int n = 0;
      switch (row.kind) {
        case 0:
          if (const auto* v = static_cast<const int32_t*>(Attr(row.name, QZ_INT, 1)))
            TIFFSetField(tiff, row.tag, uint32_t(*v));
          break;
        case 1:
          if (const auto* text = static_cast<const char*>(Attr(row.name, QZ_BYTE, 1, &n))) {
            if (row.count < 0) {
              // The library reads the last byte of a text as its zero byte: one is added.
              std::string counted(text, size_t(n));
              if (counted.back() != '\0') counted.push_back('\0');
              TIFFSetField(tiff, row.tag, uint32_t(counted.size()), counted.data());
            } else {
              const std::string bounded(text, size_t(qzStrNLen(text, n)));
              TIFFSetField(tiff, row.tag, bounded.c_str());
            }
          }
          break;
        case 2:
          if (const auto* v = static_cast<const uint16_t*>(Attr(row.name, QZ_USHORT, 1)))
            TIFFSetField(tiff, row.tag, int(*v));
          break;
        case 3:
          if (const auto* v = static_cast<const uint16_t*>(Attr(row.name, QZ_USHORT, 2)))
            TIFFSetField(tiff, row.tag, int(v[0]), int(v[1]));
          break;
        case 4:
          if (row.count > 0) {
            if (const auto* v = static_cast<const float*>(Attr(row.name, QZ_FLOAT, row.count)))
              TIFFSetField(tiff, row.tag, v);
          } else if (const auto* v = static_cast<const float*>(Attr(row.name, QZ_FLOAT, 1))) {
            TIFFSetField(tiff, row.tag, double(*v));
          }
          break;
        default:
          if (const auto* v = static_cast<const float*>(Attr(row.name, QZ_FLOAT, 1, &n))) {
            if (row.count < 0) {
              std::vector<double> doubles(v, v + n);
              TIFFSetField(tiff, row.tag, uint32_t(n), doubles.data());
            } else {
              TIFFSetField(tiff, row.tag, double(*v));
            }
          }
          break;
      }
    }
  }
};
}  // namespace

void qzFormatRegisterTIFF() {
  static bool installed = false;
  if (!installed) {
    installed = true;
    // Messages the library gives before a file's own handlers exist are dropped too.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    parentExtender = TIFFSetTagExtender(extendTags);
  }
  qzFormatRegister([]() -> qzFileFormatBase* { return new (std::nothrow) qzFileFormatTIFF; });
}
