// A native library for the GL canvas tests, loaded through loadlib: it draws with OpenGL into
// whatever context is current (a blue background, a red triangle over the lower-left half) and
// uses nothing of the interpreter.
#include <GL/gl.h>

struct kuv_State;

extern "C" int gltest_draw(kuv_State*) {
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1.0f, 0.0f, 0.0f);
  glBegin(GL_TRIANGLES);
  glVertex2f(-1.0f, -1.0f);
  glVertex2f(1.0f, -1.0f);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
  glFinish();
  return 0;
}
