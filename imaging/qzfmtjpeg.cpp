// The JPEG format through libjpeg: gray, RGB, Y'CbCr, CMYK and Adobe YCCK files, progressive
// mode, the JFIF density and the comment as attributes, over the binary-file layer with a data
// source and destination of its own. Library errors return to a recovery point (no C++ object
// with a destructor lives across one); warnings and messages are never shown.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>
#include <jerror.h>
#include <libexif/exif-data.h>

#include <csetjmp>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzformatbinary.h"
#include "qzformats.h"

namespace {
constexpr const char* kCompressions[] = {"JPEG"};
constexpr int kBufferSize = 4096;

// The library knows just the first member. Because it stands at offset 0, a pointer to it can be
// cast back to the whole struct; Source and Destination rely on the same layout.
struct ErrorManager {
  jpeg_error_mgr manager;
  jmp_buf recovery;
};

// The library requires that this function does not return. The jump lands in the setjmp made last,
// so a method has to set its own recovery point before it calls the library; an older one would
// belong to a method that has already returned.
void errorExit(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->recovery, 1); }
void emitMessage(j_common_ptr, int) {}
void outputMessage(j_common_ptr) {}

// The library takes its input from buffer through the two fields in manager and calls sourceFill
// when they run out. The struct lives in the decompressor's permanent pool and goes with it.
struct Source {
  jpeg_source_mgr manager;
  qzBinFile* bin;
  JOCTET* buffer;
  bool startOfFile;
};

void sourceInit(j_decompress_ptr info) { reinterpret_cast<Source*>(info->src)->startOfFile = true; }

// An empty file is an error; a truncated one ends with an end-of-image marker and decodes.
boolean sourceFill(j_decompress_ptr info) {
  auto* s = reinterpret_cast<Source*>(info->src);
  int n = qzBinFileRead(s->bin, s->buffer, kBufferSize, 1);
  if (n <= 0) {
    // Only the first fill may find nothing. ERREXIT does not come back, so the lines below handle
    // a file that had some data.
    if (s->startOfFile) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    s->buffer[0] = 0xFF;
    s->buffer[1] = JPEG_EOI;
    n = 2;
  }
  s->manager.next_input_byte = s->buffer;
  s->manager.bytes_in_buffer = size_t(n);
  s->startOfFile = false;
  // TRUE says that data is there; the library is never told to suspend, so its calls do not return
  // halfway for want of input.
  return TRUE;
}

// Skips by reading on, without a seek. With 1000 bytes buffered, a count of 10000 uses those up,
// then two full buffers of 4096, and moves 808 bytes into the next.
void sourceSkip(j_decompress_ptr info, long count) {
  auto* s = reinterpret_cast<Source*>(info->src);
  if (count <= 0) return;
  while (count > long(s->manager.bytes_in_buffer)) {
    count -= long(s->manager.bytes_in_buffer);
    sourceFill(info);
  }
  s->manager.next_input_byte += count;
  s->manager.bytes_in_buffer -= size_t(count);
}

// Nothing to give back: the file may be read beyond the end of the image, which is why restart
// seeks to the start.
void sourceTerm(j_decompress_ptr) {}

struct Destination {
  jpeg_destination_mgr manager;
  qzBinFile* bin;
  JOCTET* buffer;
};

// Called by the library from jpeg_start_compress. The buffer comes from the image pool, which the
// library frees when the image is finished, so it is taken here and not in New.
void destInit(j_compress_ptr info) {
  auto* d = reinterpret_cast<Destination*>(info->dest);
  d->buffer = static_cast<JOCTET*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kBufferSize));
  d->manager.next_output_byte = d->buffer;
  d->manager.free_in_buffer = kBufferSize;
}

// The library calls this with the buffer full, and the whole of it must be written whatever
// free_in_buffer says at that moment.
boolean destEmpty(j_compress_ptr info) {
  auto* d = reinterpret_cast<Destination*>(info->dest);
  if (qzBinFileWrite(d->bin, d->buffer, kBufferSize, 1) != kBufferSize) ERREXIT(info, JERR_FILE_WRITE);
  d->manager.next_output_byte = d->buffer;
  d->manager.free_in_buffer = kBufferSize;
  return TRUE;
}

// Writes the part of the buffer in use: with 1000 bytes free, 3096 go out. It runs from
// jpeg_finish_compress, so an image given up earlier loses its last bytes.
void destTerm(j_compress_ptr info) {
  auto* d = reinterpret_cast<Destination*>(info->dest);
  const int n = kBufferSize - int(d->manager.free_in_buffer);
  if (n > 0 && qzBinFileWrite(d->bin, d->buffer, n, 1) != n) ERREXIT(info, JERR_FILE_WRITE);
  if (qzBinFileError(d->bin)) ERREXIT(info, JERR_FILE_WRITE);
}

// isNew decides which of the two library structs is in use. Reading: Open creates the
// decompressor, ReadImageInfo reads the header, sets the attributes and starts decompression, and
// ReadImageData takes the rows. Writing: New creates the compressor, WriteImageInfo sets the
// parameters, starts it and writes the comment and EXIF markers, and WriteImageData gives the rows
// and finishes. The library calls back into the source and destination functions above for bytes,
// and into errorExit on failure.
class qzFileFormatJPEG : public qzFileFormatBinary {
  jpeg_decompress_struct decompress{};
  jpeg_compress_struct compress{};
  ErrorManager errors{};
  // Tells Close whether there is a library struct to destroy.
  bool created = false;
  bool started = false;  // decompression started and not finished
  bool used = false;     // a header was read: describing again starts from the signature
  // Set for YCCK files, whose four components ReadImageData complements after decoding.
  int inverted = 0;


 public:
  qzFileFormatJPEG()
      : qzFileFormatBinary("JPEG", "JPEG File Interchange Format",
                           "*.jpg;*.jpeg;*.jpe;*.jfif;*.jif;*.jfi;", kCompressions, 1, 0) {}

  int Open(const char* name) override {
    if (int code = OpenBinary(name, QZ_BIGENDIAN)) return code;
    unsigned char sig[2];
    int n = qzBinFileRead(bin, sig, 2, 1);
    if (n <= 0) return Fail(QZ_ERR_ACCESS);
    if (n < 2 || sig[0] != 0xFF || sig[1] != 0xD8) return Fail(QZ_ERR_FORMAT);
    // The library checks the signature itself, so it has to get the file from its first byte.
    qzBinFileSeekTo(bin, 0);
    std::strcpy(compression, "JPEG");
    imageCount = 1;
    return createDecompress() ? QZ_ERR_NONE : Fail(QZ_ERR_FORMAT);
  }

  int New(const char* name) override {
    if (int code = NewBinary(name, QZ_BIGENDIAN)) return code;
    // The error manager comes before the create call, which can already fail and report through
    // it.
    compress.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = errorExit;
    errors.manager.emit_message = emitMessage;
    errors.manager.output_message = outputMessage;
    if (setjmp(errors.recovery)) {
      jpeg_destroy_compress(&compress);
      return Fail(QZ_ERR_ACCESS);
    }
    jpeg_create_compress(&compress);
    // From the permanent pool, so it lasts until the compressor is destroyed and needs no release
    // of its own.
    auto* d = static_cast<Destination*>((*compress.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&compress), JPOOL_PERMANENT, sizeof(Destination)));
    d->manager.init_destination = destInit;
    d->manager.empty_output_buffer = destEmpty;
    d->manager.term_destination = destTerm;
    d->bin = bin;
    compress.dest = &d->manager;
    created = true;
    std::strcpy(compression, "JPEG");
    imageCount = 1;
    return QZ_ERR_NONE;
  }

  void Close() override {
    if (created) {
      // Destroying also frees the pools with the source or destination in them. It does not finish
      // an image, and the file is closed after it.
      if (isNew)
        jpeg_destroy_compress(&compress);
      else
        jpeg_destroy_decompress(&decompress);
    }
    created = false;
    qzFileFormatBinary::Close();
  }

  void* Handle() override { return isNew ? static_cast<void*>(&compress) : static_cast<void*>(&decompress); }

  int ReadImageInfo(int) override {
    // Header and markers can be read once per decompressor, so a repeated call needs a new one.
    if (used && !restart()) return QZ_ERR_MEM;
    used = true;
    inverted = 0;
    if (setjmp(errors.recovery)) return QZ_ERR_ACCESS;
    // Markers are dropped unless they are asked for before the header is read. The limit 0xFFFF
    // keeps them at full length.
    jpeg_save_markers(&decompress, JPEG_COM, 0xFFFF);
    jpeg_save_markers(&decompress, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&decompress, TRUE) != JPEG_HEADER_OK) return QZ_ERR_ACCESS;
    width = int(decompress.image_width), height = int(decompress.image_height);
    fileDataType = QZ_BYTE;
    const auto* autoConvert = static_cast<const int32_t*>(Attr("AutoYCbCr", QZ_INT, 1));
    int space;
    switch (decompress.jpeg_color_space) {
      case JCS_GRAYSCALE: space = QZ_GRAY; break;
      case JCS_RGB: space = QZ_RGB; break;
      case JCS_YCbCr:
        space = QZ_RGB;
        // By default the library turns Y'CbCr into RGB. The attribute with value 0 keeps the
        // stored components, and the output space must be changed before decompression starts.
        if (autoConvert && *autoConvert == 0) {
          space = QZ_YCBCR;
          decompress.out_color_space = JCS_YCbCr;
        }
        break;
      case JCS_CMYK: space = QZ_CMYK; break;
      case JCS_YCCK:
        space = QZ_CMYK;
        inverted = 1;
        decompress.out_color_space = JCS_CMYK;
        break;
      default: return QZ_ERR_DATA;
    }
    fileColorMode = space | QZ_TOPDOWN | (qzColorModeDepth(space) > 1 ? QZ_PACKED : 0);
    if (int code = qzImageCheckSize(width, height, fileColorMode, QZ_BYTE)) return code;
    if (decompress.progressive_mode) {
      int32_t one = 1;
      SetAttr("Interlaced", QZ_INT, 1, &one);
    }
    // Unit 0 means that the two densities are just an aspect ratio, so no resolution is set.
    if (decompress.density_unit) {
      float x = decompress.X_density, y = decompress.Y_density;
      SetAttr("ResolutionUnit", QZ_BYTE, 4, decompress.density_unit == 1 ? "DPI" : "DPC");
      SetAttr("XResolution", QZ_FLOAT, 1, &x);
      SetAttr("YResolution", QZ_FLOAT, 1, &y);
    }
    // The list holds the two marker kinds saved above. Other data can use the same application
    // marker as EXIF, hence the look at its first six bytes.
    for (jpeg_saved_marker_ptr m = decompress.marker_list; m; m = m->next)
      if (m->marker == JPEG_COM)
        SetText("Description", reinterpret_cast<const char*>(m->data), int(m->data_length));
      else if (m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
        readExif(m->data, m->data_length);
    // From here on the output size and component count are final, and ReadImageData can ask for
    // rows.
    if (!jpeg_start_decompress(&decompress)) return QZ_ERR_ACCESS;
    started = true;
    return QZ_ERR_NONE;
  }

  int ReadImageData(void* data) override {
    if (!started || decompress.output_scanline > 0) {
      // The library decodes a file once: a second read starts again from the signature.
      const int mode = fileColorMode;
      if (int code = ReadImageInfo(0)) return code;
      // ReadImageInfo has worked the mode out anew; the one in force when the read began is put
      // back.
      fileColorMode = mode;
    }
    // Checked before the library writes a row into lineBuffer, as it knows nothing of the buffer's
    // size.
    if (size_t(decompress.output_width) * size_t(decompress.output_components) > size_t(allocatedSize))
      return QZ_ERR_DATA;
    // Locals changed after this point may be lost in a jump, so the recovery path uses none of
    // them.
    if (setjmp(errors.recovery)) return QZ_ERR_ACCESS;
    qzCounterTotal(counter, int(decompress.output_height), "Reading JPEG...");
    int line = 0, plane = 0;
    while (decompress.output_scanline < decompress.output_height) {
      JSAMPROW row = lineBuffer;
      if (jpeg_read_scanlines(&decompress, &row, 1) != 1) return QZ_ERR_ACCESS;
      if (inverted)
        for (int k = 0; k < width * 4; ++k) lineBuffer[k] = static_cast<unsigned char>(255 - lineBuffer[k]);
      qzFileLineBufferRead(this, data, line, plane);
      if (!Step()) return QZ_ERR_COUNTER;
      qzFileLineBufferInc(this, &line, &plane);
    }
    jpeg_finish_decompress(&decompress);
    // Makes the next read start over. A read stopped halfway leaves this true, but its
    // output_scanline above 0 has the same effect.
    started = false;
    return QZ_ERR_NONE;
  }

  int WriteImageInfo() override {
    const int space = qzColorSpace(userColorMode);
    // The space of the rows handed to the library; what goes into the file is settled in
    // startCompress.
    J_COLOR_SPACE input;
    int components;
    switch (space) {
      case QZ_RGB: input = JCS_RGB, components = 3; break;
      case QZ_GRAY: input = JCS_GRAYSCALE, components = 1; break;
      case QZ_BINARY: input = JCS_GRAYSCALE, components = 1, convertBits = -1; break;
      case QZ_CMYK: input = JCS_CMYK, components = 4; break;
      case QZ_YCBCR: input = JCS_YCbCr, components = 3; break;
      default: return QZ_ERR_DATA;
    }
    fileColorMode = space | QZ_TOPDOWN | (components > 1 ? QZ_PACKED : 0);
    fileDataType = QZ_BYTE;
    return startCompress(space, input, components);
  }

  int WriteImageData(void* data) override {
    // The recovery point of startCompress ended with that call, so the row loop needs its own.
    if (setjmp(errors.recovery)) return QZ_ERR_ACCESS;
    qzCounterTotal(counter, height, "Writing JPEG...");
    int line = 0, plane = 0;
    while (compress.next_scanline < compress.image_height) {
      qzFileLineBufferWrite(this, data, line, plane);
      JSAMPROW row = lineBuffer;
      if (jpeg_write_scanlines(&compress, &row, 1) != 1) return QZ_ERR_ACCESS;
      if (!Step()) return QZ_ERR_COUNTER;
      qzFileLineBufferInc(this, &line, &plane);
    }
    // Codes what is still held back, writes the end marker and empties the buffer through
    // destTerm. In progressive mode much of the work happens here.
    jpeg_finish_compress(&compress);
    return QZ_ERR_NONE;
  }

  int CanWrite(const char* name, int mode, int type) override {
    const int space = qzColorSpace(mode);
    if (space == QZ_MAP || space == QZ_LAB || space == QZ_LUV || space == QZ_XYZ || type != QZ_BYTE)
      return QZ_ERR_DATA;
    return qzCompressionIs(name, {"JPEG"}) ? QZ_ERR_NONE : QZ_ERR_COMPRESS;
  }

 private:
  // Used by Open and again by restart. It leaves the decompressor with its source attached and no
  // header read.
  bool createDecompress() {
    decompress.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = errorExit;
    errors.manager.emit_message = emitMessage;
    errors.manager.output_message = outputMessage;
    // Reached when the creation or one of the pool allocations below fails. Clearing created keeps
    // Close from destroying the struct again.
    if (setjmp(errors.recovery)) {
      jpeg_destroy_decompress(&decompress);
      created = false;
      return false;
    }
    jpeg_create_decompress(&decompress);
    // Large or progressive images may not take more than 256 MB of the library's memory.
    decompress.mem->max_memory_to_use = 256L << 20;
    created = true;
    // Struct and buffer are in the permanent pool because they must outlast the single image.
    auto* s = static_cast<Source*>((*decompress.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&decompress), JPOOL_PERMANENT, sizeof(Source)));
    s->buffer = static_cast<JOCTET*>((*decompress.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&decompress), JPOOL_PERMANENT, kBufferSize));
    s->manager.init_source = sourceInit;
    s->manager.fill_input_buffer = sourceFill;
    s->manager.skip_input_data = sourceSkip;
    s->manager.resync_to_restart = jpeg_resync_to_restart;
    s->manager.term_source = sourceTerm;
    // An empty buffer makes the library call sourceFill for the first byte.
    s->manager.bytes_in_buffer = 0;
    s->manager.next_input_byte = nullptr;
    s->bin = bin;
    decompress.src = &s->manager;
    return true;
  }

  // The tags of IFD 0 and of the EXIF IFD become attributes named after the tags; the mandatory
  // tags the EXIF library would add are not added.
  void readExif(const unsigned char* block, unsigned length) {
    ExifData* exif = exif_data_new();
    if (!exif) return;
    // Both options act during the load, so they have to be off before it. The second would drop
    // the tags that the library does not know.
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(exif, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(exif, block, length);
    const ExifByteOrder order = exif_data_get_byte_order(exif);
    for (ExifIfd ifd : {EXIF_IFD_0, EXIF_IFD_EXIF}) {
      ExifContent* content = exif->ifd[ifd];
      for (unsigned k = 0; content && k < content->count; ++k) {
        ExifEntry* e = content->entries[k];
        const char* name = exif_tag_get_name_in_ifd(e->tag, ifd);
        if (!name) name = exif_tag_get_name(e->tag);  // a known tag in another IFD than its own
        const unsigned size = exif_format_get_size(e->format);
        // The limit on components comes first in the test so that the product stays small: 65536
        // values of 8 bytes are 524288, far from an overflow. The product must then fit the data
        // the entry really has.
        if (!name || !e->data || size == 0 || e->components == 0 || e->components > 65536 ||
            e->components * size > e->size)
          continue;
        const int n = int(e->components);
        if (e->tag == EXIF_TAG_RESOLUTION_UNIT) {
          const ExifShort unit = exif_get_short(e->data, order);
          // In EXIF 2 stands for inches and 3 for centimetres. Other values set nothing, so a unit
          // from the JFIF density stays.
          if (unit == 2 || unit == 3) SetAttr("ResolutionUnit", QZ_BYTE, 4, unit == 2 ? "DPI" : "DPC");
          continue;
        }
        switch (e->format) {
          case EXIF_FORMAT_BYTE: case EXIF_FORMAT_ASCII: case EXIF_FORMAT_SBYTE: case EXIF_FORMAT_UNDEFINED:
            SetAttr(name, QZ_BYTE, n, e->data);
            break;
          case EXIF_FORMAT_SHORT: case EXIF_FORMAT_SSHORT: {
            std::vector<uint16_t> v(static_cast<size_t>(n));
            // Values are in the byte order of the EXIF block, not of the machine, so they are
            // converted one by one.
            for (int i = 0; i < n; ++i) v[size_t(i)] = exif_get_short(e->data + 2 * i, order);
            SetAttr(name, QZ_USHORT, n, v.data());
            break;
          }
          case EXIF_FORMAT_LONG: case EXIF_FORMAT_SLONG: {
            std::vector<int32_t> v(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) v[size_t(i)] = int32_t(exif_get_long(e->data + 4 * i, order));
            SetAttr(name, QZ_INT, n, v.data());
            break;
          }
          case EXIF_FORMAT_RATIONAL: case EXIF_FORMAT_SRATIONAL: {
            std::vector<float> v(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
              if (e->format == EXIF_FORMAT_RATIONAL) {
                const ExifRational r = exif_get_rational(e->data + 8 * i, order);
                // Divided as double, since a 32-bit numerator may have more digits than a float
                // keeps. A zero denominator gives 0.
                v[size_t(i)] = r.denominator ? float(double(r.numerator) / r.denominator) : 0.0f;
              } else {
                const ExifSRational r = exif_get_srational(e->data + 8 * i, order);
                v[size_t(i)] = r.denominator ? float(double(r.numerator) / r.denominator) : 0.0f;
              }
            }
            SetAttr(name, QZ_FLOAT, n, v.data());
            break;
          }
          default:  // float and double formats are skipped
            break;
        }
      }
    }
    exif_data_unref(exif);
  }

  // The struct is cleared and the file rewound, so the new decompressor begins as after Open.
  // Attributes are left alone, AutoYCbCr among them.
  bool restart() {
    jpeg_destroy_decompress(&decompress);
    created = false;
    started = used = false;
    decompress = jpeg_decompress_struct{};
    qzBinFileSeekTo(bin, 0);
    return createDecompress();
  }

  int startCompress(const int space, const J_COLOR_SPACE input, const int components) {
    if (setjmp(errors.recovery)) return QZ_ERR_ACCESS;
    compress.image_width = JDIMENSION(width);
    compress.image_height = JDIMENSION(height);
    compress.input_components = components;
    compress.in_color_space = input;
    // Needs in_color_space and input_components, and overwrites the other parameters, so the
    // choices below must come after it.
    jpeg_set_defaults(&compress);
    const auto* autoConvert = static_cast<const int32_t*>(Attr("AutoYCbCr", QZ_INT, 1));
    // The default for RGB input is to store Y'CbCr; a value of 0 stores RGB as it is. This stands
    // before the progressive script, which depends on the colour space.
    if (autoConvert && *autoConvert == 0 && space == QZ_RGB) jpeg_set_colorspace(&compress, JCS_RGB);
    if (const auto* progressive = static_cast<const int32_t*>(Attr("Interlaced", QZ_INT, 1)))
      if (*progressive) jpeg_simple_progression(&compress);
    if (const auto* quality = static_cast<const int32_t*>(Attr("JPEGQuality", QZ_INT, 1)))
      jpeg_set_quality(&compress, *quality < 0 ? 0 : *quality > 100 ? 100 : *quality, TRUE);
    float rx, ry;
    bool dpi;
    if (Resolution(rx, ry, dpi)) {
      // The fields are 16-bit whole numbers: 72.9 becomes 72, values from 65535 up become 65535,
      // and negative ones 0.
      auto density = [](float v) -> UINT16 { return v <= 0 ? 0 : v >= 65535 ? 65535 : UINT16(v); };
      compress.density_unit = dpi ? 1 : 2;
      compress.X_density = density(rx);
      compress.Y_density = density(ry);
    }
    // Markers can be written only between this call and the first row, so the comment and the EXIF
    // block have to follow here. Parameters are fixed from now on.
    jpeg_start_compress(&compress, TRUE);
    int count = 0;
    // The terminator is not stored. 65533 is the longest marker content, as the 16-bit length
    // counts its own two bytes; longer texts are cut.
    if (const auto* text = static_cast<const JOCTET*>(Attr("Description", QZ_BYTE, 2, &count)))
      jpeg_write_marker(&compress, JPEG_COM, text, unsigned(count - 1 < 65533 ? count - 1 : 65533));
    unsigned char* block = nullptr;
    unsigned length = 0;
    buildExif(&block, &length);
    // A block that is too long is left out whole, because a cut one could not be parsed.
    if (block && length <= 65533) jpeg_write_marker(&compress, JPEG_APP0 + 1, block, length);
    std::free(block);
    return QZ_ERR_NONE;
  }

  // An EXIF block of every attribute named after a tag of the EXIF library's table: values
  // never overrun the entry the library sets up, and rationals fit their format.
  void buildExif(unsigned char** block, unsigned* length) {
    ExifData* exif = exif_data_new();
    if (!exif) return;
    const ExifByteOrder order =
        qzBinCPUByteOrder() == QZ_LITTLEENDIAN ? EXIF_BYTE_ORDER_INTEL : EXIF_BYTE_ORDER_MOTOROLA;
    exif_data_set_byte_order(exif, order);
    bool any = false;
    const unsigned tags = exif_tag_table_count();
    // Goes by the library's tag table and asks for an attribute of that name, so attributes
    // without a tag are passed over.
    for (unsigned i = 0; i < tags; ++i) {
      const char* name = exif_tag_table_get_name(i);
      if (!name) break;
      const ExifTag tag = exif_tag_table_get_tag(i);
      int type = -1, n = 0;
      const void* data = attributes->Get(name, &type, &n);
      if (!data || n <= 0) continue;
      // The tag number decides the directory: tags up to 33432 go into IFD 0, higher ones into the
      // EXIF IFD.
      ExifIfd ifd = tag <= 33432 ? EXIF_IFD_0 : EXIF_IFD_EXIF;
      if (exif_content_get_entry(exif->ifd[ifd], tag)) continue;  // a tag listed twice
      ExifEntry* e = exif_entry_new();
      if (!e) break;
      // The entry must be in its directory before it is initialised, since the library finds the
      // byte order through it. The directory holds a reference of its own, so e stays valid after
      // the unref.
      exif_content_add_entry(exif->ifd[ifd], e);
      exif_entry_initialize(e, tag);
      exif_entry_unref(e);
      if (!e->format) continue;
      const unsigned size = exif_format_get_size(e->format);
      if (tag == EXIF_TAG_RESOLUTION_UNIT) {
        if (e->format == EXIF_FORMAT_SHORT && e->data && e->size >= 2 && type == QZ_BYTE) {
          // The text DPI gives 2, inches; DPC and other texts give 3, centimetres.
          const bool dpi = qzStrNLen(static_cast<const char*>(data), n) == 3 &&
                           std::strncmp(static_cast<const char*>(data), "DPI", 3) == 0;
          exif_set_short(e->data, order, dpi ? 2 : 3);
          any = true;
        }
        continue;
      }
      // Texts take their own length, except the date tags, which keep their fixed 20 bytes.
      const bool date = tag == EXIF_TAG_DATE_TIME || tag == EXIF_TAG_DATE_TIME_ORIGINAL ||
                        tag == EXIF_TAG_DATE_TIME_DIGITIZED;
      // Entries without a fixed count, and texts, get room for all n values. Others keep the size
      // the library gave them.
      if (size && (e->components == 0 || (e->format == EXIF_FORMAT_ASCII && !date))) {
        std::free(e->data);
        e->data = static_cast<unsigned char*>(std::calloc(size_t(n), size));
        e->size = e->data ? unsigned(n) * size : 0;
        e->components = e->data ? unsigned(n) : 0;
      }
      if (!e->data || !size) continue;
      const unsigned slots = e->size / size;
      // Limits the copy to the room there is: three values for an entry of one store the first,
      // and a date longer than 20 bytes is cut.
      const unsigned values = unsigned(n) < slots ? unsigned(n) : slots;
      switch (e->format) {
        case EXIF_FORMAT_BYTE: case EXIF_FORMAT_ASCII: case EXIF_FORMAT_UNDEFINED:
          if (type == QZ_BYTE) {  // the rest of a fixed-size entry is cleared
            std::memcpy(e->data, data, values);
            std::memset(e->data + values, 0, e->size - values);
            if (e->format == EXIF_FORMAT_ASCII && e->size) e->data[e->size - 1] = 0;
            any = true;
          }
          break;
        case EXIF_FORMAT_SHORT:
          if (type == QZ_USHORT)
            for (unsigned k = 0; k < values; ++k)
              exif_set_short(e->data + 2 * k, order, static_cast<const uint16_t*>(data)[k]), any = true;
          break;
        case EXIF_FORMAT_LONG: case EXIF_FORMAT_SLONG:
          if (type == QZ_INT)
            for (unsigned k = 0; k < values; ++k)
              exif_set_long(e->data + 4 * k, order, ExifLong(static_cast<const int32_t*>(data)[k])), any = true;
          break;
        case EXIF_FORMAT_RATIONAL: case EXIF_FORMAT_SRATIONAL:
          if (type == QZ_FLOAT)
            for (unsigned k = 0; k < values; ++k) {
              const bool isSigned = e->format == EXIF_FORMAT_SRATIONAL;
              int64_t num, den;
              floatToRational(static_cast<const float*>(data)[k], isSigned, num, den);
              if (isSigned)
                exif_set_srational(e->data + 8 * k, order, ExifSRational{ExifSLong(num), ExifSLong(den)});
              else
                exif_set_rational(e->data + 8 * k, order, ExifRational{ExifLong(num), ExifLong(den)});
              any = true;
            }
          break;
        default:  // signed bytes and shorts, floats and doubles get no value
          break;
      }
    }
    // Without a single stored value block stays null, and the caller writes no marker. Otherwise
    // the library allocates it and the caller frees it.
    if (any) exif_data_save_data(exif, block, length);
    exif_data_unref(exif);
  }

  // Whole numbers as v / 1, reciprocals of whole numbers as 1 / n, others in eighths; unsigned
  // formats take no negative value and nothing beyond 32 bits.
  static void floatToRational(float v, bool isSigned, int64_t& num, int64_t& den) {
    // As a float this rounds up to the next power of two, 2147483648 or 4294967296, so a clamped
    // value can still be one too large. The test on num after the conversion takes that one off.
    const int64_t top = isSigned ? 2147483647 : 4294967295LL;
    // A NaN is the one value unequal to itself and becomes 0.
    if (!(v == v)) v = 0;
    if (!isSigned && v < 0) v = 0;
    if (v >= float(top)) v = float(top);
    if (v <= -float(top)) v = -float(top);
    // Zero is taken here as 0 / 1, so the division below cannot meet it. 300 becomes 300 / 1.
    if (std::floor(v) == v) {
      num = int64_t(v), den = 1;
      if (num > top) num = top;
      return;
    }
    // 0.25 gives r = 4 and is stored as 1 / 4, which keeps exposure times readable.
    const float r = 1.0f / v;
    if (std::floor(r) == r && std::fabs(r) <= float(top)) {
      num = r < 0 ? -1 : 1, den = int64_t(std::fabs(r));
      if (isSigned && r < 0) num = 1, den = -int64_t(std::fabs(r));
      return;
    }
    // Both parts grow by 8 until one reaches 2^28, so x stays below 2^31 and den at most 2^30,
    // which fits signed and unsigned formats. 72.5 ends as 1216348160 / 16777216. Multiplying by 8
    // loses no digits of a float.
    const bool negative = v < 0;
    float x = negative ? -v : v;
    den = 1;
    while (x > 0 && x < 268435456.0f && den < 268435456) x *= 8.0f, den <<= 3;
    num = int64_t(x + 0.5f);
    if (num > top) num = top;
    if (negative) num = -num;
  }
};
}  // namespace

// The object holds the library structs of one file, so a new one is made per call; null when
// memory runs out.
void qzFormatRegisterJPEG() {
  qzFormatRegister([]() -> qzFileFormatBase* { return new (std::nothrow) qzFileFormatJPEG; });
}
