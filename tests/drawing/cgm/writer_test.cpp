// The CGM writer and its encodings, checked byte by byte (binary) and line by line (clear text).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgm.h"
#include "cgm_lister.h"

using cgmtest::Element;

namespace {

// Writes a metafile with `body`, then answers its bytes.
template <class F>
std::vector<uint8_t> write(int encoding, F body) {
  std::string path = cgmtest::tempPath("writer.cgm");
  cgmWriter* w = cgmBeginMetafile(path.c_str(), encoding, "d");
  EXPECT_NE(w, nullptr);
  // EXPECT_NE records a failure but lets the function go on, so this return keeps a null writer
  // away from the body. The caller then sees an empty vector and stops at its own size check.
  if (!w) return {};
  body(w);
  // The file is read back after the metafile is ended, because END METAFILE is part of the bytes
  // the tests count.
  cgmEndMetafile(w);
  auto bytes = cgmtest::readFile(path);
  std::remove(path.c_str());
  return bytes;
}

// Runs the same path in the clear text encoding and turns the bytes into one string, so that tests
// can search it for whole statements, line ends included.
template <class F>
std::string writeText(F body) {
  auto b = write(CGM_CLEAR_TEXT, body);
  return std::string(b.begin(), b.end());
}

// The elements between BEGIN METAFILE and END METAFILE.
template <class F>
std::vector<Element> elements(F body) {
  bool ok = false;
  auto list = cgmtest::list(write(CGM_BINARY, body), &ok);
  EXPECT_TRUE(ok);
  EXPECT_GE(list.size(), 2u);
  // The size check above does not end the function, and front(), back() and the iterator range
  // below need at least two elements.
  if (list.size() < 2) return {};
  EXPECT_EQ(list.front().cls, 0);
  EXPECT_EQ(list.back().id, 2);
  return std::vector<Element>(list.begin() + 1, list.end() - 1);
}

// Takes ints so that tests can mix numbers and characters such as 'h'. Each value is narrowed to
// one byte, so it has to lie in 0 to 255.
std::vector<uint8_t> bytesOf(std::initializer_list<int> v) { return std::vector<uint8_t>(v.begin(), v.end()); }

// A command header is 16 bits: class in the top four, element id in the next seven, parameter
// length in the low five. 0x006A is class 0, id 3, length 10, which is the count byte plus nine
// characters. 0x00A0 is id 5 with no parameters.
TEST(CgmWriterBinary, PictureElementsHaveTheirExactBytes) {
  auto b = write(CGM_BINARY, [](cgmWriter* w) {
    cgmBeginPicture(w, "Picture x");
    cgmEndPicture(w);
  });
  // BEGMF "d": 0x00 0x22, 0x01 'd'; then the picture.
  ASSERT_EQ(b.size(), 4u + 12u + 2u + 2u);
  std::vector<uint8_t> pic(b.begin() + 4, b.begin() + 16);
  // The length is given because the first byte is zero and would otherwise end the string at once.
  std::string expect = std::string("\x00\x6A\x09", 3) + "Picture x";
  EXPECT_EQ(std::string(pic.begin(), pic.end()), expect);
  EXPECT_EQ(b[16], 0x00);
  EXPECT_EQ(b[17], 0xA0);
  EXPECT_EQ(b[18], 0x00);
  EXPECT_EQ(b[19], 0x40);  // END METAFILE
}

// Length 31 in the header announces the long form, where each partition starts with its own length
// word. The top bit of that word says that another partition follows, so 0xFFFE means 32766 bytes
// and more to come. Two of those leave 70000 - 65532 = 4468 bytes for the last one, whose top bit
// is clear.
TEST(CgmWriterBinary, LongElementsArePartitioned) {
  std::vector<double> pts(2 * 17500, 1.0);  // 70000 bytes of 16-bit VDC
  auto b = write(CGM_BINARY, [&](cgmWriter* w) { cgmPolyline(w, 17500, pts.data()); });
  // Has to be an ASSERT, since the offsets below index the vector without a check of their own.
  ASSERT_GT(b.size(), 70010u);
  size_t p = 4;
  EXPECT_EQ(b[p] << 8 | b[p + 1], 4 * 4096 + 1 * 32 + 31);
  EXPECT_EQ(b[p + 2] << 8 | b[p + 3], 0xFFFE);
  size_t second = p + 4 + 32766;
  EXPECT_EQ(b[second] << 8 | b[second + 1], 0xFFFE);
  size_t third = second + 2 + 32766;
  EXPECT_EQ(b[third] << 8 | b[third + 1], 4468);
  auto list = cgmtest::list(b);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].params.size(), 70000u);
  EXPECT_EQ(list[1].partitions, 3);
}

TEST(CgmWriterBinary, OddElementsArePadded) {
  auto b = write(CGM_BINARY, [](cgmWriter* w) { cgmMetafileDescription(w, "abcdef"); });
  // header (1, 2, 7), 7 bytes, one pad byte, then END METAFILE
  ASSERT_EQ(b.size(), 4u + 2u + 8u + 2u);
  // The length counts the string's count byte and six characters but not the pad byte. A reader
  // must therefore skip one more byte after an odd length to find the next header.
  EXPECT_EQ(b[4] << 8 | b[5], 1 * 4096 + 2 * 32 + 7);
  EXPECT_EQ(b[13], 0);
  EXPECT_EQ(b[14] << 8 | b[15], 0x0040);
}

// The calls depend on each other: the colour selection and width modes set along the way decide
// how later values are encoded. Mode elements are listed too, which is why the line colours are
// e[3] and e[5] and the widths e[7], e[9] and e[10].
TEST(CgmWriterBinary, NumbersAndColours) {
  auto e = elements([](cgmWriter* w) {
    cgmVdcExtent(w, 40000.7, -3.9, -40000.0, 0.0);
    cgmCharacterSpacing(w, 2.75);  // fixed point, code 2
    const double c[3] = {1.0, 0.5, 0.0};
    cgmBackgroundColour(w, c);
    cgmLineColour(w, c);  // indexed: colour index 1
    cgmColourSelectionMode(w, 1);
    cgmLineColour(w, c);
    cgmLineWidthSpecificationMode(w, 0);
    cgmLineWidth(w, 2.5);
    cgmLineWidthSpecificationMode(w, 1);
    cgmLineWidth(w, 2.5);
    cgmEdgeWidth(w, 3.0);  // the edge width mode is still scaled
  });
  ASSERT_EQ(e.size(), 11u);
  // Integer coordinates clamp to 16 bits and drop their fraction towards zero: 40000.7 becomes
  // 32767, -3.9 becomes -3 and -40000 becomes -32768.
  EXPECT_EQ(e[0].params, bytesOf({0x7F, 0xFF, 0xFF, 0xFD, 0x80, 0x00, 0x00, 0x00}));
  // A fixed point real is a 16-bit whole part and a 16-bit fraction: 2, then 0.75 * 65536 =
  // 0xC000.
  EXPECT_EQ(e[1].params, bytesOf({0x00, 0x02, 0xC0, 0x00}));
  // The background is a direct colour even while the selection mode is still indexed. 0.5 * 255 =
  // 127.5 is cut to 127.
  EXPECT_EQ(e[2].params, bytesOf({255, 127, 0}));
  EXPECT_EQ(e[3].params, bytesOf({1}));
  EXPECT_EQ(e[5].params, bytesOf({255, 127, 0}));
  // An absolute width is written as an integer coordinate, so 2.5 loses its half. The scaled width
  // two elements on keeps it as 0x8000.
  EXPECT_EQ(e[7].params, bytesOf({0x00, 0x02}));
  EXPECT_EQ(e[9].params, bytesOf({0x00, 0x02, 0x80, 0x00}));
  EXPECT_EQ(e[10].params, bytesOf({0x00, 0x03, 0x00, 0x00}));
}

// The precision elements sit at the even indexes, the extents at the odd ones. Out-of-range values
// stop at the limits of the precision in force: with 8 bits 200 gives 0x7F, where keeping the low
// byte would give 0xC8, a negative number.
TEST(CgmWriterBinary, NarrowAndWideVdcClampInsteadOfWrapping) {
  auto e = elements([](cgmWriter* w) {
    cgmVdcIntegerPrecision(w, 8);
    cgmVdcExtent(w, 200, -200, 127, 0);
    cgmVdcIntegerPrecision(w, 24);
    cgmVdcExtent(w, 9e6, -9e6, 0, 0);
    cgmVdcIntegerPrecision(w, 32);
    cgmVdcExtent(w, 1e12, 0.0 / 0.0, 0, 0);
  });
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[1].params, bytesOf({0x7F, 0x80, 0x7F, 0x00}));
  EXPECT_EQ(cgmtest::be(e[3].params, 0, 3), 8388607);
  EXPECT_EQ(cgmtest::be(e[3].params, 3, 3), -8388608);
  EXPECT_EQ(cgmtest::be(e[5].params, 0, 4), 2147483647);
  EXPECT_EQ(cgmtest::be(e[5].params, 4, 4), 0);  // NaN
}

// Component k / 255 has to come back as exactly byte k, after the start index 6. The message
// carries a two-byte action flag, then its counted string.
TEST(CgmWriterBinary, TablesCellsAndMessages) {
  auto e = elements([](cgmWriter* w) {
    const double comps[6] = {0, 1.0 / 255, 2.0 / 255, 3.0 / 255, 4.0 / 255, 5.0 / 255};
    cgmColourTable(w, 6, 2, comps);
    cgmMessage(w, 1, "hi");
    cgmColourSelectionMode(w, 1);
    std::vector<double> cells(3 * 2 * 3, 1.0);
    const double p[2] = {0, 10}, q[2] = {3, 0}, r[2] = {3, 10};
    cgmCellArray(w, p, q, r, 3, 2, 8, cells.data());
  });
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].cls, 5);
  EXPECT_EQ(e[0].id, 34);
  EXPECT_EQ(e[0].params, bytesOf({6, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(e[1].cls, 7);
  EXPECT_EQ(e[1].id, 1);
  EXPECT_EQ(e[1].params, bytesOf({0, 1, 2, 'h', 'i'}));
  // Cell array: 3 points (12 bytes), nx, ny, precision (6), mode (2), then rows of 9 bytes,
  // the first followed by a pad byte.
  ASSERT_EQ(e[3].params.size(), 12u + 8u + 9u + 1u + 9u);
  EXPECT_EQ(cgmtest::be(e[3].params, 12, 2), 3);
  EXPECT_EQ(cgmtest::be(e[3].params, 14, 2), 2);
  EXPECT_EQ(cgmtest::be(e[3].params, 16, 2), 8);
  EXPECT_EQ(cgmtest::be(e[3].params, 18, 2), 1);
  // Rows of the cell array start on even offsets: three cells of three bytes make 9, so byte 29 is
  // padding and the second row begins at 30. The last row gets no pad inside the parameters.
  EXPECT_EQ(e[3].params[20 + 9], 0);
  EXPECT_EQ(e[3].params[20 + 10], 255);
}

// The elements written between begin and end become the parameters of one outer element, so the
// list has two entries, not three. 0x52C2 is the nested header: class 5, id 22, length 2. The
// outer element uses the long form although its four bytes would fit the short one.
TEST(CgmWriterBinary, DefaultsReplacementNestsItsElements) {
  auto e = elements([](cgmWriter* w) {
    cgmBeginMetafileDefaults(w);
    cgmInteriorStyle(w, 1);
    cgmEndMetafileDefaults(w);
    cgmTransparency(w, 1);
  });
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].cls, 1);
  EXPECT_EQ(e[0].id, 12);
  EXPECT_TRUE(e[0].long_form);
  EXPECT_EQ(e[0].params, bytesOf({0x52, 0xC2, 0, 1}));
  EXPECT_EQ(e[1].params, bytesOf({0, 1}));
}

// A count byte of 255 marks a long string, whose real length follows in 16 bits: 1 + 2 + 300 = 303
// bytes.
TEST(CgmWriterBinary, LongStringsUseTheLongForm) {
  std::string text(300, 'a');
  auto e = elements([&](cgmWriter* w) { cgmMetafileDescription(w, text.c_str()); });
  ASSERT_EQ(e.size(), 1u);
  ASSERT_EQ(e[0].params.size(), 303u);
  EXPECT_EQ(e[0].params[0], 255);
  EXPECT_EQ(cgmtest::be(e[0].params, 1, 2), 300);
}

// Clear text states a precision as its value range, so 16 bits print as -32768 to 32767. Quotes
// inside a string are doubled, and the pair (-1, 1) in the element list prints as the name of a
// set instead of a single element.
TEST(CgmWriterClearText, ElementsPrintAsSpecified) {
  std::string s = writeText([](cgmWriter* w) {
    cgmClipIndicator(w, 0);
    cgmClipIndicator(w, 1);
    cgmIntegerPrecision(w, 16);
    cgmFillReferencePoint(w, 10, 20);
    cgmMessage(w, 0, "say \"hi\"");
    cgmText(w, 1, 10, 20, "abc");
    const int cls[] = {-1}, ids[] = {1};
    cgmMetafileElementList(w, 1, cls, ids);
    cgmColourSelectionMode(w, 1);
    const double c[3] = {1.0, 0.5, 0.0};
    cgmLineColour(w, c);
    cgmCharacterSpacing(w, 0.25);
  });
  EXPECT_NE(s.find("CLIP OFF;\n"), std::string::npos);
  EXPECT_NE(s.find("CLIP ON;\n"), std::string::npos);
  EXPECT_NE(s.find("INTEGER_PREC -32768 , 32767;\n"), std::string::npos);
  EXPECT_NE(s.find("FILL_REF_PT ( 10 , 20 );\n"), std::string::npos);
  EXPECT_NE(s.find("MESSAGE NOACTION\"say \"\"hi\"\"\";\n"), std::string::npos);
  EXPECT_NE(s.find("TEXT ( 10 , 20 )\n" + std::string(9, ' ') + "    FINAL\"abc\";\n"), std::string::npos) << s;
  EXPECT_NE(s.find("MF_ELEM_LIST\"drawing_plus \";\n"), std::string::npos);
  EXPECT_NE(s.find("LINE_COLR 255 127 0;\n"), std::string::npos);
  EXPECT_NE(s.find("CHAR_SPACE 0.25;\n"), std::string::npos);
  // The statement is seven characters long with its line end, so this also shows that nothing is
  // written after it.
  EXPECT_EQ(s.rfind("ENDMF;\n"), s.size() - 7);
}

// 120 characters go out as pieces of 50, 50 and 20. The caller passes the final flag, but it may
// appear on the last piece alone; the earlier ones say NOT_FINAL so that a reader waits for the
// rest.
TEST(CgmWriterClearText, LongTextsAreSplitIntoAppendText) {
  std::string text;
  for (int i = 0; i < 120; i++) text += char('a' + i % 26);
  std::string s = writeText([&](cgmWriter* w) { cgmText(w, 1, 0, 0, text.c_str()); });
  std::string pad(9, ' ');
  std::string expect = "TEXT ( 0 , 0 )\n" + pad + " NOT_FINAL\"" + text.substr(0, 50) + "\";\n" +
                       "APND_TEXT NOT_FINAL\"" + text.substr(50, 50) + "\";\n" + "APND_TEXT    FINAL\"" +
                       text.substr(100) + "\";\n";
  EXPECT_NE(s.find(expect), std::string::npos) << s;
}

TEST(CgmWriterClearText, ColourListsBreakLines) {
  std::string s = writeText([](cgmWriter* w) {
    cgmColourSelectionMode(w, 1);
    std::vector<double> cells(6 * 2 * 3, 0.0);
    const double p[2] = {0, 0};
    cgmCellArray(w, p, p, p, 6, 2, 8, cells.data());
  });
  // A line breaks after the fifth colour, so a row of six cells takes two lines. The comma stays
  // at the end of the line, before the break.
  std::string row = " 0 0 0 , 0 0 0 , 0 0 0 , 0 0 0 , 0 0 0 ,\n   0 0 0";
  EXPECT_NE(s.find("CELL_ARRAY ( 0 , 0 ) ( 0 , 0 ) ( 0 , 0 )\n 6 2 255\n (" + row + " ,\n  " + row + " );\n"),
            std::string::npos)
      << s;
}

// Both paths fail to open, one through a missing directory and one by being empty. The caller gets
// null and has no writer to end.
TEST(CgmWriter, UnopenableFileGivesNone) {
  EXPECT_EQ(cgmBeginMetafile("/nonexistent-dir/x.cgm", CGM_BINARY, "d"), nullptr);
  EXPECT_EQ(cgmBeginMetafile("", CGM_BINARY, "d"), nullptr);
}

}  // namespace
