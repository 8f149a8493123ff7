// The SGI format: big-endian channel rows from the bottom up, plain or RLE with row offset and
// length tables, 8- or 16-bit samples, gray, RGB, RGB with alpha and the dithered palette.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "qzformatbinary.h"
#include "qzformats.h"

namespace {
// Reads and writes SGI images one channel row at a time behind a 512-byte header. For RLE files
// ReadImageInfo loads the tables of row offsets and lengths, through which ReadImageData finds and
// decodes each row; plain rows are located by arithmetic. Writing reserves the tables first, notes
// place and length of each row as it is encoded, and fills the tables in last. The info methods
// have to run before the data methods, which use their tables and sizes. Encoded bytes share the
// line buffer with the samples, from lineSize on.
constexpr const char* kCompressions[] = {"NONE", "RLE"};

class qzFileFormatSGI : public qzFileFormatBinary {
  uint8_t storage = 0;
  uint8_t bytesPerSample = 1;
  // Used for RLE only and indexed by channel * height + row, on reading and on writing alike.
  std::vector<uint32_t> offsets, lengths;
  int channels = 1;
  int64_t dataStart = 512;

 public:
  qzFileFormatSGI()
      : qzFileFormatBinary("SGI", "Silicon Graphics Image File Format", "*.rgb;*.rgba;*.bw;*.sgi;",
                           kCompressions, 2, 0) {}

  int Open(const char* name) override {
    if (int code = OpenBinary(name, QZ_BIGENDIAN)) return code;
    uint16_t magic;
    if (!qzBinReadU16(bin, magic)) return Fail(QZ_ERR_ACCESS);
    if (magic != 474) return Fail(QZ_ERR_FORMAT);
    if (!qzBinReadU8(bin, storage)) return Fail(QZ_ERR_ACCESS);
    if (storage > 1) return Fail(QZ_ERR_COMPRESS);
    std::strcpy(compression, storage ? "RLE" : "NONE");
    imageCount = 1;
    return QZ_ERR_NONE;
  }

  int New(const char* name) override { return NewBinary(name, QZ_BIGENDIAN); }

  int ReadImageInfo(int) override {
    // Offset 3 is the sample size, right after the magic and the storage byte that Open has read.
    qzBinFileSeekTo(bin, 3);
    uint16_t dimension, xsize, ysize, zsize;
    uint32_t kind;
    char name[80];
    if (!qzBinReadU8(bin, bytesPerSample) || !qzBinReadU16(bin, dimension) ||
        !qzBinReadU16(bin, xsize) || !qzBinReadU16(bin, ysize) || !qzBinReadU16(bin, zsize) ||
        !qzBinSkip(bin, 12) || !qzBinReadBytes(bin, name, 80) || !qzBinReadU32(bin, kind))
      return QZ_ERR_ACCESS;
    // The 80 bytes may be filled without a terminator, hence the bounded length.
    if (name[0]) SetText("Description", name, qzStrNLen(name, 80));
    fileDataType = bytesPerSample == 2 ? QZ_USHORT : QZ_BYTE;
    width = xsize, height = ysize;
    // What the header declares is kept apart from what is read: the tables and plain rows are laid
    // out for all stored rows and channels, even when only some are used.
    const int storedRows = ysize, storedChannels = zsize ? zsize : 1;
    if (dimension == 1) {
      height = 1, channels = 1;
    } else if (dimension == 2) {
      channels = 1;
    } else if (dimension == 3) {
      channels = zsize;
    } else {
      return QZ_ERR_DATA;
    }
    if (kind == 0) {
      if (channels == 1)
        fileColorMode = QZ_GRAY;
      else if (channels == 3)
        fileColorMode = QZ_RGB;
      else if (channels == 4)
        fileColorMode = QZ_RGB | QZ_ALPHA;
      else
        return QZ_ERR_DATA;
    } else if (kind == 1) {
      fileColorMode = QZ_MAP;
    } else if (kind == 2) {
      fileColorMode = QZ_GRAY;
    } else if (kind == 3) {
      // A fourth channel may be stored, but it is not read, as the mode has no alpha.
      if (channels < 3) return QZ_ERR_DATA;
      fileColorMode = QZ_RGB;
    } else {
      return QZ_ERR_DATA;
    }
    // The kind ends at offset 108, and 404 more bytes reach 512, so a file shorter than its header
    // can fail here.
    if (!qzBinSkip(bin, 404)) return QZ_ERR_ACCESS;
    if (width <= 0 || height <= 0) return QZ_ERR_DATA;
    const int used = qzColorModeDepth(fileColorMode);
    if (storage) {
      // Only the rows of the channels the colour mode uses are read from the tables.
      const size_t entries = size_t(used) * size_t(height);
      offsets.assign(entries, 0);
      lengths.assign(entries, 0);
      const int64_t table = int64_t(storedRows) * storedChannels * 4;
      // Beyond these limits the loop would take entries of another channel or pixel data for its
      // own. A one-dimensional file that declares zero rows is refused here too, since its height
      // was set to 1.
      if (used > storedChannels || height > storedRows) return QZ_ERR_DATA;
      for (int c = 0; c < used; ++c) {
        // Channels lie a full stored stride apart in the file but are packed by height in memory.
        // With 100 rows and 3 channels, the offsets of channel 1 start at 512 + 400 = 912 and the
        // lengths of channel 0 at 512 + 1200 = 1712.
        qzBinFileSeekTo(bin, 512 + int64_t(c) * storedRows * 4);
        if (qzBinFileRead(bin, offsets.data() + size_t(c) * height, height, 4) != height)
          return QZ_ERR_ACCESS;
        qzBinFileSeekTo(bin, 512 + table + int64_t(c) * storedRows * 4);
        if (qzBinFileRead(bin, lengths.data() + size_t(c) * height, height, 4) != height)
          return QZ_ERR_ACCESS;
      }
      // Space for one encoded row behind the decoded one; ReadImageData refuses a row that does
      // not fit.
      extraSize = 2 * qzImageLineSize(width, fileColorMode, fileDataType) + 8;
    }
    dataStart = 512;
    if (kind == 1) {
      static const int levels[8] = {0, 36, 73, 109, 146, 182, 218, 255};
      // The index packs 3 bits of red, 3 of green and 2 of blue, from the low bits up: 154 is 2 +
      // 3 * 8 + 2 * 64 and gives 73, 109 and 170.
      for (int k = 0; k < 256; ++k)
        palette[k] = qzColorEncode(levels[k & 7], levels[(k >> 3) & 7], (k >> 6) * 85);
      paletteCount = 256;
    }
    rowsPerChannel = storedRows;
    return QZ_ERR_NONE;
  }

  int ReadImageData(void* data) override {
    const int count = qzFileLineBufferCount(this);
    qzCounterTotal(counter, count, "Reading SGI...");
    const int size = bytesPerSample == 2 ? 2 : 1;
    unsigned char* room = lineBuffer + lineSize;
    const int roomSize = allocatedSize - lineSize;
    int row = 0, channel = 0;
    // Rows stored one after the other are read through one buffer; a row elsewhere is sought.
    qzBinReader reader(bin);
    int64_t next = -1;  // where the reader's next byte lies in the file, once known
    auto readAt = [&](int64_t at, unsigned char* to, int bytes) {
      // Only a jump costs a seek. The reader is released before the file position is moved, and
      // next stays unknown until a read has succeeded.
      if (at != next) {
        reader.Release();
        qzBinFileSeekTo(bin, at);
        next = -1;
        if (qzBinFileError(bin)) return false;
      }
      if (!reader.Read(to, bytes)) return false;
      next = at + bytes;
      return true;
    };
    for (int n = 0; n < count; ++n) {
      if (storage) {
        // The tables in memory are packed by height, so the stored row count plays no part here,
        // unlike for plain rows.
        const size_t entry = size_t(channel) * height + row;
        const uint32_t length = lengths[entry];
        // The length comes from the file and can be any 32-bit value, so it is compared before the
        // cast to int and before anything is read into the room.
        if (length > uint32_t(roomSize)) return QZ_ERR_ACCESS;
        if (!readAt(offsets[entry], room, int(length))) return QZ_ERR_ACCESS;
        if (!decodeRow(room, int(length), size)) return QZ_ERR_ACCESS;
      } else if (size == 1) {
        // The 64-bit cast comes first because the products can pass the range of int. With a width
        // of 100 and 50 rows, row 2 of channel 1 starts at 512 + (50 + 2) * 100 = 5712.
        if (!readAt(dataStart + (int64_t(channel) * rowsPerChannel + row) * width, lineBuffer, width))
          return QZ_ERR_ACCESS;
      } else {
        // 16-bit rows bypass the reader for the file call that is told the sample size, so the
        // reader is released and its known place forgotten.
        reader.Release();
        next = -1;
        qzBinFileSeekTo(bin, dataStart + (int64_t(channel) * rowsPerChannel + row) * width * size);
        if (qzBinFileError(bin) || qzBinFileRead(bin, lineBuffer, width, size) != width)
          return QZ_ERR_ACCESS;
      }
      qzFileLineBufferRead(this, data, row, channel);
      if (!Step()) return QZ_ERR_COUNTER;
      qzFileLineBufferInc(this, &row, &channel);
    }
    return QZ_ERR_NONE;
  }

  int WriteImageInfo() override {
    storage = std::strcmp(compression, "RLE") == 0;
    const int space = qzColorSpace(userColorMode);
    fileColorMode = space;
    int dimension = 2;
    if (space == QZ_BINARY) convertBits = -1;
    if (space == QZ_RGB) {
      dimension = 3;
      // Alpha is kept for RGB only; ReadImageInfo accepts no two-channel layout for gray.
      fileColorMode |= userColorMode & QZ_ALPHA;
    }
    fileDataType = userDataType;
    bytesPerSample = fileDataType == QZ_USHORT ? 2 : 1;
    // The header stores both sizes in 16 bits.
    if (width > 65535 || height > 65535) return QZ_ERR_DATA;
    channels = qzColorModeDepth(fileColorMode);
    rowsPerChannel = height;
    unsigned char header[512] = {};
    auto put16 = [&](int at, unsigned v) {
      header[at] = static_cast<unsigned char>(v >> 8), header[at + 1] = static_cast<unsigned char>(v);
    };
    put16(0, 474);
    header[2] = storage, header[3] = bytesPerSample;
    put16(4, unsigned(dimension)), put16(6, unsigned(width)), put16(8, unsigned(height));
    put16(10, unsigned(channels));
    // The largest sample value goes to offset 16; the smallest, at offset 12, stays 0 from the
    // cleared header.
    const uint32_t maximum = bytesPerSample == 2 ? 65535 : 255;
    header[16] = static_cast<unsigned char>(maximum >> 24), header[17] = static_cast<unsigned char>(maximum >> 16);
    header[18] = static_cast<unsigned char>(maximum >> 8), header[19] = static_cast<unsigned char>(maximum);
    int count = 0;
    if (const auto* d = static_cast<const char*>(Attr("Description", QZ_BYTE, 1, &count))) {
      // At most 79 characters are taken, so the last byte of the 80-byte field stays 0 and ends
      // the text.
      int n = count >= 80 ? 79 : count;
      n = qzStrNLen(d, n);
      std::memcpy(header + 24, d, static_cast<size_t>(n));
    }
    if (!qzBinWriteBytes(bin, header, 512)) return QZ_ERR_ACCESS;
    if (storage) {
      const size_t entries = size_t(channels) * size_t(height);
      offsets.assign(entries, 0);
      lengths.assign(entries, 0);
      // Holds the place of both tables, 4 bytes per entry in each, so that the rows begin after
      // them. 100 rows of RGB make 300 entries and 2400 bytes, which puts the first row at 2912.
      std::vector<unsigned char> zeros(entries * 8, 0);
      if (!qzBinWriteBytes(bin, zeros.data(), static_cast<int>(zeros.size()))) return QZ_ERR_ACCESS;
      // A sample costs at most two in the encoding, a count and a value, and the closing 0 takes
      // up to 2 bytes more, so twice the line plus 8 is enough.
      extraSize = 2 * qzImageLineSize(width, fileColorMode, fileDataType) + 8;
    }
    return QZ_ERR_NONE;
  }

  int WriteImageData(void* data) override {
    const int count = qzFileLineBufferCount(this);
    qzCounterTotal(counter, count, "Writing SGI...");
    const int size = bytesPerSample;
    int row = 0, channel = 0;
    for (int n = 0; n < count; ++n) {
      qzFileLineBufferWrite(this, data, row, channel);
      if (storage) {
        unsigned char* out = lineBuffer + lineSize;
        int bytes = encodeRow(out, size);
        const size_t entry = size_t(channel) * height + row;
        // The place has to be noted before the write moves it on.
        offsets[entry] = static_cast<uint32_t>(qzBinFileTell(bin));
        lengths[entry] = static_cast<uint32_t>(bytes);
        if (!qzBinWriteBytes(bin, out, bytes)) return QZ_ERR_ACCESS;
      } else if (qzBinFileWrite(bin, lineBuffer, width, size) != width) {
        return QZ_ERR_ACCESS;
      }
      if (!Step()) return QZ_ERR_COUNTER;
      qzFileLineBufferInc(this, &row, &channel);
    }
    if (storage) {
      // Only now are all places known: the offsets and then the lengths replace the zeros written
      // by WriteImageInfo.
      qzBinFileSeekTo(bin, 512);
      const int entries = static_cast<int>(offsets.size());
      if (qzBinFileWrite(bin, offsets.data(), entries, 4) != entries ||
          qzBinFileWrite(bin, lengths.data(), entries, 4) != entries)
        return QZ_ERR_ACCESS;
    }
    return QZ_ERR_NONE;
  }

  int CanWrite(const char* name, int mode, int type) override {
    if (qzColorSpace(mode) == QZ_MAP || qzIsDeviceIndependentSpace(mode)) return QZ_ERR_DATA;
    if (type != QZ_BYTE && type != QZ_USHORT) return QZ_ERR_DATA;
    return qzCompressionIs(name, {"NONE", "RLE"}) ? QZ_ERR_NONE : QZ_ERR_COMPRESS;
  }

 private:
  // The stride between plain channels, in rows. It can differ from height in a one-dimensional
  // file, where height is set to 1.
  int rowsPerChannel = 0;

  // Decodes a stored row of `length` bytes into the line: the counts must fill it exactly.
  bool decodeRow(const unsigned char* in, int length, int size) {
    return size == 2 ? decodeSamples<2>(in, length) : decodeSamples<1>(in, length);
  }

  // Samples of Size bytes (big-endian) in the file, held as bytes or native 16-bit words.
  template <int Size>
  static unsigned element(const unsigned char* in, int k) {
    if constexpr (Size == 2) return (unsigned(in[2 * k]) << 8) | in[2 * k + 1];
    else return in[k];
  }

  // A packet starts with a count sample whose low 7 bits give the number of values: with bit 0x80
  // that many samples follow, without it one sample is repeated. For a width of 5, 0x83 10 11 12 2
  // 255 0 gives 10 11 12 255 255. A count of 0 ends the row; input that stops without one is
  // accepted if the line is full.
  template <int Size>
  bool decodeSamples(const unsigned char* in, int length) {
    using Sample = std::conditional_t<Size == 2, uint16_t, unsigned char>;
    auto* line = reinterpret_cast<Sample*>(lineBuffer);
    // An odd byte at the end of a 16-bit row is ignored.
    const int elements = length / Size;
    int at = 0, k = 0;
    while (k < elements) {
      const unsigned c = element<Size>(in, k++);
      const int n = c & 0x7F;
      if (n == 0) break;
      // Tested before any copy, because the bytes behind the line hold the input that is still
      // being decoded.
      if (at + n > width) return false;
      if (c & 0x80) {
        if (k + n > elements) return false;
        if constexpr (Size == 1) {
          std::memcpy(line + at, in + k, static_cast<size_t>(n));
        } else {
          for (int j = 0; j < n; ++j) line[at + j] = static_cast<Sample>(element<Size>(in, k + j));
        }
        k += n;
      } else {
        if (k >= elements) return false;
        std::fill_n(line + at, n, static_cast<Sample>(element<Size>(in, k++)));
      }
      at += n;
    }
    return at == width;
  }

  // Encodes the line's width samples after it in file order; answers the encoded bytes.
  int encodeRow(unsigned char* out, int size) {
    return size == 2 ? encodeSamples<uint16_t>(out) : encodeSamples<unsigned char>(out);
  }

  // The first place from j (at least 2) where bytes j - 2, j - 1 and j are equal, eight places
  // at a time; answers a j short of the end, for a plain search to go on from, when none is found.
  static int tripleAt(const unsigned char* line, int j, int w) {
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    // The last byte touched is line[j + 7], hence the bound; a j below 2 would load from before
    // the line.
    for (; j + 8 <= w; j += 8) {
      uint64_t a, b, c;
      std::memcpy(&a, line + j - 2, 8);
      std::memcpy(&b, line + j - 1, 8);
      std::memcpy(&c, line + j, 8);
      // Byte i compares line[j + i - 2], line[j + i - 1] and line[j + i]. In a line starting 1 2 3
      // 3 3, searched from j = 2, byte 2 is the first zero and the answer is 4.
      const uint64_t d = (a ^ b) | (b ^ c);  // a zero byte where three bytes match
      // The subtraction borrows only towards higher bytes, so a false mark can stand only above a
      // real one. The lowest byte is the earliest place on little-endian machines, which is why
      // encodeSamples calls this only there.
      const uint64_t zero = (d - ones) & ~d & highs;  // exact at its lowest byte
      if (zero) return j + (std::countr_zero(zero) >> 3);
    }
    return j;
  }

  // The length of the run of bytes equal to line[pos], eight at a time; a plain search finishes
  // the last bytes before the end.
  static int runFrom(const unsigned char* line, int pos, int w) {
    // The multiplication copies the byte into all eight places: 0x07 becomes 0x0707070707070707.
    const uint64_t all = line[pos] * 0x0101010101010101u;
    int run = 1;
    for (; pos + run + 8 <= w; run += 8) {
      uint64_t next;
      std::memcpy(&next, line + pos + run, 8);
      // The lowest differing byte ends the run. With five equal bytes from pos, the load starts at
      // pos + 1, its byte 4 is the first to differ, and the answer is 1 + 4 = 5.
      if (const uint64_t differ = next ^ all) return run + (std::countr_zero(differ) >> 3);
    }
    return run;
  }

  // Splits the line into literal packets and runs. Inside a literal a pair is not broken out, as a
  // run packet costs two samples itself; three equal samples are. For example 1 2 5 5 5 5 9 gives
  // 0x82 1 2, then 4 5, then 1 9, then 0. The output must not overlap the line.
  template <typename Sample>
  int encodeSamples(unsigned char* out) {
    const int w = width;
    const auto* line = reinterpret_cast<const Sample*>(lineBuffer);
    int n = 0;
    auto put = [&](unsigned v) {
      if constexpr (sizeof(Sample) == 2) {
        out[n++] = static_cast<unsigned char>(v >> 8);
        out[n++] = static_cast<unsigned char>(v);
      } else {
        out[n++] = static_cast<unsigned char>(v);
      }
    };
    int pos = 0;
    while (pos < w) {
      int j = pos + 2;
      if constexpr (sizeof(Sample) == 1 && std::endian::native == std::endian::little)
        j = tripleAt(line, j, w);
      while (j < w && !(line[j] == line[j - 1] && line[j - 1] == line[j - 2])) ++j;
      // Here j is the third sample of a triple, so the literal stops where the triple begins.
      // Without a triple the last two samples go to the run code, which writes a pair as one
      // packet and two different samples as two runs of one.
      int literalEnd = j < w ? j - 2 : w - 2;
      // With fewer than two samples left, w - 2 lies before pos, and the literal is empty.
      if (literalEnd < pos) literalEnd = pos;
      while (pos < literalEnd) {
        const int piece = literalEnd - pos < 126 ? literalEnd - pos : 126;
        // The high bit marks a literal, and pieces of at most 126 keep the count within the 7 bits
        // below it.
        put(0x80u + unsigned(piece));
        if constexpr (sizeof(Sample) == 1) {
          std::memcpy(out + n, line + pos, static_cast<size_t>(piece));
          n += piece;
        } else {
          for (int k = 0; k < piece; ++k) put(line[pos + k]);
        }
        pos += piece;
      }
      if (pos >= w) break;
      const unsigned v = line[pos];
      int run = 1;
      if constexpr (sizeof(Sample) == 1 && std::endian::native == std::endian::little)
        run = runFrom(line, pos, w);
      while (pos + run < w && line[pos + run] == v) ++run;
      pos += run;
      // Long runs are split in the same way: 300 equal samples become packets of 126, 126 and 48.
      while (run > 0) {
        const int piece = run < 126 ? run : 126;
        put(unsigned(piece));
        put(v);
        run -= piece;
      }
    }
    // This count of 0 is what decodeSamples stops at.
    put(0);
    return n;
  }
};
}  // namespace

void qzFormatRegisterSGI() {
  qzFormatRegister([]() -> qzFileFormatBase* { return new (std::nothrow) qzFileFormatSGI; });
}
