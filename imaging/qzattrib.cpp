// Attribute tables: names hashed into a fixed number of buckets, each node owning a copy of its
// name and data.
#include "qzattrib.h"

#include <cstdlib>
#include <cstring>

#include "qz.h"

namespace {
qzAttribNode* newNode(const char* name, int dataType, int count, const void* data) {
  int size = qzDataTypeSize(dataType);
  if (size == 0 || count < 0 || int64_t(count) * size > (int64_t(1) << 30)) return nullptr;
  auto* node = static_cast<qzAttribNode*>(std::calloc(1, sizeof(qzAttribNode)));
  if (!node) return nullptr;
  size_t bytes = static_cast<size_t>(count) * size;
  node->data = std::calloc(bytes ? bytes : 1, 1);
  node->name = qzStrDup(name);
  if (!node->data || !node->name) {
    std::free(node->data);
    std::free(node->name);
    std::free(node);
    return nullptr;
  }
  if (data && bytes) std::memcpy(node->data, data, bytes);
  node->dataType = dataType;
  node->count = count;
  return node;
}

void deleteNode(qzAttribNode* node) {
  std::free(node->data);
  std::free(node->name);
  std::free(node);
}

int copyOne(void* user, int, const char* name, int dataType, int count, const void* data) {
  qzAttribTableSet(static_cast<qzAttribTablePrivate*>(user), name, dataType, count, data);
  return 1;
}
}  // namespace

qzAttribTablePrivate* qzAttribTableCreate(int buckets) {
  if (buckets <= 0) buckets = 101;
  auto* table = static_cast<qzAttribTablePrivate*>(std::calloc(1, sizeof(qzAttribTablePrivate)));
  if (!table) return nullptr;
  table->buckets = static_cast<qzAttribNode**>(std::calloc(buckets, sizeof(qzAttribNode*)));
  if (!table->buckets) {
    std::free(table);
    return nullptr;
  }
  table->bucketCount = buckets;
  return table;
}

void qzAttribTableDestroy(qzAttribTablePrivate* table) {
  if (!table) return;
  qzAttribTableRemoveAll(table);
  std::free(table->buckets);
  std::free(table);
}

unsigned qzAttribTableHash(const char* name, int buckets) {
  uint16_t h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    h = static_cast<uint16_t>(h * 31 + *p);
  return h % static_cast<unsigned>(buckets);
}

void qzAttribTableSet(qzAttribTablePrivate* table, const char* name, int dataType, int count,
                      const void* data) {
  if (!table || !name) return;
  qzAttribNode** link = &table->buckets[qzAttribTableHash(name, table->bucketCount)];
  qzAttribNode** head = link;
  for (; *link; link = &(*link)->next) {
    if (std::strcmp((*link)->name, name) == 0) {
      qzAttribNode* node = newNode(name, dataType, count, data);
      if (!node) return;
      qzAttribNode* old = *link;
      node->next = old->next;
      *link = node;
      deleteNode(old);
      return;
    }
  }
  qzAttribNode* node = newNode(name, dataType, count, data);
  if (!node) return;
  node->next = *head;
  *head = node;
  table->count++;
}

void qzAttribTableUnSet(qzAttribTablePrivate* table, const char* name) {
  if (!table || !name) return;
  for (qzAttribNode** link = &table->buckets[qzAttribTableHash(name, table->bucketCount)]; *link;
       link = &(*link)->next) {
    if (std::strcmp((*link)->name, name) == 0) {
      qzAttribNode* node = *link;
      *link = node->next;
      deleteNode(node);
      table->count--;
      return;
    }
  }
}

const void* qzAttribTableGet(qzAttribTablePrivate* table, const char* name, int* dataType,
                             int* count) {
  if (!table || !name) return nullptr;
  for (qzAttribNode* node = table->buckets[qzAttribTableHash(name, table->bucketCount)]; node;
       node = node->next) {
    if (std::strcmp(node->name, name) == 0) {
      if (dataType) *dataType = node->dataType;
      if (count) *count = node->count;
      return node->data;
    }
  }
  return nullptr;
}

const void* qzAttribTable::GetTyped(const char* name, int dataType, int minCount,
                                    int* count) const {
  int type = -1, n = 0;
  const void* data = qzAttribTableGet(table, name, &type, &n);
  if (!data || type != dataType || n < minCount) return nullptr;
  if (count) *count = n;
  return data;
}

int qzAttribTableCount(qzAttribTablePrivate* table) { return table ? table->count : 0; }

void qzAttribTableForEach(qzAttribTablePrivate* table, void* user, qzAttribForEachFunc function) {
  if (!table || !function) return;
  int index = 0;
  for (int b = 0; b < table->bucketCount && index < table->count; ++b)
    for (qzAttribNode* node = table->buckets[b]; node && index < table->count; node = node->next) {
      if (!function(user, index, node->name, node->dataType, node->count, node->data)) return;
      ++index;
    }
}

void qzAttribTableCopyFrom(qzAttribTablePrivate* destination, qzAttribTablePrivate* source) {
  if (!destination || !source || destination == source) return;
  qzAttribTableForEach(source, destination, copyOne);
}

void qzAttribTableCopy(qzAttribTablePrivate* source, qzAttribTablePrivate* destination) {
  qzAttribTableCopyFrom(destination, source);
}

void qzAttribTableRemoveAll(qzAttribTablePrivate* table) {
  if (!table) return;
  for (int b = 0; b < table->bucketCount; ++b) {
    qzAttribNode* node = table->buckets[b];
    while (node) {
      qzAttribNode* next = node->next;
      deleteNode(node);
      node = next;
    }
    table->buckets[b] = nullptr;
  }
  table->count = 0;
}

// The indexed form: bucket i holds at most the one node of index i.
qzAttribTablePrivate* qzAttribArrayCreate(int size) {
  if (size <= 0) return nullptr;
  qzAttribTablePrivate* table = qzAttribTableCreate(size);
  if (table) table->count = size;
  return table;
}

void qzAttribArraySet(qzAttribTablePrivate* table, int index, const char* name, int dataType,
                      int count, const void* data) {
  if (!table || !name || index < 0 || index >= table->count || index >= table->bucketCount) return;
  qzAttribNode* node = newNode(name, dataType, count, data);
  if (!node) return;
  if (table->buckets[index]) deleteNode(table->buckets[index]);
  table->buckets[index] = node;
}

const void* qzAttribArrayGet(qzAttribTablePrivate* table, int index, char* name, int nameSize,
                             int* dataType, int* count) {
  if (!table || table->count == 0 || index < 0 || index >= table->count ||
      index >= table->bucketCount)
    return nullptr;
  qzAttribNode* node = table->buckets[index];
  if (!node) return nullptr;
  if (name && nameSize > 0) {
    std::strncpy(name, node->name, static_cast<size_t>(nameSize) - 1);
    name[nameSize - 1] = '\0';
  }
  if (dataType) *dataType = node->dataType;
  if (count) *count = node->count;
  return node->data;
}

namespace {
int copyIndexed(void* user, int index, const char* name, int dataType, int count,
                const void* data) {
  qzAttribArraySet(static_cast<qzAttribTablePrivate*>(user), index, name, dataType, count, data);
  return 1;
}
}  // namespace

void qzAttribArrayCopyFrom(qzAttribTablePrivate* destination, qzAttribTablePrivate* source) {
  if (!destination || !source || destination == source) return;
  qzAttribTableForEach(source, destination, copyIndexed);
}
