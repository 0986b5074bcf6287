#include "VyFileNameCodec.h"
#include "VyPDFConverterMain.h"
#include "VyTempFolder.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    // Offscreen: the converter shows nothing and needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    vyInstallFileNameCodec();
    vyCheckTempFolder();
    return VyPDFConverterMain::run(QCoreApplication::arguments().mid(1));
}
