// Attribute tables: hashed tables of named, typed arrays, and their indexed form.
#ifndef QZATTRIB_H
#define QZATTRIB_H

struct qzAttribNode {
  int dataType;
  int count;
  void* data;
  char* name;
  qzAttribNode* next;
};

struct qzAttribTablePrivate {
  int count;
  int bucketCount;
  qzAttribNode** buckets;
};

typedef int (*qzAttribForEachFunc)(void* user, int index, const char* name, int dataType,
                                   int count, const void* data);

qzAttribTablePrivate* qzAttribTableCreate(int buckets);
void qzAttribTableDestroy(qzAttribTablePrivate* table);
unsigned qzAttribTableHash(const char* name, int buckets);
void qzAttribTableSet(qzAttribTablePrivate* table, const char* name, int dataType, int count,
                      const void* data);
void qzAttribTableUnSet(qzAttribTablePrivate* table, const char* name);
const void* qzAttribTableGet(qzAttribTablePrivate* table, const char* name, int* dataType,
                             int* count);
int qzAttribTableCount(qzAttribTablePrivate* table);
void qzAttribTableForEach(qzAttribTablePrivate* table, void* user, qzAttribForEachFunc function);
void qzAttribTableCopyFrom(qzAttribTablePrivate* destination, qzAttribTablePrivate* source);
void qzAttribTableCopy(qzAttribTablePrivate* source, qzAttribTablePrivate* destination);
void qzAttribTableRemoveAll(qzAttribTablePrivate* table);

qzAttribTablePrivate* qzAttribArrayCreate(int size);
void qzAttribArraySet(qzAttribTablePrivate* table, int index, const char* name, int dataType,
                      int count, const void* data);
// The name is copied into the caller's buffer of nameSize bytes (cut to fit).
const void* qzAttribArrayGet(qzAttribTablePrivate* table, int index, char* name, int nameSize,
                             int* dataType, int* count);
void qzAttribArrayCopyFrom(qzAttribTablePrivate* destination, qzAttribTablePrivate* source);

class qzAttribTable {
  qzAttribTablePrivate* table;

 public:
  explicit qzAttribTable(int buckets) : table(qzAttribTableCreate(buckets)) {}
  ~qzAttribTable() { qzAttribTableDestroy(table); }
  qzAttribTable(const qzAttribTable&) = delete;
  qzAttribTable& operator=(const qzAttribTable&) = delete;

  bool Valid() const { return table != nullptr; }
  void Set(const char* name, int dataType, int count, const void* data) {
    qzAttribTableSet(table, name, dataType, count, data);
  }
  void UnSet(const char* name) { qzAttribTableUnSet(table, name); }
  const void* Get(const char* name, int* dataType = nullptr, int* count = nullptr) const {
    return qzAttribTableGet(table, name, dataType, count);
  }
  // The data when the attribute exists with this type and at least minCount values, else null.
  const void* GetTyped(const char* name, int dataType, int minCount, int* count = nullptr) const;
  int Count() const { return qzAttribTableCount(table); }
  void ForEach(void* user, qzAttribForEachFunc function) const {
    qzAttribTableForEach(table, user, function);
  }
  void CopyFrom(const qzAttribTable& other) { qzAttribTableCopyFrom(table, other.table); }
  void RemoveAll() { qzAttribTableRemoveAll(table); }
  qzAttribTablePrivate* Private() const { return table; }
};

#endif
