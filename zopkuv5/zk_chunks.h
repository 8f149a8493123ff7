// The embedded binding scripts, precompiled at build time (one per script nick).
#ifndef ZK_CHUNKS_H
#define ZK_CHUNKS_H

#include <cstddef>

struct ZkChunk {
  const char* nick;
  const unsigned char* data;
  size_t size;
};

// The chunk of a nick ("zopkuv", "constants", "zopkey", "button", ...), or NULL.
const ZkChunk* zk_findchunk(const char* nick);

struct kuv_State;
// Runs an embedded chunk as "../obj/<library>/<nick>.lo"; KUV_STATUS_FILE when there is none.
int zk_runchunk(kuv_State* L, const ZkChunk* chunk, const char* library);

#endif
