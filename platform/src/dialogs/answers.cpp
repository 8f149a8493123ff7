// Scripted answers, logs and module dialog templates of the file dialogs and the folder
// browser, the steps tests build them from, and the path helpers of both dialogs.
#include "dialogs/answers.h"

#include "reset.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dialogs {
namespace {
// Replaces the whole record at once, so queued answers, logs and templates all go together.
void reset() { answers() = Answers{}; }
}  // namespace

Answers& answers() {
  static Answers a;
  // The reset is registered on first use and only once. Before that there is nothing to clear.
  static const bool registered = (plat::register_reset(plat::kResetControls, reset), true);
  (void)registered;
  return a;
}

// Answers are used up in the order they were queued. An empty optional means nothing was scripted,
// which differs from a scripted answer that has no steps.
std::optional<std::vector<PlatDialogStep>> next_answer(std::deque<std::vector<PlatDialogStep>>& q) {
  if (q.empty()) return std::nullopt;
  std::vector<PlatDialogStep> steps = std::move(q.front());
  q.pop_front();
  return steps;
}

const PlatDialogTemplate* find_template(HINSTANCE instance, const char* name) {
  // A resource id in the pointer's place is not a string and must not be compared as one.
  if (!name || IS_INTRESOURCE(name)) return nullptr;
  // The first match wins and case is ignored. The result points into the list, so registering
  // another template or a reset can invalidate it.
  for (const Answers::Template& t : answers().templates)
    if (t.instance == instance && strcasecmp(t.name.c_str(), name) == 0) return &t.t;
  return nullptr;
}

// Works on the text alone: nothing is looked up on disk and links are not followed. Folder "/a/b"
// with "../c//d/." gives "/a/c/d".
std::string absolute_path(const std::string& folder, const std::string& p) {
  std::string full = (!p.empty() && p[0] == '/') ? p : folder + "/" + p;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= full.size()) {
    size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    std::string part = full.substr(i, j - i);
    if (part == "..") {
      // Going up from the root stays at the root.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string folder_of(const std::string& path) {
  size_t s = path.find_last_of('/');
  if (s == std::string::npos) return "";
  // "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an empty string.
  return s == 0 ? "/" : path.substr(0, s);
}

std::string name_of(const std::string& path) {
  size_t s = path.find_last_of('/');
  // A path that ends in a slash gives an empty name.
  return s == std::string::npos ? path : path.substr(s + 1);
}

bool is_directory(const std::string& path) {
  struct stat sb{};
  // stat follows links, so a link to a directory counts as one. A path that cannot be read counts
  // as no directory.
  return stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

bool exists(const std::string& path) {
  struct stat sb{};
  return stat(path.c_str(), &sb) == 0;
}

std::string current_directory() {
  std::vector<char> buf(4096);
  // The root stands in when the directory cannot be had, also when its path does not fit the
  // buffer.
  return getcwd(buf.data(), buf.size()) ? std::string(buf.data()) : std::string("/");
}

}  // namespace dialogs

PlatDialogStep plat_step_select(std::vector<std::string> paths) {
  PlatDialogStep s;
  s.kind = PlatDialogStep::Select;
  s.paths = std::move(paths);
  return s;
}
// Accepting is what a step does by default, so this relies on the default kind of PlatDialogStep.
PlatDialogStep plat_step_accept() { return PlatDialogStep{}; }
PlatDialogStep plat_step_cancel() {
  PlatDialogStep s;
  s.kind = PlatDialogStep::Cancel;
  return s;
}
PlatDialogStep plat_step_resize(int width, int height) {
  PlatDialogStep s;
  s.kind = PlatDialogStep::Resize;
  s.width = width;
  s.height = height;
  return s;
}
PlatDialogStep plat_step_filter(int index) {
  PlatDialogStep s;
  s.kind = PlatDialogStep::Filter;
  s.filter = index;
  return s;
}
PlatDialogStep plat_step_run(std::function<void(HWND)> fn) {
  PlatDialogStep s;
  s.kind = PlatDialogStep::Run;
  s.run = std::move(fn);
  return s;
}

void plat_test_answer_file_dialog(std::vector<PlatDialogStep> steps) {
  dialogs::answers().file.push_back(std::move(steps));
}
void plat_test_choose_files(std::vector<std::string> paths, int filter_index) {
  std::vector<PlatDialogStep> steps;
  // An index of 0 leaves the filter alone. Otherwise the filter step comes before the selection,
  // and accepting comes last.
  if (filter_index) steps.push_back(plat_step_filter(filter_index));
  steps.push_back(plat_step_select(std::move(paths)));
  steps.push_back(plat_step_accept());
  plat_test_answer_file_dialog(std::move(steps));
}
void plat_test_answer_folder_dialog(std::vector<PlatDialogStep> steps) {
  dialogs::answers().folder.push_back(std::move(steps));
}
void plat_test_choose_folder(const std::string& path) {
  plat_test_answer_folder_dialog({plat_step_select({path}), plat_step_accept()});
}
// This refers to the live log, so it grows with later calls and is emptied by a reset. Copy it to
// keep it.
const std::vector<PlatFileDialogCall>& plat_test_file_dialog_log() { return dialogs::answers().file_log; }
const std::vector<PlatFolderDialogCall>& plat_test_folder_dialog_log() {
  return dialogs::answers().folder_log;
}
void plat_test_register_dialog_template(HINSTANCE instance, const char* name, PlatDialogTemplate t) {
  // A null name is ignored, as it could not be stored as a string.
  if (!name) return;
  dialogs::answers().templates.push_back({instance, name, std::move(t)});
}
