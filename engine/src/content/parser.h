// The content parser: one loop over pdf_lex, stream by stream, that keeps
// the operand stack, the graphics-state stack, the text state and the
// nesting depths across stream boundaries, so that every object knows the
// streams it came from and the page knows the CTM at each stream's start
// and end.
#ifndef VY_CONTENT_PARSER_H
#define VY_CONTENT_PARSER_H

#include "content/holder.h"

namespace vy {
namespace content {

// Parses the holder's content (a page's "Contents" or a form's stream) into
// its objects. Errors in the content end parsing where they occur; content
// beyond the bound on reading it is left out (the holder is marked
// truncated). False when this thread's cancel token stopped it: the
// objects are then incomplete and not to be kept. Throws only C++
// exceptions (allocation failures).
bool parseHolder(fz_context *ctx, Holder *holder);

} // namespace content
} // namespace vy

#endif
