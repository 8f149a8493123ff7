// The GIF format: every image of a file indexed at open, its own LZW decoder and encoder,
// interlace, and the logical screen, image position, graphic control, loop count and comment
// blocks as attributes. Written as version 89a, one local colour table per image.
#include <cstring>
#include <string>
#include <vector>

#include "qzformatbinary.h"
#include "qzformats.h"

namespace {
constexpr const char* kCompressions[] = {"LZW"};
// Above 4095, the highest 12-bit code, so it can mark an undefined prefix and also end a walk
// along the prefixes.
constexpr int kNone = 4098;        // no previous code / undefined prefix
// Also outside the 12-bit range. encodeLine then takes the first pixel of the image as its prefix;
// later lines carry the prefix on, so strings run across line ends.
constexpr int kNoPrefix = 4097;    // the encoder has no prefix yet
constexpr int kCommentMax = 25500;
constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

// Open walks the blocks once and keeps an offset per image. ReadImageInfo seeks there, turns the
// extensions and the descriptor into attributes, size and palette, and leaves minCodeSize and
// dataStart for ReadImageData. Writing goes strictly forward: WriteImageInfo puts out the blocks,
// the colour table and the first clear code, and WriteImageData must follow it directly, because
// it continues the bit buffer and string table set up there. Decoder and encoder share block,
// running, codeSize and codeLimit, so an object can do one or the other, not both at once.
class qzFileFormatGIF : public qzFileFormatBinary {
  unsigned char globalTable[256 * 3] = {};
  int globalCount = 0;
  int pass = 0;
  int interlaced = 0;
  int screenWidth = 0, screenHeight = 0;
  // Where the blocks of an image begin, its extensions included, so that ReadImageInfo meets the
  // comment and control blocks that precede the descriptor.
  std::vector<uint32_t> offsets;
  int64_t dataStart = 0;

  // LZW state.
  int clearCode = 0, minCodeSize = 0, endCode = 0, running = 0, codeSize = 0, codeLimit = 0;
  int previous = kNone, prefixCode = kNoPrefix;
  int stackCount = 0, bitCount = 0;
  // One sub-block: its size in block[0] and up to 255 data bytes after it, so the encoder can
  // write size and data in one call.
  unsigned char block[256] = {};
  int blockIndex = 0;
  uint64_t bitBuffer = 0;
  bool sawTerminator = false;
  unsigned char stack[4100] = {};
  unsigned char suffix[4096] = {};
  // The code of a string without its last byte, which is in suffix. kNone here is what makes a
  // code undefined, so suffix and length need no reset at a clear code.
  int prefix[4096] = {};
  uint16_t length[4096] = {};  // the string length of every defined code
  // The encoder's strings in 8192 open-addressed slots: the upper 20 bits of an entry hold prefix
  // * 256 + pixel, the lower 12 the code given to that string.
  std::vector<uint32_t> hash;
  qzBinReader* reader = nullptr;  // the read-ahead of ReadImageData

 public:
  qzFileFormatGIF()
      : qzFileFormatBinary("GIF", "Graphics Interchange Format", "*.gif;", kCompressions, 1, 1) {}

  int Open(const char* name) override {
    if (int code = OpenBinary(name, QZ_LITTLEENDIAN)) return code;
    unsigned char sig[3];
    int n = qzBinFileRead(bin, sig, 3, 1);
    if (n == 0) return Fail(QZ_ERR_ACCESS);
    if (n < 3 || std::memcmp(sig, "GIF", 3) != 0) return Fail(QZ_ERR_FORMAT);
    std::strcpy(compression, "LZW");
    uint16_t sw, sh;
    uint8_t flags;
    // The version digits are passed over, so 87a and 89a are read alike. The last two bytes
    // skipped are the background index and the aspect ratio.
    if (!qzBinSkip(bin, 3) || !qzBinReadU16(bin, sw) || !qzBinReadU16(bin, sh) ||
        !qzBinReadU8(bin, flags) || !qzBinSkip(bin, 2))
      return Fail(QZ_ERR_ACCESS);
    screenWidth = sw, screenHeight = sh;
    if (flags & 0x80) {
      // The low three bits give a power of two: 7 means 1 << 8 = 256 entries, whose 768 bytes just
      // fill globalTable.
      globalCount = 1 << ((flags & 7) + 1);
      if (!qzBinReadBytes(bin, globalTable, globalCount * 3)) return Fail(QZ_ERR_ACCESS);
    }
    imageCount = 0;
    for (;;) {
      int64_t at = qzBinFileTell(bin);
      int found = scanImage();
      // A read error before the first complete image counts as a wrong format, a later one as an
      // access error. Both refuse the whole file, even if earlier images were indexed.
      if (found < 0) return Fail(imageCount == 0 ? QZ_ERR_FORMAT : QZ_ERR_ACCESS);
      if (found == 0) break;
      offsets.push_back(static_cast<uint32_t>(at));
      ++imageCount;
    }
    return imageCount ? QZ_ERR_NONE : Fail(QZ_ERR_FORMAT);
  }

  int New(const char* name) override {
    if (int code = NewBinary(name, QZ_LITTLEENDIAN)) return code;
    // The logical screen is left to WriteImageInfo, because its default size is that of the first
    // image, which is not known yet.
    if (!qzBinWriteBytes(bin, "GIF89a", 6)) return Fail(QZ_ERR_ACCESS);
    return QZ_ERR_NONE;
  }

  void Close() override {
    // The trailer has to wait until here, since another image may follow the last one written.
    // After a write error it is left out.
    if (bin && isNew && !qzBinFileError(bin)) qzBinWriteU8(bin, 0x3B);
    qzFileFormatBinary::Close();
  }

  int ReadImageInfo(int index) override {
    attributes->RemoveAll();
    setU16("ScreenWidth", screenWidth);
    setU16("ScreenHeight", screenHeight);
    qzBinFileSeekTo(bin, offsets[static_cast<size_t>(index)]);
    for (;;) {
      uint8_t b;
      if (!qzBinReadU8(bin, b)) return QZ_ERR_ACCESS;
      if (b == 0x21) {
        if (!readExtension()) return QZ_ERR_ACCESS;
      } else if (b == 0x2C) {
        if (!readDescriptor()) return QZ_ERR_ACCESS;
        break;
      } else {
        return QZ_ERR_ACCESS;
      }
    }
    uint8_t size;
    if (!qzBinReadU8(bin, size)) return QZ_ERR_ACCESS;
    // The first code is one bit wider than this size and codes end at 12 bits, so 11 is the
    // largest size the 4096-entry tables can serve.
    if (size < 1 || size > 11) return QZ_ERR_ACCESS;
    minCodeSize = size;
    dataStart = qzBinFileTell(bin);
    return QZ_ERR_NONE;
  }

  int ReadImageData(void* data) override {
    qzCounterTotal(counter, height, "Reading GIF...");
    qzBinFileSeekTo(bin, dataStart);
    // Together with the seek this makes the call repeatable: no bits or stacked pixels are left
    // from another image or from an aborted read.
    startDecoder();
    qzBinReader in(bin);
    reader = &in;
    int row = 0, code = QZ_ERR_NONE;
    pass = 0;
    for (int n = 0; n < height && code == QZ_ERR_NONE; ++n) {
      if (!decodeLine(lineBuffer, width)) {
        code = QZ_ERR_ACCESS;
        break;
      }
      qzFileLineBufferRead(this, data, row, 0);
      if (!Step()) code = QZ_ERR_COUNTER;
      row = nextRow(row);
    }
    // The rest of the image's sub-blocks, up to and with the terminator.
    for (uint8_t size = 1; code == QZ_ERR_NONE && !sawTerminator && size;)
      if (!in.Get(size) || !in.Skip(size)) code = QZ_ERR_ACCESS;
    // The read-ahead is a local of this call, so the member must not keep pointing to it.
    reader = nullptr;
    return code;
  }

  int WriteImageInfo() override {
    fileColorMode = qzColorSpace(userColorMode) | QZ_TOPDOWN;
    fileDataType = QZ_BYTE;
    if (width > 65535 || height > 65535) return QZ_ERR_DATA;  // 16-bit fields
    bool ok = true;
    // Written once, ahead of the first image. The zero flags say that there is no global colour
    // table, which is why each descriptor below announces a local one.
    if (imageCount == 0) {
      const auto* sw = static_cast<const uint16_t*>(Attr("ScreenWidth", QZ_USHORT, 1));
      const auto* sh = static_cast<const uint16_t*>(Attr("ScreenHeight", QZ_USHORT, 1));
      ok = qzBinWriteU16(bin, sw ? *sw : width) && qzBinWriteU16(bin, sh ? *sh : height) &&
           qzBinWriteU8(bin, 0) && qzBinWriteU8(bin, 0) && qzBinWriteU8(bin, 0);
    }
    int count = 0;
    if (const auto* text = static_cast<const char*>(Attr("Description", QZ_BYTE, 1, &count))) {
      int n = qzStrNLen(text, count);
      ok = ok && qzBinWriteU8(bin, 0x21) && qzBinWriteU8(bin, 0xFE);
      // A sub-block takes at most 255 bytes: a text of 600 goes out as 255, 255 and 90, followed
      // by the zero terminator.
      for (int at = 0; ok && at < n; at += 255) {
        int piece = n - at < 255 ? n - at : 255;
        ok = qzBinWriteU8(bin, static_cast<unsigned>(piece)) && qzBinWriteBytes(bin, text + at, piece);
      }
      ok = ok && qzBinWriteU8(bin, 0);
    }
    if (const auto* loops = static_cast<const uint16_t*>(Attr("Iterations", QZ_USHORT, 1))) {
      // Introducer, label and size 11, the eleven characters of the application id, then size 3
      // and id 1 of the sub-block that holds the count: 16 bytes.
      ok = ok && qzBinWriteBytes(bin, "\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16) &&
           qzBinWriteU16(bin, *loops) && qzBinWriteU8(bin, 0);
    }
    const auto* user = static_cast<const unsigned char*>(Attr("UserInput", QZ_BYTE, 1));
    int disposalCount = 0;
    const auto* disposal = static_cast<const char*>(Attr("Disposal", QZ_BYTE, 1, &disposalCount));
    const auto* delay = static_cast<const uint16_t*>(Attr("Delay", QZ_USHORT, 1));
    const auto* transparent = static_cast<const unsigned char*>(Attr("TransparencyIndex", QZ_BYTE, 1));
    // One of the four attributes is enough for the block. The missing ones go out as zero, and the
    // lowest flag bit tells whether the index is meant.
    if (user || disposal || delay || transparent) {
      unsigned flags = 0;
      if (user && *user == 1) flags |= 2;
      if (disposal) {
        std::string d(disposal, static_cast<size_t>(qzStrNLen(disposal, disposalCount)));
        int method = d == "LEAVE" ? 1 : d == "RBACK" ? 2 : d == "RPREV" ? 4 : 0;
        flags |= unsigned(method) << 2;
      }
      if (transparent) flags |= 1;
      ok = ok && qzBinWriteBytes(bin, "\x21\xF9\x04", 3) && qzBinWriteU8(bin, flags) &&
           qzBinWriteU16(bin, delay ? *delay : 0) && qzBinWriteU8(bin, transparent ? *transparent : 0) &&
           qzBinWriteU8(bin, 0);
    }
    const auto* interlace = static_cast<const int32_t*>(Attr("Interlaced", QZ_INT, 1));
    interlaced = interlace && *interlace;
    const auto* x = static_cast<const uint16_t*>(Attr("XScreen", QZ_USHORT, 1));
    const auto* y = static_cast<const uint16_t*>(Attr("YScreen", QZ_USHORT, 1));
    int bits = 8;
    if (qzColorSpace(userColorMode) == QZ_MAP) {
      // The smallest table that holds the palette: 5 colours give last = 4 and 3 bits, so 8
      // entries. One colour gives 0 bits, raised to 1 because the descriptor stores bits - 1.
      int last = (paletteCount > 0 ? paletteCount : 1) - 1;
      bits = 0;
      while (last >> bits) ++bits;
      if (bits < 1) bits = 1;
    }
    unsigned flags = 0x80 | (interlaced ? 0x40 : 0) | unsigned(bits - 1);
    ok = ok && qzBinWriteU8(bin, 0x2C) && qzBinWriteU16(bin, x ? *x : 0) &&
         qzBinWriteU16(bin, y ? *y : 0) && qzBinWriteU16(bin, static_cast<unsigned>(width)) &&
         qzBinWriteU16(bin, static_cast<unsigned>(height)) && qzBinWriteU8(bin, flags);
    unsigned char table[256 * 3];
    for (int k = 0; k < (1 << bits); ++k) qzColorDecode(table + 3 * k, table + 3 * k + 1, table + 3 * k + 2, palette[k]);
    // 3 << bits is three bytes for each of the 1 << bits entries. The code size stays 8 however
    // small the table is, to match the fixed clear code below.
    ok = ok && qzBinWriteBytes(bin, table, 3 << bits) && qzBinWriteU8(bin, 8);
    if (!ok) return QZ_ERR_ACCESS;
    hash.assign(8192, 0xFFFFFFFFu);
    // With a code size of 8 the clear code is 256 and the end code 257, so 258 is the first free
    // code and codes start 9 bits wide.
    clearCode = 256, endCode = 257, running = 258, codeSize = 9, codeLimit = 512;
    prefixCode = kNoPrefix;
    block[0] = 0;
    bitCount = 0, bitBuffer = 0;
    pass = 0;
    // Nine bits fill one byte and leave one bit in bitBuffer, from which WriteImageData goes on.
    return emit(clearCode) ? QZ_ERR_NONE : QZ_ERR_ACCESS;
  }

  int WriteImageData(void* data) override {
    qzCounterTotal(counter, height, "Writing GIF...");
    int row = 0;
    pass = 0;
    for (int n = 0; n < height; ++n) {
      qzFileLineBufferWrite(this, data, row, 0);
      if (!encodeLine(lineBuffer, width)) return QZ_ERR_ACCESS;
      if (!Step()) return QZ_ERR_COUNTER;
      row = nextRow(row);
    }
    // The string still being matched has no code in the file yet, so it must go out before the end
    // code.
    if (!emit(prefixCode) || !emit(endCode) || !flush()) return QZ_ERR_ACCESS;
    // Counted after the whole image, and from then on WriteImageInfo leaves out the logical
    // screen.
    ++imageCount;
    return QZ_ERR_NONE;
  }

  int CanWrite(const char* name, int mode, int type) override {
    int space = qzColorSpace(mode);
    if ((space != QZ_MAP && space != QZ_GRAY && space != QZ_BINARY) || type != QZ_BYTE)
      return QZ_ERR_DATA;
    return qzCompressionIs(name, {"LZW"}) ? QZ_ERR_NONE : QZ_ERR_COMPRESS;
  }

 private:
  void setU16(const char* name, int value) {
    if (!value) return;
    uint16_t v = static_cast<uint16_t>(value);
    SetAttr(name, QZ_USHORT, 1, &v);
  }

  // Through a read-ahead, which leaves the file just after the terminator.
  bool skipSubBlocks() {
    qzBinReader in(bin);
    for (;;) {
      uint8_t size;
      if (!in.Get(size)) return false;
      if (size == 0) return true;
      if (!in.Skip(size)) return false;
    }
  }

  // 1: an image was passed, 0: the end of the blocks, -1: a read error.
  int scanImage() {
    for (;;) {
      uint8_t b;
      if (!qzBinReadU8(bin, b)) return -1;
      if (b == 0x21) {
        if (!qzBinSkip(bin, 1) || !skipSubBlocks()) return -1;
      } else if (b == 0x2C) {
        uint8_t flags;
        // The eight bytes are position and size. The flags then give the length of a local colour
        // table to pass, 3 << 8 = 768 bytes at most, and the single byte after it is the code
        // size.
        if (!qzBinSkip(bin, 8) || !qzBinReadU8(bin, flags)) return -1;
        if ((flags & 0x80) && !qzBinSkip(bin, 3 << ((flags & 7) + 1))) return -1;
        if (!qzBinSkip(bin, 1) || !skipSubBlocks()) return -1;
        return 1;
      } else {
        // The trailer or any other unknown byte ends the list, so stray data after the last image
        // does not make the open fail.
        return 0;
      }
    }
  }

  bool readDescriptor() {
    uint16_t left, top, w, h;
    uint8_t flags;
    if (!qzBinReadU16(bin, left) || !qzBinReadU16(bin, top) || !qzBinReadU16(bin, w) ||
        !qzBinReadU16(bin, h) || !qzBinReadU8(bin, flags))
      return false;
    if (left) SetAttr("XScreen", QZ_USHORT, 1, &left);
    if (top) SetAttr("YScreen", QZ_USHORT, 1, &top);
    width = w, height = h;
    interlaced = (flags & 0x40) != 0;
    if (interlaced) {
      int32_t one = 1;
      SetAttr("Interlaced", QZ_INT, 1, &one);
    }
    fileColorMode = QZ_MAP;
    fileDataType = QZ_BYTE;
    unsigned char local[256 * 3];
    // The global table serves an image without its own. If there is neither, count stays 0 and the
    // image cannot be read.
    const unsigned char* table = globalTable;
    int count = globalCount;
    if (flags & 0x80) {
      count = 1 << ((flags & 7) + 1);
      if (!qzBinReadBytes(bin, local, count * 3)) return false;
      table = local;
    }
    if (count == 0) return false;
    qzColor colours[256];
    for (int k = 0; k < count; ++k)
      colours[k] = qzColorEncode(table[3 * k], table[3 * k + 1], table[3 * k + 2]);
    qzFileSetPalette(this, colours, count);
    fileColorMode |= QZ_TOPDOWN;
    return true;
  }

  bool readExtension() {
    uint8_t label;
    if (!qzBinReadU8(bin, label)) return false;
    if (label == 0xF9) {
      uint8_t flags;
      uint16_t delay;
      if (!qzBinSkip(bin, 1) || !qzBinReadU8(bin, flags)) return false;
      if (flags & 2) {
        unsigned char one = 1;
        SetAttr("UserInput", QZ_BYTE, 1, &one);
      }
      int method = (flags >> 2) & 7;
      if (method) {
        const char* text = method == 1 ? "LEAVE" : method == 2 ? "RBACK" : method == 4 ? "RPREV" : "UNDEF";
        // Each of the four texts has five letters, so 6 takes in the terminator.
        SetAttr("Disposal", QZ_BYTE, 6, text);
      }
      if (!qzBinReadU16(bin, delay)) return false;
      if (delay) SetAttr("Delay", QZ_USHORT, 1, &delay);
      if (flags & 1) {
        uint8_t index;
        if (!qzBinReadU8(bin, index)) return false;
        SetAttr("TransparencyIndex", QZ_BYTE, 1, &index);
      } else if (!qzBinSkip(bin, 1)) {
        return false;
      }
      return skipSubBlocks();
    }
    if (label == 0xFE) {
      std::vector<char> text(kCommentMax, 0);
      int length = 0;
      for (;;) {
        uint8_t size;
        unsigned char piece[255];
        if (!qzBinReadU8(bin, size)) return false;
        if (size == 0) break;
        if (!qzBinReadBytes(bin, piece, size)) return false;
        int n = size;
        // Text beyond the room is still read, to keep the file position right, but dropped. A
        // piece ending in a zero gives that byte back, and the next piece overwrites it.
        int room = kCommentMax - length;
        int take = n < room ? n : room;
        std::memcpy(text.data() + length, piece, static_cast<size_t>(take));
        length += take;
        if (take == n && piece[n - 1] == 0) --length;
      }
      if (length > 0 && text[0]) SetAttr("Description", QZ_BYTE, length, text.data());
      return true;
    }
    if (label == 0xFF) {
      char id[8];
      if (!qzBinSkip(bin, 1) || !qzBinReadBytes(bin, id, 8)) return false;
      if (std::memcmp(id, "NETSCAPE", 8) == 0) {
        char code[3];
        if (!qzBinReadBytes(bin, code, 3)) return false;
        if (std::memcmp(code, "2.0", 3) == 0) {
          uint16_t loops;
          if (!qzBinSkip(bin, 2) || !qzBinReadU16(bin, loops)) return false;
          SetAttr("Iterations", QZ_USHORT, 1, &loops);
        }
        return skipSubBlocks();
      }
      return qzBinSkip(bin, 3) && skipSubBlocks();
    }
    return skipSubBlocks();
  }

  // Needs pass = 0 before the first row. A height of 10 gives rows 0, 8, then 4, then 2, 6, then
  // 1, 3, 5, 7, 9. The loop passes over passes that start below the image, as in one of height 3,
  // where row 4 does not exist.
  int nextRow(int row) {
    if (!interlaced) return row + 1;
    row += kPassStep[pass];
    while (row >= height && pass < 3) row = kPassStart[++pass];
    return row;
  }

  void startDecoder() {
    clearCode = 1 << minCodeSize;
    endCode = clearCode + 1;
    running = clearCode + 2;
    codeSize = minCodeSize + 1;
    codeLimit = 1 << codeSize;
    previous = kNone;
    stackCount = 0;
    bitCount = 0, bitBuffer = 0;
    block[0] = 0, blockIndex = 0;
    sawTerminator = false;
    for (int& p : prefix) p = kNone;
  }

  // Takes codeSize bits, lowest first, and goes on into the next sub-block when a code straddles
  // two. The width must grow after the same code as in emit: running is one ahead of the encoder's
  // count at that point, hence > here and >= there.
  bool readCode(int& code) {
    // What the current sub-block still holds is taken at once, up to 56 bits.
    if (bitCount < codeSize)
      for (; bitCount <= 56 && blockIndex < block[0]; bitCount += 8)
        bitBuffer |= uint64_t(block[1 + blockIndex++]) << bitCount;
    while (bitCount < codeSize) {
      if (blockIndex >= block[0]) {
        uint8_t size;
        // Once the terminator was read, no further byte is taken, as what follows belongs to the
        // next block.
        if (sawTerminator || !reader->Get(size)) return false;
        if (size == 0) {
          sawTerminator = true;
          return false;
        }
        if (!reader->Read(block + 1, size)) return false;
        block[0] = size;
        blockIndex = 0;
      }
      bitBuffer |= uint64_t(block[1 + blockIndex++]) << bitCount;
      bitCount += 8;
    }
    code = static_cast<int>(bitBuffer & ((1u << codeSize) - 1));
    bitBuffer >>= codeSize;
    bitCount -= codeSize;
    ++running;
    if (running > codeLimit && codeSize < 12) {
      codeLimit <<= 1;
      ++codeSize;
    }
    return true;
  }

  // Walks down to a plain pixel. An undefined link yields kNone, above 4095, which the caller
  // rejects; the step count bounds the walk by the table size.
  int firstPixel(int code) {
    for (int steps = 0; code > clearCode && code <= 4095 && steps < 4096; ++steps) code = prefix[code];
    return code;
  }

  // Decodes one line; bytes of a string that do not fit wait on the stack for the next line.
  bool decodeLine(unsigned char* line, int w) {
    // A code is read only with the stack empty, so a string longer than several lines fills them
    // all before the stream is touched again.
    int at = 0;
    while (stackCount > 0 && at < w) line[at++] = stack[--stackCount];
    while (at < w) {
      int code;
      if (!readCode(code)) return false;
      if (code == endCode) {
        if (at != w - 1) return false;
        ++at;
        continue;
      }
      if (code == clearCode) {
        for (int& p : prefix) p = kNone;
        running = endCode + 1;
        codeSize = minCodeSize + 1;
        codeLimit = 1 << codeSize;
        previous = kNone;
        continue;
      }
      // readCode has already counted this code, and the decoder learns a string one code late.
      // With 8-bit pixels the first code after a clear gives 257, which defines nothing, and the
      // second gives 258, the first free code.
      const int defining = running - 2;
      int first;
      if (code < clearCode) {
        line[at++] = static_cast<unsigned char>(code);
        first = code;
      } else if (prefix[code] != kNone && at + length[code] <= w) {
        // A defined string that fits the line: written from its last byte back to its first.
        unsigned char* p = line + at + length[code];
        int c = code;
        while (c > clearCode) {
          *--p = suffix[c];
          c = prefix[c];
        }
        *--p = static_cast<unsigned char>(c);
        at += length[code];
        first = c;
      } else {
        int c = code;
        // The code may be the very one about to be defined: the previous string plus that string's
        // own first pixel. Three pixels of 7 arrive as 7, 258: at 258 a 7 is stacked as the last
        // pixel, then the walk from previous adds the 7 before it. Other undefined codes are
        // errors.
        if (prefix[code] == kNone) {
          if (code != defining || previous == kNone) return false;
          int f = firstPixel(previous);
          if (f > 4095) return false;
          stack[stackCount++] = static_cast<unsigned char>(f);
          suffix[defining] = static_cast<unsigned char>(f);
          c = previous;
        }
        int steps = 0;
        while (c > clearCode && c <= 4095) {
          if (++steps >= 4094 || stackCount >= 4096) return false;
          stack[stackCount++] = suffix[c];
          c = prefix[c];
        }
        if (c > 4095 || c == clearCode || c == endCode) return false;
        stack[stackCount++] = static_cast<unsigned char>(c);
        first = c;
        while (stackCount > 0 && at < w) line[at++] = stack[--stackCount];
      }
      // Nothing is defined by the first code after a clear, which has no previous one, nor once
      // the 4096 entries are used up.
      if (previous != kNone && defining <= 4095 && defining > endCode) {
        prefix[defining] = previous;
        suffix[defining] = static_cast<unsigned char>(first);
        length[defining] = static_cast<uint16_t>((previous < clearCode ? 1 : length[previous]) + 1);
      }
      previous = code;
    }
    return true;
  }

  // A full block is written when the next byte comes, not at once, so the last one is left to
  // flush.
  bool putByte(unsigned char b) {
    if (block[0] == 255) {
      if (!qzBinWriteBytes(bin, block, 256)) return false;
      block[0] = 0;
    }
    block[1 + block[0]++] = b;
    return true;
  }

  bool emit(int code) {
    bitBuffer |= uint32_t(code) << bitCount;
    bitCount += codeSize;
    while (bitCount >= 8) {
      if (!putByte(static_cast<unsigned char>(bitBuffer & 0xFF))) return false;
      bitBuffer >>= 8;
      bitCount -= 8;
    }
    // The code just written still had the old width; the wider one starts with the next code.
    if (running >= codeLimit && code <= 4095 && codeSize < 12) {
      ++codeSize;
      codeLimit = 1 << codeSize;
    }
    return true;
  }

  // The last bits go out in a byte filled up with zeros. An empty block is not written here,
  // because its size byte would be a second terminator.
  bool flush() {
    if (bitCount > 0 && !putByte(static_cast<unsigned char>(bitBuffer & 0xFF))) return false;
    bitCount = 0, bitBuffer = 0;
    if (block[0] && !qzBinWriteBytes(bin, block, block[0] + 1)) return false;
    block[0] = 0;
    return qzBinWriteU8(bin, 0);
  }

  bool encodeLine(const unsigned char* line, int w) {
    int i = 0;
    if (prefixCode == kNoPrefix) prefixCode = line[i++];
    for (; i < w; ++i) {
      uint32_t key = uint32_t(prefixCode) * 256 + line[i];
      uint32_t slot = (key ^ (key >> 12)) & 0x1FFF;
      while (hash[slot] != 0xFFFFFFFFu && (hash[slot] >> 12) != key) slot = (slot + 1) & 0x1FFF;
      if (hash[slot] != 0xFFFFFFFFu) {
        prefixCode = static_cast<int>(hash[slot] & 0xFFF);
        continue;
      }
      if (!emit(prefixCode)) return false;
      prefixCode = line[i];
      // Code 4095 is not given out, so an entry cannot equal the empty marker. At most 3837
      // strings share the 8192 slots, so a probe reaches a free slot or its match.
      if (running >= 4095) {
        if (!emit(clearCode)) return false;
        running = 258, codeSize = 9, codeLimit = 512;
        hash.assign(8192, 0xFFFFFFFFu);
      } else {
        hash[slot] = key * 4096 + uint32_t(running);
        ++running;
      }
    }
    return true;
  }
};
}  // namespace

// A new object per call keeps the decoder and encoder state of two open files apart. It is null
// when memory runs out.
void qzFormatRegisterGIF() {
  qzFormatRegister([]() -> qzFileFormatBase* { return new (std::nothrow) qzFileFormatGIF; });
}
