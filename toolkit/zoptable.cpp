// The toolkit's hash table (see zoptable.h).
#include "zoptable.h"

#include <cstdlib>
#include <cstring>

namespace {

// Stores entries in buckets, each a small growing array that is scanned in order. Set, get and
// remove all hash the key, pick the bucket by remainder and compare entries there; an insertion
// first enlarges the bucket array when it is more than about half as full as it has buckets. Text
// keys are always copied, values only on request, and the owned flag decides whether a value is
// freed. Each table has a single cursor that changes do not adjust, so entries must not be added
// or removed during a walk.
constexpr uint32_t kSizeLadder[] = {31, 101, 401, 1601, 4001, 8009, 16001, 32003, 64007};
// The last index of the ladder; it has to change along with the list of sizes.
constexpr uint32_t kLargestIndex = 8;
constexpr uint32_t kBucketStep = 5;

uint32_t hashOf(const Ztable* table, const void* key) {
  if (table->keyKind == ZTABLE_STRING_KEYS) return zopTableHashString(static_cast<const char*>(key));
  // Only the low 32 bits of a pointer are kept. The odd bucket counts still spread aligned
  // addresses, whose lowest bits are all zero.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
}

bool keyMatches(const Ztable* table, const ZtableEntry& entry, const void* key, uint32_t hash) {
  if (table->keyKind == ZTABLE_STRING_KEYS)
    return entry.hash == hash && std::strcmp(static_cast<const char*>(entry.key),
                                             static_cast<const char*>(key)) == 0;
  // Whole pointers are compared, since two different ones can share a truncated hash.
  return entry.key == key;
}

struct Position {
  // Set even when the key is absent, so that an insertion knows where to append. It dangles once
  // grow() has replaced the bucket array.
  ZtableBucket* bucket;
  int32_t entry;  // -1 when the key is absent
};

Position lookup(Ztable* table, const void* key, uint32_t hash) {
  ZtableBucket* bucket = &table->buckets[hash % table->bucketCount];
  for (uint32_t i = 0; i < bucket->count; i++)
    if (keyMatches(table, bucket->entries[i], key, hash)) return {bucket, static_cast<int32_t>(i)};
  return {bucket, -1};
}

void freeEntry(const Ztable* table, ZtableEntry& entry) {
  // Pointer keys belong to the caller and are left alone.
  if (table->keyKind == ZTABLE_STRING_KEYS) std::free(entry.key);
  if (entry.owned) std::free(entry.value);
}

// Appends an entry to a bucket, enlarging it by the bucket step; false when memory runs out.
bool bucketAppend(ZtableBucket* bucket, const ZtableEntry& entry) {
  if (bucket->count == bucket->capacity) {
    auto* grown = static_cast<ZtableEntry*>(
        std::realloc(bucket->entries, (bucket->capacity + kBucketStep) * sizeof(ZtableEntry)));
    // A failed realloc leaves the old block valid, so the bucket is unchanged.
    if (!grown) return false;
    bucket->entries = grown;
    bucket->capacity += kBucketStep;
  }
  bucket->entries[bucket->count++] = entry;
  return true;
}

// Moves every entry into the bucket array of the next size; the table is left as it was when
// memory runs out.
void grow(Ztable* table) {
  // Callers check needsGrowth first, which keeps this index inside the ladder.
  uint32_t index = table->sizeIndex + 1;
  uint32_t count = kSizeLadder[index];
  auto* buckets = static_cast<ZtableBucket*>(std::calloc(count, sizeof(ZtableBucket)));
  if (!buckets) return;
  for (uint32_t b = 0; b < table->bucketCount; b++) {
    const ZtableBucket& old = table->buckets[b];
    for (uint32_t i = 0; i < old.count; i++) {
      // Entries are copied bit by bit with their stored hash, so for a while both arrays point at
      // the same keys and values. A failure must therefore free only the new arrays, not the
      // texts.
      if (!bucketAppend(&buckets[old.entries[i].hash % count], old.entries[i])) {
        for (uint32_t k = 0; k < count; k++) std::free(buckets[k].entries);
        std::free(buckets);
        return;
      }
    }
  }
  for (uint32_t b = 0; b < table->bucketCount; b++) std::free(table->buckets[b].entries);
  std::free(table->buckets);
  table->buckets = buckets;
  table->bucketCount = count;
  table->sizeIndex = index;
}

bool needsGrowth(const Ztable* table) {
  // The zero test guards the division. With 101 buckets, 50 entries give 2 and 51 give 1, so the
  // 52nd insertion moves the table to 401 buckets.
  return table->entryCount != 0 && table->sizeIndex < kLargestIndex &&
         table->bucketCount / table->entryCount < 2;
}

}  // namespace

uint32_t zopTableHashString(const char* text) {
  uint32_t h = 0;
  // Arithmetic wraps at 32 bits. "ab" gives 97 * 31 + 98 = 3105, which is bucket 75 of 101. The
  // explicit signed char makes bytes above 127 hash alike whatever the platform's plain char is.
  for (const char* p = text; *p; p++)
    h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  return h;
}

// Null for a null text or when memory runs out; the copy is released with std::free.
char* zopStrDup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

void zopTableOpen() {}
void zopTableClose() {}

Ztable* zopTableCreate(int keyKind, unsigned sizeIndex) {
  // The argument is a position in the ladder, not a number of buckets; too large a value means the
  // biggest size.
  if (sizeIndex > kLargestIndex) sizeIndex = kLargestIndex;
  auto* table = static_cast<Ztable*>(std::calloc(1, sizeof(Ztable)));
  if (!table) return nullptr;
  table->buckets = static_cast<ZtableBucket*>(std::calloc(kSizeLadder[sizeIndex], sizeof(ZtableBucket)));
  if (!table->buckets) {
    std::free(table);
    return nullptr;
  }
  table->bucketCount = kSizeLadder[sizeIndex];
  table->sizeIndex = sizeIndex;
  table->keyKind = keyKind;
  // Minus one marks a cursor that stands on no entry.
  table->cursorBucket = -1;
  table->cursorEntry = -1;
  return table;
}

Ztable* zopTableNew(int keyKind) { return zopTableCreate(keyKind, 1); }

void zopTableDestroy(Ztable* table) {
  if (!table) return;
  for (uint32_t b = 0; b < table->bucketCount; b++) {
    ZtableBucket& bucket = table->buckets[b];
    for (uint32_t i = 0; i < bucket.count; i++) freeEntry(table, bucket.entries[i]);
    std::free(bucket.entries);
  }
  std::free(table->buckets);
  std::free(table);
}

void zopTableSet(Ztable* table, const void* key, const void* value, int copy) {
  // Null values are refused, so a null from zopTableGet means that the key is absent.
  if (!table || !key || !value) return;
  copy = copy ? 1 : 0;
  uint32_t hash = hashOf(table, key);
  Position pos = lookup(table, key, hash);
  if (pos.entry >= 0) {
    ZtableEntry& entry = pos.bucket->entries[pos.entry];
    // Storing an equal text keeps the present copy, so pointers handed out earlier stay valid.
    if (copy && entry.owned &&
        (entry.value == value || std::strcmp(static_cast<const char*>(entry.value),
                                             static_cast<const char*>(value)) == 0))
      return;
    // The table's own copy handed back by pointer stays the table's: freeing it would leave
    // the entry pointing at freed memory.
    if (!copy && entry.owned && entry.value == value) return;
    // The new copy is made before the old value is freed: the given text may lie inside the old
    // one, and if memory runs out the entry keeps its value.
    void* stored = copy ? zopStrDup(static_cast<const char*>(value)) : const_cast<void*>(value);
    if (!stored) return;
    if (entry.owned) std::free(entry.value);
    entry.value = stored;
    entry.owned = copy;
    return;
  }
  if (needsGrowth(table)) {
    grow(table);
    // Growing frees the old buckets, so the position must be looked up again. If growing failed,
    // the insertion carries on in the old array.
    pos = lookup(table, key, hash);
  }
  ZtableEntry entry{copy, hash, nullptr, nullptr};
  if (table->keyKind == ZTABLE_STRING_KEYS) {
    entry.key = zopStrDup(static_cast<const char*>(key));
    if (!entry.key) return;
  } else {
    entry.key = const_cast<void*>(key);
  }
  entry.value = copy ? zopStrDup(static_cast<const char*>(value)) : const_cast<void*>(value);
  if (!entry.value || !bucketAppend(pos.bucket, entry)) {
    // When the value is the caller's pointer or the copy failed, the flag ends up 0 and freeEntry
    // releases only the key copy.
    entry.owned = copy && entry.value;
    freeEntry(table, entry);
    return;
  }
  table->entryCount++;
}

void zopTableRemove(Ztable* table, const void* key) {
  if (!table || !key) return;
  Position pos = lookup(table, key, hashOf(table, key));
  if (pos.entry < 0) return;
  ZtableBucket* bucket = pos.bucket;
  freeEntry(table, bucket->entries[pos.entry]);
  // Closes the gap and keeps the order of the remaining entries; the bucket's capacity is not
  // given back.
  std::memmove(&bucket->entries[pos.entry], &bucket->entries[pos.entry + 1],
               (bucket->count - pos.entry - 1) * sizeof(ZtableEntry));
  bucket->count--;
  table->entryCount--;
}

void* zopTableGet(Ztable* table, const void* key) {
  if (!table || !key) return nullptr;
  Position pos = lookup(table, key, hashOf(table, key));
  return pos.entry < 0 ? nullptr : pos.bucket->entries[pos.entry].value;
}

namespace {

// Puts the cursor on the first entry of the first non-empty bucket from b on.
void* cursorFrom(Ztable* table, uint32_t b) {
  for (; b < table->bucketCount; b++) {
    if (table->buckets[b].count) {
      table->cursorBucket = static_cast<int32_t>(b);
      table->cursorEntry = 0;
      return table->buckets[b].entries[0].key;
    }
  }
  // The cursor has not moved in this case.
  return nullptr;
}

bool cursorValid(const Ztable* table) {
  // Checked against the current counts, since a removal may have shrunk the bucket under the
  // cursor.
  return table->cursorBucket >= 0 && static_cast<uint32_t>(table->cursorBucket) < table->bucketCount &&
         table->cursorEntry >= 0 &&
         static_cast<uint32_t>(table->cursorEntry) < table->buckets[table->cursorBucket].count;
}

}  // namespace

void* zopTableFirst(Ztable* table) {
  if (!table) return nullptr;
  // Cleared first, so that after a call on an empty table zopTableGetCurrent returns null instead
  // of an entry from an earlier walk.
  table->cursorBucket = -1;
  table->cursorEntry = -1;
  return cursorFrom(table, 0);
}

void* zopTableNext(Ztable* table) {
  if (!table || table->cursorBucket < 0 || table->cursorEntry < 0) return nullptr;
  if (static_cast<uint32_t>(table->cursorBucket) >= table->bucketCount) return nullptr;
  const ZtableBucket& bucket = table->buckets[table->cursorBucket];
  if (static_cast<uint32_t>(table->cursorEntry) + 1 < bucket.count) {
    table->cursorEntry++;
    return bucket.entries[table->cursorEntry].key;
  }
  int32_t keepBucket = table->cursorBucket, keepEntry = table->cursorEntry;
  void* key = cursorFrom(table, static_cast<uint32_t>(table->cursorBucket) + 1);
  // At the end the cursor stays on the last entry: zopTableGetCurrent still answers with it, and a
  // further call returns null again.
  if (!key) {
    table->cursorBucket = keepBucket;
    table->cursorEntry = keepEntry;
  }
  return key;
}

void* zopTableGetCurrent(Ztable* table) {
  if (!table || !cursorValid(table)) return nullptr;
  return table->buckets[table->cursorBucket].entries[table->cursorEntry].value;
}
