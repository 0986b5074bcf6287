#pragma once

// Makes the new, open, save, close, print and quit commands and the font
// inspector command known to the command
// registry (so that the main widget registers them), installs qpdf as the
// tool of the saving follow-up steps and the user name as the author of new
// annotations. Call once at start-up, before the main widget is created.
namespace VyApplicationCommands {
void install();
}
