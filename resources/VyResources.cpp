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
