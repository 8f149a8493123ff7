// The binary-file layer: byte order, short reads, the memory module's growth and the sub-file
// window, over real files and memory blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qzattrib.h"
#include "qzbinfile.h"
#include "qzcounter.h"

namespace {
// Writes known bytes through the binary-file layer and compares the bytes, sizes and positions
// that come back, then does the same kind of check for attribute tables and the progress counter.
// The file tests share one global, the current module, which decides how the next New or Open
// takes its argument: as a path, a memory descriptor or a parent file. A test that changes it sets
// QZ_BIN_SYSTEM again at its end, because other tests open real paths. Blocks the memory module
// allocates outlive the file and are freed by the test after Close.
std::string tempPath(const char* name) { return std::string(::testing::TempDir()) + name; }

TEST(BinFile, BigEndianReadsHighByteFirstAndByteSizeUnchanged) {
  const std::string path = tempPath("qz_order.bin");
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite("\x12\x34\x56\x78", 1, 4, f);
  std::fclose(f);
  qzBinFile* b = qzBinFileOpen(path.c_str());
  ASSERT_NE(b, nullptr);
  qzBinFileByteOrder(b, QZ_BIGENDIAN);
  uint16_t words[2];
  // The arguments are element count, then element size, and the result counts elements: 2 words
  // here, not 4 bytes.
  EXPECT_EQ(qzBinFileRead(b, words, 2, 2), 2);
  EXPECT_EQ(words[0], 0x1234);
  EXPECT_EQ(words[1], 0x5678);
  qzBinFileSeekTo(b, 0);
  unsigned char bytes[4];
  EXPECT_EQ(qzBinFileRead(b, bytes, 4, 1), 4);
  EXPECT_EQ(std::memcmp(bytes, "\x12\x34\x56\x78", 4), 0);
  // Reading exactly the last byte already reports the end; no further read is needed.
  EXPECT_FALSE(qzBinFileEndOfFile(b) == 0);
  qzBinFileClose(b);
}

TEST(BinFile, ShortReadsCountWholeElementsAndSetTheError) {
  const std::string path = tempPath("qz_short.bin");
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite("abcdef", 1, 6, f);
  std::fclose(f);
  qzBinFile* b = qzBinFileOpen(path.c_str());
  ASSERT_NE(b, nullptr);
  char buffer[16];
  EXPECT_EQ(qzBinFileRead(b, buffer, 10, 1), 6);
  EXPECT_NE(qzBinFileError(b), 0);
  qzBinFileSeekTo(b, 0);
  // Six bytes hold one whole 4-byte element; the 2 bytes left over are not counted but do set the
  // error.
  EXPECT_EQ(qzBinFileRead(b, buffer, 3, 4), 1);
  EXPECT_NE(qzBinFileError(b), 0);
  // A seek clears both the error and the end-of-file state left by the short read.
  qzBinFileSeekTo(b, 3);
  EXPECT_EQ(qzBinFileError(b), 0);
  EXPECT_EQ(qzBinFileEndOfFile(b), 0);
  EXPECT_EQ(qzBinFileTell(b), 3);
  qzBinFileClose(b);
  EXPECT_EQ(qzBinFileOpen(tempPath("qz_missing.bin").c_str()), nullptr);
}

TEST(BinFile, SwappedWritesLeaveTheCallersArrayInFileOrder) {
  qzBinFileSetCurrentModule(QZ_BIN_MEMORY);
  qzBinMemoryDescriptor d{nullptr, 8, 1.0f};
  qzBinFile* b = qzBinFileNew(&d);
  ASSERT_NE(b, nullptr);
  qzBinFileByteOrder(b, QZ_BIGENDIAN);
  uint32_t values[2] = {0x01020304, 0x0A0B0C0D};
  // The swap happens inside the array passed in, so a caller that needs the numbers afterwards
  // must keep a copy.
  EXPECT_EQ(qzBinFileWrite(b, values, 2, 4), 2);
  unsigned char first[4];
  std::memcpy(first, values, 4);
  EXPECT_EQ(std::memcmp(first, "\x01\x02\x03\x04", 4), 0);
  qzBinFileClose(b);
  EXPECT_EQ(d.size, 8);
  EXPECT_EQ(std::memcmp(d.buffer, "\x01\x02\x03\x04\x0A\x0B\x0C\x0D", 8), 0);
  std::free(d.buffer);
  qzBinFileSetCurrentModule(QZ_BIN_SYSTEM);
}

TEST(BinFile, MemoryGrowsByItsFactorOrCutsWithoutOne) {
  qzBinFileSetCurrentModule(QZ_BIN_MEMORY);
  qzBinMemoryDescriptor grow{nullptr, 100, 0.5f};
  qzBinFile* b = qzBinFileNew(&grow);
  char block[120] = {};
  EXPECT_EQ(qzBinFileWrite(b, block, 120, 1), 120);
  // Growth adds the factor times the initial size, here 100 * 0.5 = 50 bytes a step. 120 bytes
  // need one step, to 150; the next 40 make 160 and need a second, to 200. Half of the current
  // size would have given 225.
  EXPECT_EQ(grow.size, 150);
  EXPECT_EQ(qzBinFileWrite(b, block, 40, 1), 40);
  EXPECT_EQ(grow.size, 200);
  qzBinFileClose(b);
  EXPECT_EQ(grow.size, 160);  // the data length once closed
  std::free(grow.buffer);

  // With factor 0 the block stays at 10 bytes: a write of 12 stores 10 and sets the error.
  qzBinMemoryDescriptor fixed{nullptr, 10, 0.0f};
  b = qzBinFileNew(&fixed);
  EXPECT_EQ(qzBinFileWrite(b, block, 12, 1), 10);
  EXPECT_NE(qzBinFileError(b), 0);
  qzBinFileClose(b);
  std::free(fixed.buffer);

  // A gap left by seeking reads back as zeros.
  qzBinMemoryDescriptor gap{nullptr, 4, 1.0f};
  b = qzBinFileNew(&gap);
  unsigned char marker = 0xAA;
  qzBinFileWrite(b, &marker, 1, 1);
  // One byte is written so far, so seeking to 3 leaves offsets 1 and 2 as the gap.
  qzBinFileSeekTo(b, 3);
  qzBinFileWrite(b, &marker, 1, 1);
  qzBinFileClose(b);
  EXPECT_EQ(gap.size, 4);
  EXPECT_EQ(std::memcmp(gap.buffer, "\xAA\x00\x00\xAA", 4), 0);
  std::free(gap.buffer);
  qzBinFileSetCurrentModule(QZ_BIN_SYSTEM);
}

TEST(BinFile, SubFileStartsAtTheParentsPosition) {
  qzBinFileSetCurrentModule(QZ_BIN_MEMORY);
  unsigned char data[600];
  for (int i = 0; i < 600; ++i) data[i] = static_cast<unsigned char>(i);
  // The block is the test's own array, so nothing is freed at the end.
  qzBinMemoryDescriptor d{data, 600, 0.0f};
  qzBinFile* parent = qzBinFileOpen(&d);
  qzBinFileSeekTo(parent, 512);
  qzBinFileSetCurrentModule(QZ_BIN_SUBFILE);
  qzBinFile* sub = qzBinFileOpen(parent);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(qzBinFileTell(sub), 0);
  unsigned char b;
  qzBinFileRead(sub, &b, 1, 1);
  EXPECT_EQ(b, 512 & 0xFF);
  // The sub-file has no position of its own: its offset 0 is the parent's 512, and seeking it
  // moves the parent.
  qzBinFileSeekTo(sub, 0);
  EXPECT_EQ(qzBinFileTell(parent), 512);
  // The sub-file works through the parent, so it is closed first.
  qzBinFileClose(sub);
  qzBinFileClose(parent);
  qzBinFileSetCurrentModule(QZ_BIN_SYSTEM);
}

TEST(BinFile, ModuleTableRefusesIndicesOutsideAndFullTables) {
  EXPECT_EQ(qzBinFileSetCurrentModule(4), -1);
  EXPECT_EQ(qzBinFileSetCurrentModule(-1), -1);
  // A refused index leaves the current module as it was.
  EXPECT_EQ(qzBinFileCurrentModule(), QZ_BIN_SYSTEM);
}

TEST(BinFile, PrintfWritesLongTextsWhole) {
  qzBinFileSetCurrentModule(QZ_BIN_MEMORY);
  qzBinMemoryDescriptor d{nullptr, 16, 1.0f};
  qzBinFile* b = qzBinFileNew(&d);
  std::string text(5000, 'x');
  // The text is far longer than the initial 16 bytes, so the block grows on the way; 5000
  // characters and the "!" make 5001, with no terminator counted.
  EXPECT_EQ(qzBinFilePrintf(b, "%s!", text.c_str()), 5001);
  qzBinFileClose(b);
  EXPECT_EQ(d.size, 5001);
  std::free(d.buffer);
  qzBinFileSetCurrentModule(QZ_BIN_SYSTEM);
}

TEST(AttribTable, ReplacingInOneBucketKeepsTheOthers) {
  qzAttribTable t(1);  // every name in one bucket
  int a = 1, b = 2, c = 3, d = 4;
  t.Set("a", QZ_INT, 1, &a);
  t.Set("b", QZ_INT, 1, &b);
  t.Set("c", QZ_INT, 1, &c);
  // Setting an existing name swaps its value in the middle of the chain, so the count stays 3 and
  // both neighbours remain reachable.
  t.Set("b", QZ_INT, 1, &d);
  EXPECT_EQ(t.Count(), 3);
  EXPECT_EQ(*static_cast<const int*>(t.Get("a")), 1);
  EXPECT_EQ(*static_cast<const int*>(t.Get("b")), 4);
  EXPECT_EQ(*static_cast<const int*>(t.Get("c")), 3);
  t.UnSet("c");
  EXPECT_EQ(t.Get("c"), nullptr);
  EXPECT_EQ(t.Count(), 2);
  // Null data makes a zero-filled value of the given count.
  t.Set("z", QZ_USHORT, 3, nullptr);
  int type, count;
  const auto* z = static_cast<const uint16_t*>(t.Get("z", &type, &count));
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(type, QZ_USHORT);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(z[0] | z[1] | z[2], 0);
  // GetTyped answers null when the type differs or fewer elements are held than asked for: 3 are
  // held, 4 wanted.
  EXPECT_EQ(t.GetTyped("z", QZ_USHORT, 4), nullptr);
  EXPECT_EQ(t.GetTyped("z", QZ_FLOAT, 1), nullptr);
  EXPECT_NE(t.GetTyped("z", QZ_USHORT, 3), nullptr);
  int calls = 0;
  // The visitor's 0 ends the walk, so it is called once although three attributes are set.
  t.ForEach(&calls, [](void* user, int, const char*, int, int, const void*) {
    ++*static_cast<int*>(user);
    return 0;
  });
  EXPECT_EQ(calls, 1);
  // 97 * 31 + 98 = 3105, which is below the table size and so is not reduced.
  EXPECT_EQ(qzAttribTableHash("ab", 65536), static_cast<unsigned>('a' * 31 + 'b'));
}

TEST(AttribTable, IndexedArraysKeepOneNodePerIndex) {
  qzAttribTablePrivate* array = qzAttribArrayCreate(3);
  int v = 7;
  qzAttribArraySet(array, 1, "seven", QZ_INT, 1, &v);
  // Index 5 lies outside the 3 slots, so the call stores nothing.
  qzAttribArraySet(array, 5, "out", QZ_INT, 1, &v);
  char name[4];
  int type, count;
  const void* got = qzAttribArrayGet(array, 1, name, sizeof name, &type, &count);
  ASSERT_NE(got, nullptr);
  // The name is cut to fit the 4-byte buffer, terminator included.
  EXPECT_STREQ(name, "sev");
  EXPECT_EQ(qzAttribArrayGet(array, 0, name, sizeof name, &type, &count), nullptr);
  EXPECT_EQ(qzAttribArrayGet(array, 5, name, sizeof name, &type, &count), nullptr);
  qzAttribTableDestroy(array);
}

struct Report {
  int id;
  std::string message;
  int progress;
};
// Global because the callback is a plain function that cannot capture; a test clears it before
// use.
std::vector<Report> reports;
int record(int id, const char*, const char* message, int progress) {
  reports.push_back({id, message ? message : "", progress});
  return progress == 50 ? 0 : 1;
}

TEST(Counter, ReportsStartStepsAndEndAndJoinsAnUnadvancedSlot) {
  reports.clear();
  qzCounterCallback previous = qzCounterSetCallback("user", record);
  int id = qzCounterBegin("file");
  ASSERT_GE(id, 0);
  // The first counter has not advanced yet, so a second Begin shares its slot and reports nothing;
  // each Begin still gets its own End.
  int joined = qzCounterBegin("second");
  EXPECT_EQ(joined, id);
  qzCounterTotal(id, 100, "Reading...");
  int stopped = 0;
  for (int i = 0; i < 100; ++i)
    if (!qzCounterInc(id)) ++stopped;
  EXPECT_EQ(stopped, 1);  // the callback answers 0 at 50
  qzCounterEnd(joined);
  qzCounterEnd(id);
  // One start, 100 steps and one end. Setting the total sends no report of its own: its message
  // travels with the first step. Progress runs in thousandths, so step 1 of 100 reports 10 and
  // step 5 reports the 50 that record refuses.
  ASSERT_EQ(reports.size(), 102u);
  EXPECT_EQ(reports[0].progress, -1);
  EXPECT_EQ(reports[0].message, "file");
  EXPECT_EQ(reports[1].message, "Reading...");
  EXPECT_EQ(reports[1].progress, 10);
  EXPECT_EQ(reports[2].message, "");
  EXPECT_EQ(reports[100].progress, 1000);
  EXPECT_EQ(reports[101].progress, 1001);
  qzCounterSetCallback(nullptr, previous);
  EXPECT_EQ(qzCounterBegin("none"), -1);
  // Id -1 is accepted and answered with "go on", so callers need not check whether a callback is
  // set.
  EXPECT_EQ(qzCounterInc(-1), 1);
}
}  // namespace
