#pragma once

// Registers the ":style/" and ":img/" resources. The resources live in a
// static library, so they must be pulled in explicitly; calling this more
// than once does nothing.
void vyInitResources();
