/*
 * Removes rich-text markup from a line or turns it into ANSI escapes. Both public functions walk
 * the text by character and ask TagAt at each position: a known tag is consumed whole, and
 * anything else is copied, a lone '<' included. RichTextToAnsi also tracks how deeply bold, italic
 * and colour are nested, so that an inner closing tag returns to the outer style.
 */
#include "platform/engine/RichText.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

namespace tc::platform {

namespace {

struct Tag {
  size_t length = 0;  // 0: no tag here
  std::string_view name;
  std::string_view value;
  bool closing = false;
};

// The markup tag at the start of `text`, if there is one.
Tag TagAt(std::string_view text) {
  if (text.empty() || text[0] != '<') return {};
  const size_t end = text.find('>');
  if (end == std::string_view::npos) return {};
  Tag tag;
  std::string_view body = text.substr(1, end - 1);
  if (!body.empty() && body[0] == '/') {
    tag.closing = true;
    body.remove_prefix(1);
  }
  // For "<color=#f00>" the name is "color", the value "#f00" and the length 12. Without '=' the
  // name is the whole body, as substr accepts npos as a count.
  const size_t eq = body.find('=');
  tag.name = body.substr(0, eq);
  if (eq != std::string_view::npos) tag.value = body.substr(eq + 1);
  // The match is exact and case-sensitive, so "<B>" stays text.
  for (std::string_view known : {"b", "i", "color", "size"}) {
    if (tag.name == known) {
      tag.length = end + 1;
      return tag;
    }
  }
  return {};
}

struct Rgb {
  int r, g, b;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Rgb> ParseColor(std::string_view value) {
  // At least two characters are required, so a single quote mark is not taken for both ends.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  if (!value.empty() && value[0] == '#') {
    const std::string_view hex = value.substr(1);
    // All digits are checked before any arithmetic, so HexDigit's -1 never reaches a colour.
    for (char c : hex) {
      if (HexDigit(c) < 0) return std::nullopt;
    }
    if (hex.size() == 3 || hex.size() == 4) {
      // Multiplying by 17 doubles the digit: 'f' gives 255 and '8' gives 136, as "ff" and "88"
      // would. A fourth digit, the alpha, is checked but dropped.
      return Rgb{HexDigit(hex[0]) * 17, HexDigit(hex[1]) * 17, HexDigit(hex[2]) * 17};
    }
    if (hex.size() == 6 || hex.size() == 8) {
      // "ff8000" gives 255, 128, 0; an alpha pair at the end is ignored.
      auto byte = [&](size_t i) { return HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1]); };
      return Rgb{byte(0), byte(2), byte(4)};
    }
    return std::nullopt;
  }
  // The colour names rich text knows.
  static constexpr std::pair<std::string_view, Rgb> kNames[] = {
      {"aqua", {0, 255, 255}},     {"black", {0, 0, 0}},        {"blue", {0, 0, 255}},
      {"brown", {165, 42, 42}},    {"cyan", {0, 255, 255}},     {"darkblue", {0, 0, 160}},
      {"fuchsia", {255, 0, 255}},  {"green", {0, 128, 0}},      {"grey", {128, 128, 128}},
      {"gray", {128, 128, 128}},   {"lightblue", {173, 216, 230}}, {"lime", {0, 255, 0}},
      {"magenta", {255, 0, 255}},  {"maroon", {128, 0, 0}},     {"navy", {0, 0, 128}},
      {"olive", {128, 128, 0}},    {"orange", {255, 165, 0}},   {"purple", {128, 0, 128}},
      {"red", {255, 0, 0}},        {"silver", {192, 192, 192}}, {"teal", {0, 128, 128}},
      {"white", {255, 255, 255}},  {"yellow", {255, 255, 0}},
  };
  for (const auto& [name, rgb] : kNames) {
    if (value.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      // Only the input is lowered, so the names in kNames must be written in lower case.
      same = std::tolower(static_cast<unsigned char>(value[i])) == name[i];
    }
    if (same) return rgb;
  }
  return std::nullopt;
}

void AppendColor(std::string& out, const std::optional<Rgb>& color) {
  if (!color) {
    // Code 39 selects the terminal's default text colour.
    out += "\x1b[39m";
    return;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "\x1b[38;2;%d;%d;%dm", color->r, color->g, color->b);
  out += buf;
}

}  // namespace

std::string StripRichText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (const Tag tag = TagAt(text.substr(i)); tag.length > 0) {
      i += tag.length;
      continue;
    }
    out += text[i++];
  }
  return out;
}

std::string RichTextToAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  int bold = 0, italic = 0;
  std::vector<std::optional<Rgb>> colors;  // the colours opened, innermost last
  bool styled = false;
  for (size_t i = 0; i < text.size();) {
    const Tag tag = TagAt(text.substr(i));
    if (tag.length == 0) {
      out += text[i++];
      continue;
    }
    i += tag.length;
    if (tag.name == "b") {
      // Counts open tags and never drops below zero, so a stray closing tag does no harm to later
      // ones. In "<b><b>x</b>y</b>" the first closing tag leaves the count at 1 and y stays bold.
      bold += tag.closing ? (bold > 0 ? -1 : 0) : 1;
      out += bold > 0 ? "\x1b[1m" : "\x1b[22m";
    } else if (tag.name == "i") {
      italic += tag.closing ? (italic > 0 ? -1 : 0) : 1;
      out += italic > 0 ? "\x1b[3m" : "\x1b[23m";
    } else if (tag.name == "color") {
      if (tag.closing) {
        if (!colors.empty()) colors.pop_back();
      } else {
        // An unknown colour keeps the one in force.
        const std::optional<Rgb> parsed = ParseColor(tag.value);
        // Something is pushed even for an unknown colour, so that its closing tag pops its own
        // entry and not the outer colour.
        colors.push_back(parsed ? parsed : (colors.empty() ? std::nullopt : colors.back()));
      }
      AppendColor(out, colors.empty() ? std::nullopt : colors.back());
    }
    // Sizes have no terminal form.
    styled = styled || tag.name != "size";
  }
  // A line that had no style tags gets no reset and comes out without escapes.
  if (styled) out += "\x1b[0m";
  return out;
}

}  // namespace tc::platform
