// The key-code names: an embedded script that defines the K_ names as fields of zop.
#include "zk.h"

int zk_keyopen(kuv_State* L) {
  zk_changeenv(L);
  zk_runembedded(L, "zopkey");
  zk_restoreenv(L);
  return 1;
}
