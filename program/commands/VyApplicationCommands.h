#pragma once

// Makes the new, open, save, close, print and quit commands, the about
// dialog and the font inspector command known to the command
// registry (so that the main widget registers them) and installs qpdf as the
// tool of the saving follow-up steps. Call once at start-up, before the main
// widget is created.
namespace VyApplicationCommands {
void install();
}
