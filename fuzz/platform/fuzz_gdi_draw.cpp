// Fuzzes GDI with DIBs of any header (each buffer exactly as large as its header says) and
// shapes, pens, brushes, regions, mix modes and blits with arbitrary coordinates.
#include <win32/gdi.h>

#include "gdi/bridge.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Reads the input as a stream of small numbers that steer GDI calls on a memory device context
// with a 64x48 bitmap. One DIB of a generated header is drawn, turned into a bitmap and a brush,
// and read back; then a list of shape, pen, region and blit operations runs on the same context,
// so state set by one carries over to the next. The reader yields 0 once the input is used up, so
// even an empty input runs to the end.
struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t u8() {
    if (!n) return 0;
    n--;
    return *p++;
  }
  int16_t i16() { return (int16_t)(u8() | (u8() << 8)); }
  int32_t i32() { return (int32_t)((uint32_t)u8() | ((uint32_t)u8() << 8) | ((uint32_t)u8() << 16) | ((uint32_t)u8() << 24)); }
  // mostly small, sometimes far
  int coord() { return (u8() & 7) == 0 ? i32() : i16() % 80; }
};

// Bytes in one DIB row, padded to a multiple of four: 5 pixels at 24 bits are 120 bits, (120 + 31)
// / 32 = 4 words, so 16 bytes.
int row_bytes(int w, int bpp) { return ((w * bpp + 31) / 32) * 4; }

void dib_ops(Reader& r, HDC dc) {
  static const WORD kBpp[] = {1, 4, 8, 16, 24, 32, 2, 0};
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  // The signed remainder gives -39 to 39, so zero and negative sizes occur too; a negative height
  // marks a top-down DIB.
  h.biWidth = (int8_t)r.u8() % 40;
  h.biHeight = (int8_t)r.u8() % 40;
  h.biPlanes = 1;
  h.biBitCount = kBpp[r.u8() % 8];
  h.biCompression = r.u8() % 4 == 0 ? BI_BITFIELDS : BI_RGB;
  h.biClrUsed = r.u8() % 3 == 0 ? r.u8() : 0;
  UINT usage = r.u8() % 4 == 0 ? DIB_PAL_COLORS : DIB_RGB_COLORS;
  size_t table = 0;
  if (h.biBitCount <= 8 && h.biBitCount) {
    // A colour count of 0 means the full table, and a larger one is capped at what the depth can
    // index. At 4 bits a count of 200 gives 16 entries: 64 bytes as RGB colours, 32 as two-byte
    // palette indices.
    size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, 1u << h.biBitCount) : 1u << h.biBitCount;
    table = n * (usage == DIB_PAL_COLORS ? 2 : 4);
  } else if (h.biCompression == BI_BITFIELDS) {
    // Three four-byte colour masks follow the header in this case.
    table = 12;
  }
  std::vector<uint8_t> info(sizeof h + table);
  std::memcpy(info.data(), &h, sizeof h);
  for (size_t i = sizeof h; i < info.size(); i++) info[i] = r.u8();
  // The buffer needs a positive size whatever the header says: widths of 0 or less count as 1, and
  // the height loses its sign.
  int w = h.biWidth > 0 ? h.biWidth : 1, rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  std::vector<uint8_t> bits((size_t)row_bytes(w, h.biBitCount ? h.biBitCount : 1) * rows + 1);
  for (auto& b : bits) b = r.u8();
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, r.coord(), r.coord(), r.coord(), r.coord(), r.i16() % 50, r.i16() % 50, r.coord(), r.coord(),
                bits.data(), bmi, usage, (DWORD)r.u8() << 16);
  HBITMAP bm = CreateDIBitmap(dc, &h, CBM_INIT, bits.data(), bmi, usage);
  if (bm) {
    struct { BITMAPINFOHEADER h; RGBQUAD c[2]; } out{};
    out.h.biSize = sizeof out.h;
    out.h.biBitCount = (WORD)(r.u8() % 2 ? 24 : 1);
    out.h.biCompression = BI_RGB;
    // Rows are sized at 32 bits per pixel, more than either depth requested above needs.
    std::vector<uint8_t> back((size_t)row_bytes(w, 32) * (rows + 1));
    GetDIBits(dc, bm, 0, (UINT)rows, back.data(), reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS);
    HBRUSH br = CreatePatternBrush(bm);
    SelectObject(dc, br);
    PatBlt(dc, r.coord(), r.coord(), r.coord(), r.coord(), (DWORD)r.u8() << 16);
    // A brush must not be deleted while it is selected, so a stock brush takes its place first.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(br);
    DeleteObject(bm);
  }
  SetDIBitsToDevice(dc, r.coord(), r.coord(), (DWORD)(r.u8() % 50), (DWORD)(r.u8() % 50), r.i16() % 50,
                    r.i16() % 50, 0, (UINT)rows, bits.data(), bmi, usage);
}

// Runs up to 23 operations. Each reads four coordinates before the switch, whether it uses them or
// not, so a new case that reads more input shifts the meaning of all bytes after it.
void shape_ops(Reader& r, HDC dc) {
  int n = r.u8() % 24;
  for (int k = 0; k < n; k++) {
    int op = r.u8() % 14;
    int a = r.coord(), b = r.coord(), c = r.coord(), d = r.coord();
    switch (op) {
      case 0: {
        HPEN p = CreatePen(r.u8() % 7, r.u8() % 9, (COLORREF)r.i32());
        // SelectObject returns the previous pen, which is deleted at once, so only the current one
        // stays alive. The first time that is a stock pen, for which deletion is harmless.
        if (p) DeleteObject(SelectObject(dc, p));
        break;
      }
      case 1: {
        DWORD dashes[4] = {r.u8(), r.u8(), r.u8(), r.u8()};
        LOGBRUSH lb{BS_SOLID, (COLORREF)r.i32(), 0};
        // The style count runs from 1 to 4 and must not exceed the dashes array.
        HPEN p = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, r.u8() % 12, &lb, 1 + r.u8() % 4, dashes);
        if (p) DeleteObject(SelectObject(dc, p));
        break;
      }
      case 2: {
        HBRUSH br = r.u8() % 2 ? CreateHatchBrush(r.u8() % 6, (COLORREF)r.i32()) : CreateSolidBrush((COLORREF)r.i32());
        if (br) DeleteObject(SelectObject(dc, br));
        break;
      }
      case 3: SetROP2(dc, 1 + r.u8() % 16); SetBkMode(dc, 1 + r.u8() % 2); break;
      case 4: MoveToEx(dc, a, b, nullptr); LineTo(dc, c, d); break;
      case 5: Rectangle(dc, a, b, c, d); break;
      case 6: Ellipse(dc, a, b, c, d); break;
      case 7: Pie(dc, a, b, c, d, r.coord(), r.coord(), r.coord(), r.coord()); break;
      case 8: Arc(dc, a, b, c, d, r.coord(), r.coord(), r.coord(), r.coord()); break;
      case 9: {
        POINT pts[6];
        for (POINT& p : pts) p = POINT{r.coord(), r.coord()};
        SetPolyFillMode(dc, 1 + r.u8() % 2);
        // Between 2 and 6 points are used, never more than pts holds.
        Polygon(dc, pts, 2 + r.u8() % 5);
        Polyline(dc, pts, 2 + r.u8() % 5);
        break;
      }
      case 10: {
        // The second region gets the same corners in reverse order, so reversed rectangles are
        // covered as well.
        HRGN x = CreateRectRgn(a, b, c, d), y = CreateEllipticRgn(d, c, b, a);
        CombineRgn(x, x, y, 1 + r.u8() % 5);
        ExtSelectClipRgn(dc, r.u8() % 3 ? x : nullptr, 1 + r.u8() % 5);
        // The clip selection works on a copy of the region, so both can be deleted here.
        DeleteObject(x);
        DeleteObject(y);
        break;
      }
      // Source and destination are the same context, so the two areas may overlap.
      case 11: BitBlt(dc, a, b, c, d, dc, r.coord(), r.coord(), (DWORD)r.u8() << 16); break;
      case 12: StretchBlt(dc, a, b, c, d, dc, r.coord(), r.coord(), r.coord(), r.coord(), (DWORD)r.u8() << 16); break;
      default: {
        RECT rc{a, b, c, d};
        ScrollDC(dc, r.coord(), r.coord(), r.u8() % 2 ? &rc : nullptr, nullptr, nullptr, nullptr);
        DrawFocusRect(dc, &rc);
        TextOutA(dc, a, b, "Kuv\x80\xE3", 5);
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r{data, size};
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(64, 48, 1, r.u8() % 4 == 0 ? 1 : 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  dib_ops(r, dc);
  shape_ops(r, dc);
  // Stock objects replace the last pen and brush so that these can be deleted, and the bitmap is
  // likewise swapped out before its own deletion.
  HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  gdi::reset();
  return 0;
}
