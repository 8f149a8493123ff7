// Text input masks: the pattern compiler, the three-valued matcher and auto-completion.
#ifndef ZOPMASK_H
#define ZOPMASK_H

enum {
  ZOP_MASK_CLASS = 0,
  ZOP_MASK_CHAR = 1,
  ZOP_MASK_HEAD_COMPLETE = 2,
  ZOP_MASK_HEAD_NOCOMPLETE = 3,
};

// Room a completion buffer needs.
enum { ZOP_MASK_COMPLETION_SIZE = 84 };

struct ZopTextMaskClass {
  static constexpr int kMaxText = 31;  // characters of the class text, a range counting three
  int length;
  int negated;
  int count;  // ranges in lo/hi; a single character is a range of one
  signed char lo[kMaxText];
  signed char hi[kMaxText];
};

struct ZopTextMaskNode {
  int minimum;
  int maximum;
  int kind;
  union {
    ZopTextMaskClass* cls;  // ZOP_MASK_CLASS
    int character;          // ZOP_MASK_CHAR; 0 is any character
  } data;
  ZopTextMaskNode* next;
};

ZopTextMaskNode* zopTextMaskCompile(const char* pattern);
void zopTextMaskFree(ZopTextMaskNode* mask);
// 1 the whole text matches, 2 it is an incomplete beginning of a match, 0 it cannot match.
int zopTextMaskMatch(ZopTextMaskNode* mask, const char* text, char* completion);
int zopTextMaskMatchFrom(ZopTextMaskNode* node, const char* text, int position);

#endif
