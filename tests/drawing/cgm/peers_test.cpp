// Metafiles written by GNU plotutils (see peers/README.md) play to their end, the elements the
// lister finds become draw calls, and the played pixels match plotutils' own rasters.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../imagergb_fixture.h"
#include "../recording_driver.h"
#include "cgm.h"
#include "cgm_lister.h"

namespace {

// Checks CGM playback at two levels, drawing calls and pixels. The call tests play onto the
// recording driver and compare its log with a separate listing of the file's elements, or with the
// log of the same plot in the other encoding. That log is shared, so it is cleared before a play
// and read before the next one. The pixel test loads a reference PNG, plays the metafile at the
// same size, masks the texts, and reduces both pictures to an ink box and colour counts, which are
// compared with small tolerances.
const char* const kBinary[] = {"peers/tri.cgm",   "peers/tri_v1.cgm",  "peers/shapes.cgm",
                               "peers/marks.cgm", "peers/colours.cgm", "peers/arcs.cgm"};

TEST(CgmPeers, BinaryFilesPlayToTheirEnd) {
  for (const char* file : kBinary) {
    ASSERT_TRUE(cgmIsBinary(file)) << file;
    RgbCanvas c(400, 400);
    EXPECT_EQ(vekPlay(vekContextCgm(), 0, 400, 0, 400, file), 0) << file;
    // A result of 0 does not prove a full play: text_test.cpp expects 0 for broken input too, with
    // end reasons 2 and 3.
    EXPECT_EQ(cgmLastEndReason(), 1) << file;  // END METAFILE
    EXPECT_FALSE(c.inked().empty()) << file;
  }
}

TEST(CgmPeers, ListedElementsBecomeTheirDrawCalls) {
  for (const char* file : {"peers/tri.cgm", "peers/tri_v1.cgm", "peers/shapes.cgm", "peers/marks.cgm",
                           "peers/colours.cgm"}) {
    bool ok = false;
    auto elements = cgmtest::list(cgmtest::readFile(file), &ok);
    ASSERT_TRUE(ok) << file;
    // Every POLYLINE is an open-lines polygon; the texts of TEXT and RESTRICTED TEXT (16-bit
    // VDC: the string follows a point and the flag, and a restricted box first) are drawn in order.
    size_t polylines = 0;
    std::vector<std::string> texts;
    for (const auto& e : elements) {
      // Adds 1 for a match and 0 otherwise. The later equality also fails if some other element is
      // played as an open-lines polygon.
      polylines += e.cls == 4 && e.id == 1;
      if (e.cls == 4 && (e.id == 4 || e.id == 5)) {
        // Offset of the length byte: a point takes 4 bytes and the flag 2, so TEXT has it at 6;
        // the 4-byte box moves it to 10. With length 5 at offset 6, the string is bytes 7 to 11.
        size_t at = e.id == 5 ? 10 : 6;
        ASSERT_LT(at, e.params.size()) << file;
        size_t n = e.params[at];
        // A length byte of 255 introduces the long string form, which this parsing does not
        // handle, so such a file stops the test.
        ASSERT_LT(n, 255u) << file;
        texts.emplace_back(e.params.begin() + long(at) + 1, e.params.begin() + long(at + 1 + n));
      }
    }
    vekCanvas* c = vekCreateCanvas(rec::handle(), "400x400");
    vekActivate(c);
    rec::log().clear();
    EXPECT_EQ(vekPlay(vekContextCgm(), 0, 400, 0, 400, file), 0);
    size_t drawn = rec::calls("poly 1 ").size();
    std::vector<std::string> drawn_texts;
    for (const auto& s : rec::calls("text ")) {
      int n = 0, x, y;
      // %n stores how many characters were consumed and is not counted in the result, so 2 means
      // both coordinates were read. The rest of the entry from there is the text, inner spaces
      // included.
      if (std::sscanf(s.c_str(), "text %d %d %n", &x, &y, &n) >= 2) drawn_texts.push_back(s.substr(size_t(n)));
    }
    vekKillCanvas(c);
    EXPECT_EQ(drawn, polylines) << file;
    EXPECT_EQ(drawn_texts, texts) << file;
  }
}

// Uses EXPECT, not ASSERT, because gtest's fatal assertions need a function returning void. The
// calls are copied out in log order before the canvas is killed.
std::vector<std::string> recorded(const char* file) {
  vekCanvas* c = vekCreateCanvas(rec::handle(), "400x400");
  vekActivate(c);
  rec::log().clear();
  EXPECT_EQ(vekPlay(vekContextCgm(), 0, 400, 0, 400, file), 0);
  EXPECT_EQ(cgmLastEndReason(), 1) << file;
  std::vector<std::string> out;
  for (const auto& s : rec::log())
    for (const char* kind : {"poly ", "line ", "text ", "arc ", "rect ", "box "})
      if (!s.compare(0, std::strlen(kind), kind)) out.push_back(s);
  vekKillCanvas(c);
  return out;
}

TEST(CgmPeers, BothEncodingsOfOnePlotGiveTheSameCalls) {
  // std::pair deduces const char* for both members whatever the length of the literals, so the
  // three pairs share one type and can form the list.
  for (auto [binary_file, text_file] : {std::pair{"peers/tri.cgm", "peers/tri_clear.cgm"},
                                        std::pair{"peers/colours.cgm", "peers/colours_clear.cgm"},
                                        std::pair{"peers/arcs.cgm", "peers/arcs_clear.cgm"}}) {
    ASSERT_FALSE(cgmIsBinary(text_file));
    auto binary = recorded(binary_file);
    auto text = recorded(text_file);
    // Without this, two plays that drew nothing would compare equal and pass.
    EXPECT_FALSE(binary.empty());
    EXPECT_EQ(text, binary) << text_file;
  }
}

}  // namespace

namespace {

// An RGB raster, row 0 at the top.
struct Raster {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  vekColor at(int x, int y) const {
    // Pixels are packed three bytes each with no row padding: in a raster 400 wide, pixel (3, 2)
    // starts at (2 * 400 + 3) * 3 = 2409.
    size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
    return vekEncodeColor(rgb[i], rgb[i + 1], rgb[i + 2]);
  }
};

// A failure at either stage gives a raster of width 0, which the caller must test before using the
// pixels. The format is set between the two libpng calls, so any PNG is converted to 8-bit RGB and
// the buffer size matches.
Raster readPng(const char* path) {
  Raster r;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return r;
  image.format = PNG_FORMAT_RGB;
  r.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, r.rgb.data(), 0, nullptr)) return Raster();
  r.w = int(image.width), r.h = int(image.height);
  return r;
}

Raster playRaster(const char* cgm, int w, int h) {
  RgbCanvas c(w, h);
  EXPECT_EQ(vekPlay(vekContextCgm(), 0, w, 0, h, cgm), 0) << cgm;
  Raster r;
  r.w = w, r.h = h;
  // Canvas y grows upwards while row 0 of a Raster is the top, so the rows are read from h - 1
  // down.
  for (int y = h - 1; y >= 0; y--)
    for (int x = 0; x < w; x++) {
      unsigned char px[3];
      vekDecodeColor(c.at(x, y), &px[0], &px[1], &px[2]);
      r.rgb.insert(r.rgb.end(), px, px + 3);
    }
  return r;
}

// Rectangles (x0, y0, x1, y1, rows from the top) round the texts the play draws: the two
// players size text differently, so the ink comparison leaves them out.
std::vector<std::array<int, 4>> textBoxes(const char* cgm, int w, int h) {
  vekCanvas* c = vekCreateCanvas(rec::handle(), (std::to_string(w) + "x" + std::to_string(h)).c_str());
  vekActivate(c);
  rec::log().clear();
  vekPlay(vekContextCgm(), 0, w, 0, h, cgm);
  std::vector<std::array<int, 4>> out;
  for (const auto& s : rec::calls("text ")) {
    int x = 0, y = 0, n = 0;
    if (std::sscanf(s.c_str(), "text %d %d %n", &x, &y, &n) < 2) continue;
    // The box reaches this far to both sides of the text's reference point, so it does not depend
    // on the alignment. "hello" gives 10 * 5 + 4 = 54 pixels each way.
    int half = 10 * int(s.size() - size_t(n)) + 4;
    out.push_back({x - half, h - 1 - y - 16, x + half, h - 1 - y + 16});
  }
  vekKillCanvas(c);
  return out;
}

struct Ink {
  // An inverted box: the first unmasked pixel sets all four sides, and x1 still at -1 means there
  // was none.
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  std::map<vekColor, int> colours;  // pixels of each colour but white
};

Ink inkOf(const Raster& r, const std::vector<std::array<int, 4>>& masks) {
  Ink ink;
  for (int y = 0; y < r.h; y++)
    for (int x = 0; x < r.w; x++) {
      vekColor c = r.at(x, y);
      if (c == 0xFFFFFF) continue;
      // Counted before the mask test: text ink takes part in the colour comparison and is left out
      // of the box only.
      ink.colours[c]++;
      bool masked = false;
      for (const auto& m : masks) masked = masked || (x >= m[0] && x <= m[2] && y >= m[1] && y <= m[3]);
      if (masked) continue;
      ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x);
      ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y);
    }
  return ink;
}

bool near(vekColor a, vekColor b) {
  unsigned char ar, ag, ab, br, bg, bb;
  vekDecodeColor(a, &ar, &ag, &ab);
  vekDecodeColor(b, &br, &bg, &bb);
  // The channels promote to int, so the differences can be negative before abs. 100 matches 98 but
  // not 97.
  return std::abs(ar - br) <= 2 && std::abs(ag - bg) <= 2 && std::abs(ab - bb) <= 2;
}

// Colours of at least 20 pixels in one picture that the other lacks.
std::vector<vekColor> unmatched(const Ink& a, const Ink& b) {
  std::vector<vekColor> out;
  for (const auto& [c, n] : a.colours) {
    if (n < 20) continue;
    bool found = false;
    for (const auto& [d, m] : b.colours) found = found || near(c, d);
    if (!found) out.push_back(c);
  }
  return out;
}

TEST(CgmPeers, PlayedPixelsMatchThePeersOwnRaster) {
  struct Case {
    const char* cgm;
    const char* png;
    std::map<vekColor, vekColor> peer_shows;  // a colour of the metafile and how the peer's PNG shows it
  } cases[] = {
      {"peers/tri.cgm", "peers/tri.png", {}},
      {"peers/tri_v1.cgm", "peers/tri.png", {}},
      {"peers/tri_clear.cgm", "peers/tri.png", {}},
      {"peers/marks.cgm", "peers/marks.png", {}},
      {"peers/shapes.cgm", "peers/shapes.png", {{0x7F7F7F, 0xBFBFBF}}},
      {"peers/colours.cgm", "peers/colours.png", {}},
      {"peers/colours_clear.cgm", "peers/colours.png", {}},
  };
  for (const auto& k : cases) {
    Raster peer = readPng(k.png);
    ASSERT_GT(peer.w, 0) << k.png;
    // Playing at the PNG's own size makes pixel positions directly comparable, and one set of
    // masks then serves both pictures.
    Raster ours = playRaster(k.cgm, peer.w, peer.h);
    auto masks = textBoxes(k.cgm, peer.w, peer.h);
    Ink a = inkOf(peer, masks), b = inkOf(ours, masks);
    ASSERT_GE(b.x1, 0) << k.cgm << ": nothing drawn";
    EXPECT_NEAR(b.x0, a.x0, 2) << k.cgm;
    EXPECT_NEAR(b.y0, a.y0, 2) << k.cgm;
    EXPECT_NEAR(b.x1, a.x1, 2) << k.cgm;
    EXPECT_NEAR(b.y1, a.y1, 2) << k.cgm;
    Ink shown = b;
    shown.colours.clear();
    // Counts are added because two colours can end up under one key: 15 pixels of 0x7F7F7F and 10
    // of 0xBFBFBF become 25 and pass the 20-pixel floor.
    for (const auto& [c, n] : b.colours) shown.colours[k.peer_shows.count(c) ? k.peer_shows.at(c) : c] += n;
    EXPECT_TRUE(unmatched(a, shown).empty()) << k.cgm << " peer colours missing: " << ::testing::PrintToString(unmatched(a, shown));
    EXPECT_TRUE(unmatched(shown, a).empty()) << k.cgm << " colours the peer lacks: " << ::testing::PrintToString(unmatched(shown, a));
  }
}

}  // namespace
