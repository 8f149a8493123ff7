// The toolkit's hash table: text or pointer keys, pointer values, optionally owned text values,
// one forward iteration cursor.
#ifndef ZOPTABLE_H
#define ZOPTABLE_H

#include <cstdint>

enum { ZTABLE_POINTER_KEYS = 10, ZTABLE_STRING_KEYS = 11 };

struct ZtableEntry {
  int32_t owned;  // 1 when the table owns the value
  uint32_t hash;
  void* key;      // private copy of the text, or the pointer itself
  void* value;
};

struct ZtableBucket {
  uint32_t count;
  uint32_t capacity;
  ZtableEntry* entries;
};

struct Ztable {
  uint32_t bucketCount;
  uint32_t entryCount;
  uint32_t sizeIndex;
  int32_t keyKind;
  ZtableBucket* buckets;
  int32_t cursorBucket;
  int32_t cursorEntry;
};

void zopTableOpen();
void zopTableClose();
Ztable* zopTableCreate(int keyKind, unsigned sizeIndex);
Ztable* zopTableNew(int keyKind);
void zopTableDestroy(Ztable* table);
void zopTableSet(Ztable* table, const void* key, const void* value, int copy);
void zopTableRemove(Ztable* table, const void* key);
void* zopTableGet(Ztable* table, const void* key);
void* zopTableFirst(Ztable* table);
void* zopTableNext(Ztable* table);
void* zopTableGetCurrent(Ztable* table);

uint32_t zopTableHashString(const char* text);
char* zopStrDup(const char* text);

#endif
