// The PNG format through libpng: every colour type and bit depth, Adam7 interlace read into a
// private whole-image buffer, 16-bit samples in the processor's order, and the ancillary chunks
// as attributes. Library errors return to a recovery point (no C++ object with a destructor
// lives across one) and nothing is printed.
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "qzformatbinary.h"
#include "qzformats.h"

namespace {
// The one compression name handed to the base class in the constructor; Open and New copy the same
// name into compression, and CanWrite accepts no other.
constexpr const char* kCompressions[] = {"DEFLATE"};
// Attribute names the library uses with their own types: texts of the file never replace them.
constexpr const char* kTypedNames[] = {
    "Gamma", "XResolution", "YResolution", "ResolutionUnit", "XPosition", "YPosition",
    "sRGBIntent", "WhitePoint", "PrimaryChromaticities", "CalibrationName", "CalibrationLimits",
    "CalibrationUnits", "CalibrationEquation", "CalibrationParam", "TransparencyIndex",
    "TransparentColor", "DateTimeModified", "ICCProfile", "XScale", "YScale", "ScaleUnit",
    "Interlaced", "ZIPQuality"};
// Byte attributes never written as texts.
constexpr const char* kNotTexts[] = {"ResolutionUnit", "InkNames", "CalibrationUnits",
                                     "CalibrationName", "CalibrationParam", "ICCProfile",
                                     "ScaleUnit", "TransparencyIndex", "TransparentColor"};

// Exact, case-sensitive comparison against a table of n names. A linear search is enough for
// tables this short.
bool isOneOf(const char* name, const char* const* names, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (std::strcmp(name, names[i]) == 0) return true;
  return false;
}

// The library requires that an error handler never returns. This one jumps to the setjmp made last
// on the same structure, so the method that made it must still be running; that is why the methods
// doing library work each set their own recovery point.
void silentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// A warning is dropped and the library carries on after it returns.
void silentWarning(png_structp, png_const_charp) {}

// The library asks for a chunk's head, its data and its check value one by one: they come from
// a read-ahead over the binary file.
void readData(png_structp png, png_bytep data, size_t length) {
  // The I/O pointer is the one given to png_set_read_fn in ReadImageInfo, a qzBinReader; on the
  // writing side it is the binary file itself, so the two callbacks cast to different types.
  auto* input = static_cast<qzBinReader*>(png_get_io_ptr(png));
  // The length is tested before it is narrowed to int. A read that comes up short is an error too:
  // png_error jumps to the recovery point, so the library never works on a partly filled buffer.
  if (length > INT32_MAX || !input->Read(data, static_cast<int>(length))) png_error(png, "Read Error");
}
void writeData(png_structp png, png_bytep data, size_t length) {
  auto* bin = static_cast<qzBinFile*>(png_get_io_ptr(png));
  // A partial write counts as a failure, as on a full disk, and ends the running method through
  // its recovery point.
  if (length > INT32_MAX || qzBinFileWrite(bin, data, static_cast<int>(length), 1) != int(length))
    png_error(png, "Write Error");
}
// Does nothing, but has to be passed: given a null flush function, libpng may fall back to its
// own, which treats the I/O pointer as a stdio FILE.
void flushData(png_structp) {}

// One object serves one file. Open or New creates the library structure, the image info methods
// add the info structure and settle colour mode, depth and pass count, the image data methods move
// rows through lineBuffer, and Close destroys everything. The data methods rely on passCount,
// grayDepth and the row layout left by the info methods, so that order must hold.
class qzFileFormatPNG : public qzFileFormatBinary {
  png_structp png = nullptr;
  png_infop info = nullptr;
  int passCount = 1;
  // 2 or 4 while a gray image of that depth is being read, otherwise 0. It tells scaleGray how far
  // to stretch the samples.
  int grayDepth = 0;
  // Bits per sample as stored in the file, not in memory. The transparency code needs it to
  // convert between 16-bit levels and 8-bit attributes.
  int bitDepth = 8;
  bool read = false;  // the image data was read (libpng reads a file once)
  // Kept as a member, not a local of ReadImageInfo, because the library goes on reading through it
  // in ReadImageData and because a jump would skip a local's destructor.
  std::unique_ptr<qzBinReader> input;  // the library's reads, once an image is described

 public:
  qzFileFormatPNG()
      : qzFileFormatBinary("PNG", "Portable Network Graphic Format", "*.png;", kCompressions, 1, 0) {}

  int Open(const char* name) override {
    if (int code = OpenBinary(name, QZ_BIGENDIAN)) return code;
    unsigned char sig[8];
    int n = qzBinFileRead(bin, sig, 8, 1);
    // Nothing read at all is an access error, while 1 to 7 bytes mean a file too short to be a
    // PNG, which is a format error.
    if (n <= 0) return Fail(QZ_ERR_ACCESS);
    if (n < 8 || png_sig_cmp(sig, 0, 8)) return Fail(QZ_ERR_FORMAT);
    // The library is never told that the signature was consumed, so it expects to read those 8
    // bytes itself.
    qzBinFileSeekTo(bin, 0);
    std::strcpy(compression, "DEFLATE");
    imageCount = 1;
    png = createReader();
    if (!png) return Fail(QZ_ERR_FORMAT);
    return QZ_ERR_NONE;
  }

  int New(const char* name) override {
    if (int code = NewBinary(name, QZ_BIGENDIAN)) return code;
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, silentError, silentWarning);
    if (!png) return Fail(QZ_ERR_ACCESS);
    std::strcpy(compression, "DEFLATE");
    imageCount = 1;
    return QZ_ERR_NONE;
  }

  void Close() override {
    // Null when Open or New failed before creating the structure. The library has separate destroy
    // functions for reading and writing structures, and isNew tells which kind this one is.
    if (png) {
      if (isNew)
        png_destroy_write_struct(&png, info ? &info : nullptr);
      else
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    png = nullptr, info = nullptr;
    // The reader works over bin, so it goes before the base class closes the file.
    input.reset();
    qzFileFormatBinary::Close();
  }

  // A second read of the image replaces the structure through restart, so a pointer obtained
  // earlier is not valid after it.
  void* Handle() override { return png; }

  // The index is ignored because imageCount is 1. The steps depend on their order: check the
  // chunks, read the header, request transformations, let the library update its row layout, then
  // collect attributes.
  int ReadImageInfo(int) override {
    // Comes before restart and chunksFit, which both move the file position underneath the reader.
    if (input) input->Release();
    // An existing info structure means this library structure has already started on the file and
    // cannot go back, so a new one is made. The first call uses the one from Open.
    if (info && !restart()) return QZ_ERR_MEM;
    read = false;
    if (!chunksFit()) return QZ_ERR_ACCESS;
    info = png_create_info_struct(png);
    if (!info) return QZ_ERR_ACCESS;
    // From here a library error, including one raised in readData, comes back to this line and
    // ends the call. The info structure stays with the object, for restart or Close to destroy.
    if (setjmp(png_jmpbuf(png))) return QZ_ERR_ACCESS;
    if (!input) input.reset(new (std::nothrow) qzBinReader(bin));
    if (!input) return QZ_ERR_MEM;
    png_set_read_fn(png, input.get(), readData);
    png_read_info(png, info);
    png_uint_32 w, h;
    int depth, type, interlace;
    png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    // Tested while still unsigned, so a huge side is refused before the conversion to int.
    if (w > uint32_t(QZ_MAX_SIDE) || h > uint32_t(QZ_MAX_SIDE)) return QZ_ERR_MEM;
    width = int(w), height = int(h), bitDepth = depth;
    int space;
    switch (type) {
      case PNG_COLOR_TYPE_GRAY: space = QZ_GRAY; break;
      case PNG_COLOR_TYPE_RGB: space = QZ_RGB; break;
      case PNG_COLOR_TYPE_PALETTE: space = QZ_MAP; break;
      case PNG_COLOR_TYPE_GRAY_ALPHA: space = QZ_GRAY | QZ_ALPHA; break;
      case PNG_COLOR_TYPE_RGB_ALPHA: space = QZ_RGB | QZ_ALPHA; break;
      default: return QZ_ERR_DATA;
    }
    fileDataType = depth == 16 ? QZ_USHORT : QZ_BYTE;
    // A 1-bit gray image is binary; a 1-bit palette image keeps its palette (a black and white
    // one is then described as binary by the handle).
    if (depth == 1 && qzColorSpace(space) == QZ_GRAY) space = QZ_BINARY;
    // PNG stores rows from the top down and interleaves the components of a pixel, hence packed as
    // soon as there is more than one.
    fileColorMode = space | QZ_TOPDOWN | (qzColorModeDepth(space) > 1 ? QZ_PACKED : 0);
    grayDepth = 0;
    // Packing makes the library unpack small samples to one byte each but leaves their values
    // alone: a 4-bit sample still runs from 0 to 15. Gray of 2 and 4 bits therefore needs
    // scaleGray later, while palette indices and binary values must stay unscaled.
    if (depth < 8) {
      png_set_packing(png);
      if ((depth == 2 || depth == 4) && qzColorSpace(space) == QZ_GRAY) grayDepth = depth;
    }
    // PNG samples are big-endian, so a little-endian processor needs the two bytes exchanged.
    if (depth == 16 && qzBinCPUByteOrder() == QZ_LITTLEENDIAN) png_set_swap(png);
    if (qzColorSpace(space) == QZ_MAP) {
      png_colorp entries;
      int count;
      if (!png_get_PLTE(png, info, &entries, &count)) return QZ_ERR_FORMAT;
      // The count is cut to the size of this array before the copy.
      qzColor colours[256];
      if (count > 256) count = 256;
      for (int k = 0; k < count; ++k) colours[k] = qzColorEncode(entries[k].red, entries[k].green, entries[k].blue);
      qzFileSetPalette(this, colours, count);
    }
    passCount = 1;
    if (interlace != PNG_INTERLACE_NONE) {
      int32_t method = interlace;
      SetAttr("Interlaced", QZ_INT, 1, &method);
      // Returns the number of passes, 7 for Adam7, and makes the library place the pixels of each
      // pass into full-width rows.
      passCount = png_set_interlace_handling(png);
    }
    // Must follow the transformation requests above: it recomputes the row size that ReadImageData
    // asks for. A 4-bit gray row of 10 pixels takes 5 bytes in the file but 10 after unpacking.
    png_read_update_info(png, info);
    readAttributes();
    return QZ_ERR_NONE;
  }

  // Interlaced images are combined by the library in a whole-image buffer of the file's layout;
  // their rows are handed over after the last pass.
  // The library reads a file once: a second read starts again from the signature.
  int ReadImageData(void* data) override {
    if (read) {
      // The handle's description (its gray and binary fix-ups) stays as it was.
      const int mode = fileColorMode, count = paletteCount;
      qzColor kept[256];
      std::memcpy(kept, palette, sizeof kept);
      if (int code = ReadImageInfo(0)) return code;
      fileColorMode = mode, paletteCount = count;
      std::memcpy(palette, kept, sizeof kept);
      // ReadImageInfo described the file anew, so the line buffer is prepared again for the
      // restored colour mode.
      if (int code = qzFileLineBufferInit(this)) return code;
    }
    // Set after the block above, since ReadImageInfo clears it, and before any row is read, so
    // that a failed or cancelled attempt also makes the next call start over.
    read = true;
    const size_t rowBytes = png_get_rowbytes(png, info);
    // Rows are read or copied into lineBuffer without further checks, so a row larger than its
    // allocation is refused here.
    if (rowBytes > size_t(allocatedSize)) return QZ_ERR_DATA;
    unsigned char* image = nullptr;
    if (passCount > 1) {
      // Holds height rows in the library's output layout. With two separate factors, calloc can
      // detect an overflowing product and return null.
      image = static_cast<unsigned char*>(std::calloc(rowBytes, size_t(height)));
      if (!image) return QZ_ERR_MEM;
    }
    // The buffer is owned here and the recovery point lies inside readRows. A library error thus
    // becomes an ordinary return code, and the free below runs on success, error and cancel alike.
    int code = readRows(data, image, rowBytes);
    std::free(image);
    return code;
  }

  int WriteImageInfo() override {
    const int space = qzColorSpace(userColorMode);
    int type, depth = userDataType == QZ_USHORT ? 16 : 8;
    switch (space) {
      case QZ_RGB: type = PNG_COLOR_TYPE_RGB; break;
      // PNG allows palette indices of at most 8 bits, so the depth is fixed whatever the user's
      // data type is.
      case QZ_MAP: type = PNG_COLOR_TYPE_PALETTE; depth = 8; break;
      case QZ_GRAY: type = PNG_COLOR_TYPE_GRAY; break;
      // The file gets one bit per pixel. No packing is requested from the library on the writing
      // side, so the rows given to it must already hold packed bits.
      case QZ_BINARY: type = PNG_COLOR_TYPE_GRAY, depth = 1, convertBits = 1; break;
      default: return QZ_ERR_DATA;
    }
    fileColorMode = space | QZ_TOPDOWN;
    // PNG has an alpha channel for gray and RGB only; for palette and binary images the user's
    // alpha is left out of the file.
    if ((userColorMode & QZ_ALPHA) && space != QZ_MAP && space != QZ_BINARY) {
      type |= PNG_COLOR_MASK_ALPHA;
      fileColorMode |= QZ_ALPHA;
    }
    if (qzColorModeDepth(fileColorMode) > 1) fileColorMode |= QZ_PACKED;
    fileDataType = userDataType;
    bitDepth = depth;
    return writeHeader(space, type, depth);
  }

  // The parameters are const and never change after setjmp, so their values stay defined if the
  // library jumps back.
  int writeHeader(const int space, const int type, const int depth) {
    info = png_create_info_struct(png);
    if (!info) return QZ_ERR_ACCESS;
    if (setjmp(png_jmpbuf(png))) return QZ_ERR_ACCESS;
    png_set_write_fn(png, bin, writeData, flushData);
    const auto* interlaced = static_cast<const int32_t*>(Attr("Interlaced", QZ_INT, 1));
    // Any nonzero "Interlaced" value selects Adam7, the one interlace method PNG defines.
    // ReadImageInfo sets this attribute, so it can carry over from a file that was read.
    const int method = interlaced && *interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, type, method,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (space == QZ_MAP) {
      png_color entries[256];
      // PNG requires a palette of at least one entry, so an empty one is written with the first.
      const int count = paletteCount > 0 ? paletteCount : 1;
      for (int k = 0; k < count; ++k) qzColorDecode(&entries[k].red, &entries[k].green, &entries[k].blue, palette[k]);
      png_set_PLTE(png, info, entries, count);
    }
    // A level outside 0 to 9 is ignored and the library keeps its default.
    if (const auto* level = static_cast<const int32_t*>(Attr("ZIPQuality", QZ_INT, 1)))
      if (*level >= 0 && *level <= 9) png_set_compression_level(png, *level);
    writeAttributes(space);
    png_write_info(png, info);
    // Transformations of the image data are requested after the header has been written, the order
    // libpng prescribes for writing.
    if (depth == 16 && qzBinCPUByteOrder() == QZ_LITTLEENDIAN) png_set_swap(png);
    passCount = method == PNG_INTERLACE_NONE ? 1 : png_set_interlace_handling(png);
    return QZ_ERR_NONE;
  }

  int WriteImageData(void* data) override {
    if (setjmp(png_jmpbuf(png))) return QZ_ERR_ACCESS;
    // Every pass walks through all rows, so the counter runs over height times passes: 100
    // interlaced rows make 700 steps.
    qzCounterTotal(counter, height * passCount, "Writing PNG...");
    for (int pass = 0; pass < passCount; ++pass)
      for (int i = 0; i < height; ++i) {
        // The row is prepared again in each pass. The library receives the full row every time and
        // picks out the pixels belonging to the current pass.
        qzFileLineBufferWrite(this, data, i, 0);
        png_write_row(png, lineBuffer);
        if (!Step()) {
          png_write_end(png, info);
          return QZ_ERR_COUNTER;
        }
      }
    png_write_end(png, info);
    return QZ_ERR_NONE;
  }

  // Refuses device-independent colour spaces and sample types other than 8 and 16 bits with a data
  // error; an unsuitable compression name gets its own code.
  int CanWrite(const char* name, int mode, int type) override {
    if (qzIsDeviceIndependentSpace(mode)) return QZ_ERR_DATA;
    if (type != QZ_BYTE && type != QZ_USHORT) return QZ_ERR_DATA;
    return qzCompressionIs(name, {"DEFLATE"}) ? QZ_ERR_NONE : QZ_ERR_COMPRESS;
  }

 private:
  // A read structure with bounds: chunk lengths from the file never ask for more than 8 MB,
  // and the header for no side above the library's limit.
  static png_structp createReader() {
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, silentError, silentWarning);
    if (p) {
      png_set_chunk_malloc_max(p, 8000000);
      png_set_user_limits(p, png_uint_32(QZ_MAX_SIDE), png_uint_32(QZ_MAX_SIDE));
    }
    return p;
  }

  // The library allocates a chunk's stated length before reading it: a chunk that claims more
  // bytes than the file holds refuses the file before the library sees it.
  bool chunksFit() {
    const int64_t size = qzBinFileSize(bin);
    // Starts just behind the 8-byte signature. From there each chunk is 4 bytes of length, 4 of
    // type, the data and 4 of check value, so 12 bytes beside its data.
    int64_t at = 8;
    bool fits = true;
    qzBinFileSeekTo(bin, at);
    // A local object with a destructor is possible here because this method makes no library call,
    // so no jump can pass over it.
    qzBinReader heads(bin);
    while (at + 8 <= size) {
      unsigned char head[8];
      if (!heads.Read(head, 8)) break;
      const uint32_t length = (uint32_t(head[0]) << 24) | (uint32_t(head[1]) << 16) | (uint32_t(head[2]) << 8) | head[3];
      // PNG limits a length to 31 bits. As an example, in a file of 100 bytes the chunk after the
      // 13-byte header starts at 8 + 12 + 13 = 33; if it claims 60 bytes it would end at 105, and
      // the file is refused.
      if (length > 0x7FFFFFFFu || at + 12 + int64_t(length) > size) {
        fits = false;
        break;
      }
      // Whatever follows the end chunk is not examined.
      if (std::memcmp(head + 4, "IEND", 4) == 0) break;
      at += 12 + int64_t(length);
      // The 8 head bytes are already consumed, so the data and the 4-byte check value remain to be
      // skipped.
      if (!heads.Skip(4 + int64_t(length))) break;
    }
    heads.Release();
    // The library reads from the signature on, so the file is put back at its start whatever the
    // result.
    qzBinFileSeekTo(bin, 0);
    return fits;
  }

  bool restart() {
    // Destroying also sets both pointers to null. If no new structure can be made, png stays null
    // and Close has nothing left to destroy.
    png_destroy_read_struct(&png, &info, nullptr);
    png = createReader();
    qzBinFileSeekTo(bin, 0);
    return png != nullptr;
  }

  void scaleGray() {
    // Stretches the samples to the full byte range: 15 * 17 = 255 for 4 bits, 3 * 85 = 255 for 2
    // bits. A factor of 1 leaves the line as it is.
    const int factor = grayDepth == 4 ? 17 : grayDepth == 2 ? 85 : 1;
    if (factor > 1)
      for (int k = 0; k < lineSize; ++k) lineBuffer[k] = static_cast<unsigned char>(lineBuffer[k] * factor);
  }

  int readRows(void* data, unsigned char* image, size_t rowBytes) {
    // A library error ends the method here. The image buffer is not freed, since it belongs to
    // ReadImageData.
    if (setjmp(png_jmpbuf(png))) return QZ_ERR_ACCESS;
    qzCounterTotal(counter, height * passCount, "Reading PNG...");
    for (int pass = 0; pass < passCount; ++pass) {
      for (int i = 0; i < height; ++i) {
        // Without interlace one line buffer serves every row in turn. With it, a pass fills just
        // some pixels of a row and relies on those left by earlier passes, so each row needs a
        // place of its own.
        unsigned char* row = image ? image + rowBytes * size_t(i) : lineBuffer;
        png_read_row(png, row, nullptr);
        if (!image) {
          scaleGray();
          qzFileLineBufferRead(this, data, i, 0);
        }
        if (!Step()) {
          png_read_end(png, nullptr);
          return QZ_ERR_COUNTER;
        }
      }
    }
    if (image) {
      for (int i = 0; i < height; ++i) {
        // Scaling waits until all passes are done and works on a copy in the line buffer; scaled
        // inside the image buffer, samples from early passes would mix with raw ones from later
        // passes.
        std::memcpy(lineBuffer, image + rowBytes * size_t(i), rowBytes);
        scaleGray();
        qzFileLineBufferRead(this, data, i, 0);
      }
    }
    png_read_end(png, nullptr);
    return QZ_ERR_NONE;
  }

  void readAttributes() {
    double gamma;
    if (png_get_gAMA(png, info, &gamma)) {
      float g = float(gamma);
      SetAttr("Gamma", QZ_FLOAT, 1, &g);
    }
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    // A pHYs chunk with an unknown unit gives just the pixel's aspect ratio, so no resolution is
    // reported for it.
    const bool metric = png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER;
    if (metric) {
      // From pixels per metre to pixels per centimetre: 11811 becomes 118.11, which is 300 per
      // inch.
      float x = resX / 100.0f, y = resY / 100.0f;
      SetAttr("XResolution", QZ_FLOAT, 1, &x);
      SetAttr("YResolution", QZ_FLOAT, 1, &y);
      SetAttr("ResolutionUnit", QZ_BYTE, 4, "DPC");
    }
    png_int_32 offX, offY;
    int offUnit;
    if (png_get_oFFs(png, info, &offX, &offY, &offUnit)) {
      float x = 0, y = 0;
      if (offUnit == PNG_OFFSET_PIXEL) {
        x = float(offX), y = float(offY);
        // Pixels divided by pixels per metre give metres, and times 100 centimetres: 11811 pixels
        // at 11811 per metre become 100. Without a metric resolution the offset stays in pixels.
        if (metric && resX && resY) x = x / resX * 100, y = y / resY * 100;
      } else if (metric) {
        // The file's offset is in micrometres, 10000 to the centimetre, matching the unit of the
        // resolution.
        x = offX / 10000.0f, y = offY / 10000.0f;
      }
      if (x != 0 && y != 0) {
        SetAttr("YPosition", QZ_FLOAT, 1, &y);
        SetAttr("XPosition", QZ_FLOAT, 1, &x);
      }
    }
    int intent;
    if (png_get_sRGB(png, info, &intent) && intent) {
      int32_t v = intent;
      SetAttr("sRGBIntent", QZ_INT, 1, &v);
    }
    double wx, wy, rx, ry, gx, gy, bx, by;
    if (png_get_cHRM(png, info, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by)) {
      const float white[2] = {float(wx), float(wy)};
      const float primaries[6] = {float(rx), float(ry), float(gx), float(gy), float(bx), float(by)};
      SetAttr("WhitePoint", QZ_FLOAT, 2, white);
      SetAttr("PrimaryChromaticities", QZ_FLOAT, 6, primaries);
    }
    png_charp purpose, units;
    png_int_32 x0, x1;
    int equation, parameterCount;
    png_charpp parameters;
    if (png_get_pCAL(png, info, &purpose, &x0, &x1, &equation, &parameterCount, &units, &parameters)) {
      SetText("CalibrationName", purpose, int(std::strlen(purpose)));
      const int32_t limits[2] = {x0, x1};
      SetAttr("CalibrationLimits", QZ_INT, 2, limits);
      SetText("CalibrationUnits", units, int(std::strlen(units)));
      const signed char type = static_cast<signed char>(equation);
      SetAttr("CalibrationEquation", QZ_BYTE, 1, &type);
      // This string lives in a block without library calls, so no jump can skip its destructor. No
      // further parameter is added once the text has reached 1 MB.
      std::string all;  // every parameter followed by a newline
      for (int k = 0; k < parameterCount && all.size() < (1u << 20); ++k) all.append(parameters[k]).push_back('\n');
      SetText("CalibrationParam", all.c_str(), int(all.size()));
    }
    readTransparency();
    png_textp texts;
    int count = 0;
    if (png_get_text(png, info, &texts, &count)) {
      for (int k = 0; k < count; ++k) {
        if (!texts[k].text || !texts[k].text_length || !texts[k].key) continue;
        // The standard PNG keyword is stored under the attribute name "DateTime"; other keywords
        // become attribute names unchanged.
        const char* key = std::strcmp(texts[k].key, "Creation Time") == 0 ? "DateTime" : texts[k].key;
        // A text whose keyword matches one of these names could otherwise replace a numeric
        // attribute with a string, while writeAttributes expects the declared type.
        if (isOneOf(key, kTypedNames, sizeof kTypedNames / sizeof *kTypedNames)) continue;
        if (texts[k].text_length > (1u << 24)) continue;
        SetText(key, texts[k].text, int(texts[k].text_length));
      }
    }
    png_timep when;
    if (png_get_tIME(png, info, &when)) {
      char text[29];
      if (png_convert_to_rfc1123_buffer(text, when)) SetText("DateTimeModified", text, int(std::strlen(text)));
    }
    png_charp name;
    int compressionType;
    png_bytep profile;
    png_uint_32 length;
    if (png_get_iCCP(png, info, &name, &compressionType, &profile, &length) && length < (1u << 24))
      SetAttr("ICCProfile", QZ_BYTE, int(length), profile);
    int scaleUnit;
    double sw, sh;
    if (png_get_sCAL(png, info, &scaleUnit, &sw, &sh) && (scaleUnit == 1 || scaleUnit == 2)) {
      float x = float(sw), y = float(sh);
      SetAttr("XScale", QZ_FLOAT, 1, &x);
      SetAttr("YScale", QZ_FLOAT, 1, &y);
      if (scaleUnit == 1)
        SetAttr("ScaleUnit", QZ_BYTE, 7, "meters");
      else
        SetAttr("ScaleUnit", QZ_BYTE, 8, "radians");
    }
  }

  // "TransparencyIndex" is the palette index of the first fully transparent entry (or the gray
  // level of 8 bits and fewer); RGB files get "TransparentColor".
  void readTransparency() {
    png_bytep alpha;
    int count;
    png_color_16p colour;
    if (!png_get_tRNS(png, info, &alpha, &count, &colour)) return;
    const int space = qzColorSpace(fileColorMode);
    if (space == QZ_MAP) {
      // Entries that are partly transparent are passed over; if none has alpha 0, no attribute is
      // set.
      for (int k = 0; k < count; ++k)
        if (alpha[k] == 0) {
          unsigned char t = static_cast<unsigned char>(k);
          SetAttr("TransparencyIndex", QZ_BYTE, 1, &t);
          return;
        }
    } else if (space == QZ_RGB && colour) {
      // The attribute holds bytes, so of a 16-bit level the high byte is kept: 0xFF80 becomes
      // 0xFF.
      const bool wide = bitDepth == 16;
      const unsigned char rgb[3] = {static_cast<unsigned char>(wide ? colour->red >> 8 : colour->red),
                                    static_cast<unsigned char>(wide ? colour->green >> 8 : colour->green),
                                    static_cast<unsigned char>(wide ? colour->blue >> 8 : colour->blue)};
      SetAttr("TransparentColor", QZ_BYTE, 3, rgb);
    } else if (colour) {
      const unsigned char t = static_cast<unsigned char>(bitDepth == 16 ? colour->gray >> 8 : colour->gray);
      SetAttr("TransparencyIndex", QZ_BYTE, 1, &t);
    }
  }

  void writeAttributes(int space) {
    if (const auto* g = static_cast<const float*>(Attr("Gamma", QZ_FLOAT, 1)))
      if (*g > 0) png_set_gAMA(png, info, *g);
    float rx, ry;
    bool dpi;
    int positionUnit = 0;  // 0 pixels, 1 inch, 2 centimetre
    if (Resolution(rx, ry, dpi)) {
      auto ppm = [dpi](float v) -> png_uint_32 {
        // From pixels per inch or per centimetre to pixels per metre, cut to a whole number: 300
        // per inch is 11811.02 and gives 11811. The range is tested before the conversion because
        // a double too large for the integer type has no defined result.
        double m = dpi ? double(v) * 100.0 / 2.54 : double(v) * 100.0;
        return m <= 0 ? 0 : m >= 2147483647.0 ? 2147483647u : png_uint_32(m);
      };
      png_set_pHYs(png, info, ppm(rx), ppm(ry), PNG_RESOLUTION_METER);
      positionUnit = dpi ? 1 : 2;
    }
    const auto* px = static_cast<const float*>(Attr("XPosition", QZ_FLOAT, 1));
    const auto* py = static_cast<const float*>(Attr("YPosition", QZ_FLOAT, 1));
    if (px && py) {
      // Positions share the unit of the resolution: an inch is 25400 micrometres, a centimetre
      // 10000. Without a resolution they are written as pixels.
      const double scale = positionUnit == 1 ? 25400.0 : positionUnit == 2 ? 10000.0 : 1.0;
      auto clamp = [](double v) -> png_int_32 {
        return v >= 2147483647.0 ? 2147483647 : v <= -2147483647.0 ? -2147483647 : png_int_32(v);
      };
      png_set_oFFs(png, info, clamp(*px * scale), clamp(*py * scale),
                   positionUnit ? PNG_OFFSET_MICROMETER : PNG_OFFSET_PIXEL);
    }
    if (const auto* intent = static_cast<const int32_t*>(Attr("sRGBIntent", QZ_INT, 1)))
      if (*intent >= 0 && *intent <= 3) png_set_sRGB(png, info, *intent);
    const auto* white = static_cast<const float*>(Attr("WhitePoint", QZ_FLOAT, 2));
    const auto* prim = static_cast<const float*>(Attr("PrimaryChromaticities", QZ_FLOAT, 6));
    if (white && prim)
      png_set_cHRM(png, info, white[0], white[1], prim[0], prim[1], prim[2], prim[3], prim[4], prim[5]);
    writeCalibration();
    int tcount = 0;
    if (const auto* t = static_cast<const unsigned char*>(Attr("TransparencyIndex", QZ_BYTE, 1, &tcount))) {
      if (space == QZ_MAP) {
        // One index t: entries 0..t opaque but t, which is fully transparent.
        png_byte alpha[256];
        // A single value is an index; a longer attribute is taken as the alpha values themselves,
        // cut to 256. Index 2 gives n = 3 and the values 255, 255, 0.
        int n = tcount == 1 ? *t + 1 : (tcount < 256 ? tcount : 256);
        for (int k = 0; k < n; ++k) alpha[k] = tcount == 1 ? (k == *t ? 0 : 255) : t[k];
        // There may not be more alpha values than palette entries.
        if (n > paletteCount) n = paletteCount;
        if (n > 0) png_set_tRNS(png, info, alpha, n, nullptr);
      } else if (space == QZ_GRAY) {
        png_color_16 gray{};
        // The 8-bit level goes back into the high byte for 16-bit files, the reverse of
        // readTransparency.
        gray.gray = static_cast<png_uint_16>(bitDepth == 16 ? *t << 8 : *t);
        png_set_tRNS(png, info, nullptr, 0, &gray);
      }
    }
    if (const auto* c = static_cast<const unsigned char*>(Attr("TransparentColor", QZ_BYTE, 3)))
      if (space == QZ_RGB) {
        png_color_16 rgb{};
        const int shift = bitDepth == 16 ? 8 : 0;
        rgb.red = static_cast<png_uint_16>(c[0] << shift);
        rgb.green = static_cast<png_uint_16>(c[1] << shift);
        rgb.blue = static_cast<png_uint_16>(c[2] << shift);
        png_set_tRNS(png, info, nullptr, 0, &rgb);
      }
    writeTexts();
    // The attribute's presence acts as a switch: its text is not parsed, and the chunk receives
    // the current time in UTC.
    if (Attr("DateTimeModified", QZ_BYTE, 0)) {
      png_time now;
      png_convert_from_time_t(&now, std::time(nullptr));
      png_set_tIME(png, info, &now);
    }
    int profileCount = 0;
    if (const auto* profile = static_cast<const unsigned char*>(Attr("ICCProfile", QZ_BYTE, 1, &profileCount)))
      png_set_iCCP(png, info, "ICC Profile", 0, profile, png_uint_32(profileCount));
    int scaleCount = 0;
    const auto* scaleUnit = static_cast<const char*>(Attr("ScaleUnit", QZ_BYTE, 1, &scaleCount));
    const auto* sx = static_cast<const float*>(Attr("XScale", QZ_FLOAT, 1));
    const auto* sy = static_cast<const float*>(Attr("YScale", QZ_FLOAT, 1));
    if (scaleUnit && sx && sy && *sx > 0 && *sy > 0) {
      // The length is bounded by the attribute's count, so the text needs no closing zero. The
      // comparison then demands the whole word, and another unit writes no chunk.
      const int n = qzStrNLen(scaleUnit, scaleCount);
      const int u = n == 6 && !std::strncmp(scaleUnit, "meters", 6) ? 1 : n == 7 && !std::strncmp(scaleUnit, "radians", 7) ? 2 : 0;
      if (u) png_set_sCAL(png, info, u, *sx, *sy);
    }
  }

  // pCAL from the calibration attributes: every newline of "CalibrationParam" ends one parameter
  // (text after the last one is ignored), at most 255 parameters of at most 99 characters.
  void writeCalibration() {
    int nameCount = 0, unitCount = 0, paramCount = 0;
    const auto* name = static_cast<const char*>(Attr("CalibrationName", QZ_BYTE, 1, &nameCount));
    const auto* limits = static_cast<const int32_t*>(Attr("CalibrationLimits", QZ_INT, 2));
    const auto* units = static_cast<const char*>(Attr("CalibrationUnits", QZ_BYTE, 1, &unitCount));
    const auto* equation = static_cast<const signed char*>(Attr("CalibrationEquation", QZ_BYTE, 1));
    const auto* params = static_cast<const char*>(Attr("CalibrationParam", QZ_BYTE, 1, &paramCount));
    // The chunk needs all five attributes, so one missing leaves it out entirely.
    if (!name || !limits || !units || !equation || !params) return;
    if (!qzStrCheck(name, nameCount) || !qzStrCheck(units, unitCount) || *equation < 0 || *equation > 3) return;
    static char storage[255][100];
    png_charp list[255];
    int n = 0, length = 0;
    // For "1.5\n2\n3" the list becomes "1.5" and "2"; the 3 has no newline and is dropped. A zero
    // byte also ends the scan, and characters past the 99th of a parameter are skipped to leave
    // room for the closing zero.
    for (int k = 0; k < paramCount && params[k] && n < 255; ++k) {
      if (params[k] == '\n') {
        storage[n][length] = '\0';
        list[n] = storage[n];
        ++n, length = 0;
      } else if (length < 99) {
        storage[n][length++] = params[k];
      }
    }
    png_set_pCAL(png, info, name, limits[0], limits[1], *equation, n, units, list);
  }

  // Every byte attribute of 4 or more bytes ending in a zero becomes a text (at most 512); those
  // of 1000 bytes or more are compressed.
  void writeTexts() {
    struct Collect {
      png_text texts[512];
      int count;
    };
    // Zeroed memory leaves the png_text fields not set below, such as the language ones, null.
    auto* collect = static_cast<Collect*>(std::calloc(1, sizeof(Collect)));
    if (!collect) return;
    attributes->ForEach(collect, [](void* user, int, const char* name, int type, int count, const void* data) {
      auto* c = static_cast<Collect*>(user);
      if (c->count >= 512) return 0;
      const auto* text = static_cast<const char*>(data);
      if (type != QZ_BYTE || count < 4 || text[count - 1] != 0) return 1;
      if (isOneOf(name, kNotTexts, sizeof kNotTexts / sizeof *kNotTexts)) return 1;
      const size_t keyLength = std::strlen(name);
      // PNG keywords have 1 to 79 characters; an attribute with a longer name is passed over.
      if (keyLength < 1 || keyLength > 79) return 1;
      png_text& t = c->texts[c->count++];
      t.compression = count >= 1000 ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
      t.key = const_cast<char*>(name);
      // The casts are there because png_text has non-const pointers. Key and text still belong to
      // the attribute table, and the length leaves out the closing zero.
      t.text = const_cast<char*>(text);
      t.text_length = size_t(count - 1);
      return 1;
    });
    if (collect->count) png_set_text(png, info, collect->texts, collect->count);
    // The library made its own copies in png_set_text, so the collection can go before the header
    // is written.
    std::free(collect);
  }
};
}  // namespace

void qzFormatRegisterPNG() {
  // Each call makes a fresh object, so no library state is shared between files. If memory runs
  // out the result is null, not an exception.
  qzFormatRegister([]() -> qzFileFormatBase* { return new (std::nothrow) qzFileFormatPNG; });
}
