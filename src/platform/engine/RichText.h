#pragma once

#include <string>
#include <string_view>

namespace tc::platform {

// The rich-text markup of log lines and texts: <b>, <i>, <color=NAME or #RGB[A]>, <size=N>
// and their closing tags. Anything else in angle brackets is text.

// The line without its markup.
std::string StripRichText(std::string_view text);

// The line for a colour terminal: bold, italic and colours as ANSI escapes, sizes dropped,
// everything reset at the end. An unknown colour name leaves the colour unchanged.
std::string RichTextToAnsi(std::string_view text);

}  // namespace tc::platform
