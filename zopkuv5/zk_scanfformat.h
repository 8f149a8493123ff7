// The format of zop.Scanf as a pure parser and formatter: a title line, then one line per field
// "label%M.W%spec". Only the conversions of the table below are accepted, with bounded widths,
// so that the script's text never reaches the C formatter as anything but a checked conversion.
#ifndef ZK_SCANFFORMAT_H
#define ZK_SCANFFORMAT_H

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Longest field the data-entry dialog's text control takes, and the widest field shown.
constexpr int kZkScanfMaxLength = 32767;
constexpr int kZkScanfMaxWidth = 1000;

enum class ZkScanfKind { Integer, Real, Text };

struct ZkScanfField {
  std::string label;
  int maxLength = 0;   // M: 1 .. kZkScanfMaxLength
  int width = 0;       // W: 1 .. kZkScanfMaxWidth
  std::string spec;    // "%[-+ #0]*[0-9]{0,3}(.[0-9]{0,3})?[hlL]?X"
  char letter = 0;     // the conversion letter X
  char modifier = 0;   // 'h', 'l', 'L' or 0
  ZkScanfKind kind = ZkScanfKind::Text;
  std::string initial; // the field's argument formatted with spec, at most M characters
};

// One script argument: its number (0 when it is none) and its text (null when it is none).
struct ZkScanfArgument {
  double number = 0;
  const char* text = nullptr;
};

struct ZkScanfForm {
  std::string title;
  std::vector<ZkScanfField> fields;
};

// Parses the format and formats each field's argument; false (form left partial) for a format
// with no field or any malformed line.
bool zk_scanfparse(std::string_view format, std::span<const ZkScanfArgument> arguments,
                   ZkScanfForm* form);

// The value of an edited field text.
struct ZkScanfValue {
  bool isText = false;
  double number = 0;
  std::string text;
};
ZkScanfValue zk_scanfread(const ZkScanfField& field, const char* text);

#endif
