// Loads a description (LED) text through a temporary file, as a description file is loaded.
#ifndef LED_TEXT_H
#define LED_TEXT_H

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "zop.h"

// ZopLoad's answer for the text: NULL on success, else the message; "no file" when the
// temporary file cannot be written.
inline std::string loadLedText(const std::string& text) {
  char path[] = "/tmp/ledtextXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "no file";
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  const char* message = written ? ZopLoad(path) : "no file";
  std::string result = message ? message : "";
  unlink(path);
  return result;
}

#endif
