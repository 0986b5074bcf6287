#pragma once

// Makes the application commands (new, open, save, close, print, quit, the
// magnifier and main search commands, the tools, help and about commands,
// those still waiting for their work, and the font inspector) known to the
// command registry, so that the main widget registers them; installs qpdf as
// the tool of the saving follow-up steps and the user name as the author of
// new annotations. Call once at start-up, before the main widget is created.
namespace VyApplicationCommands {
void install();
}
