// zop.LoadImage(name) and zop.SaveImage(image, name, format) over the toolkit's image-file load
// and save.
#include "zk_imagefile.h"

#include "kuvaux.h"
#include "zk.h"
#include "zopimagefile.h"

namespace {

int loadImage(kuv_State* L) {
  // Looks at the top of the stack, so with several arguments the last one is the name. A number is
  // accepted and read as text.
  const char* name = kuv_typeat(L, -1) == KUV_TYPE_STRING || kuv_typeat(L, -1) == KUV_TYPE_NUMBER
                         ? kuv_tostring(L, -1)
                         : nullptr;
  // Any other type answers nil instead of raising an error, unlike the checks in saveImage.
  if (!name) {
    kuv_pushnil(L);
    return 1;
  }
  zk_pushzhandle(L, zk_plugstate(L, ZopLoadImage(name)));
  return 1;
}

int saveImage(kuv_State* L) {
  Zhandle* element = zk_checkzhandle(L, 1);
  const char* name = kuvL_check_string(L, 2, nullptr);
  const char* format = kuvL_check_string(L, 3, nullptr);
  kuv_pushnumber(L, ZopSaveImage(element, name, format));
  return 1;
}

}  // namespace

int zk_imagefileopen(kuv_State* L) {
  // While the environment is changed, KUV_GLOBALS_SLOT stores into zop; zk_restoreenv must follow
  // before scripts' globals are used again.
  zk_changeenv(L);
  kuv_pushcstring(L, "LoadImage");
  kuv_pushnativeclosure(L, loadImage, 0);
  kuv_settable(L, KUV_GLOBALS_SLOT);
  kuv_pushcstring(L, "SaveImage");
  kuv_pushnativeclosure(L, saveImage, 0);
  kuv_settable(L, KUV_GLOBALS_SLOT);
  zk_restoreenv(L);
  return 0;
}
