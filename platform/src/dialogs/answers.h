// The scripted side of the file dialogs and the folder browser: the queues of answers, the logs
// of what was asked, the dialog templates a module carries, and the POSIX path helpers both
// dialogs use.
#pragma once

#include <win32/testing.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace dialogs {

struct Answers {
  std::deque<std::vector<PlatDialogStep>> file, folder;
  std::vector<PlatFileDialogCall> file_log;
  std::vector<PlatFolderDialogCall> folder_log;
  struct Template {
    HINSTANCE instance;
    std::string name;
    PlatDialogTemplate t;
  };
  std::vector<Template> templates;
  DWORD comdlg_error = 0;  // CommDlgExtendedError
};
Answers& answers();

// The next scripted answer of a queue (nullopt: none).
std::optional<std::vector<PlatDialogStep>> next_answer(std::deque<std::vector<PlatDialogStep>>& q);
const PlatDialogTemplate* find_template(HINSTANCE instance, const char* name);

// Paths: `p` taken in `folder` unless absolute, with "." and ".." parts and repeated slashes
// resolved lexically; the folder part (up to the last slash, "/" for the root) and the name.
std::string absolute_path(const std::string& folder, const std::string& p);
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);
bool is_directory(const std::string& path);
bool exists(const std::string& path);
std::string current_directory();

}  // namespace dialogs
