#include "VyResources.h"

#include <QtGlobal>

static void initAll()
{
    Q_INIT_RESOURCE(vy_styles);
    Q_INIT_RESOURCE(vy_icons);
}

void vyInitResources()
{
    static const bool done = (initAll(), true);
    Q_UNUSED(done);
}

// Whenever this file is linked in (every user of the widget kit links it),
// the resources are registered at start-up, before the first ":img/" or
// ":style/" look-up of any subsystem.
static const bool registeredAtStart = (vyInitResources(), true);
