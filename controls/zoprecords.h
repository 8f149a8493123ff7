// What the extra controls share about their private records and their callbacks: the records a
// class made (a record attribute that a script or a description file set by hand is never used),
// and callbacks cast to and from the type the toolkit registers them under.
#ifndef ZOPRECORDS_H
#define ZOPRECORDS_H

#include <set>

#include "win/zopwinservices.h"

// Callbacks are registered as Zcallback and called through their own type (the driver's cast).
template <typename To, typename From>
To zopCallbackCast(From f) {
  return zopwinCallbackAs<To>(f);
}

// The live records of one kind, kept for the life of the process.
template <typename Record>
std::set<const Record*>& zopLiveRecords() {
  static auto* records = new std::set<const Record*>;
  return *records;
}

// The record an attribute's value points at, when it is one the class made; else NULL.
template <typename Record>
Record* zopKnownRecord(const void* value) {
  auto* record = static_cast<Record*>(const_cast<void*>(value));
  return record && zopLiveRecords<Record>().count(record) ? record : nullptr;
}

// The live record made for this element (its `element` field), even when a forged value has
// replaced the element's record attribute; NULL when there is none.
template <typename Record, typename Element>
Record* zopOwnRecord(const Element* element) {
  for (const Record* d : zopLiveRecords<Record>())
    if (d->element == element) return const_cast<Record*>(d);
  return nullptr;
}

#endif
