// Text that comes from a file or a table (a CSV field, a name, a code), as
// every companion program shows it in its messages. Nothing in it can break
// a line or drive the terminal: control bytes (C0 and DEL, NUL among them)
// and bytes that are no UTF-8 (a lone 0x9b, which some terminals take as a
// control sequence) are written as \xHH; the C1 controls (U+0080 to U+009F),
// the line and paragraph separators and the marks, embeddings, overrides and
// isolates that reorder bidirectional text (U+202E, say) as \uHHHH; a
// backslash as \\.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string Escaped(std::string_view text);

// At most the first `characters` UTF-8 characters of `text`, then "…" when
// there is more: a message quotes no more of a field than a person reads.
// Not escaped: the message it goes into is escaped once, as a whole.
std::string Excerpt(std::string_view text, std::size_t characters = 40);
