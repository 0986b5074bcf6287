#pragma once

#include <QString>
#include <QStringList>

// The converter program: PDF to office, text and image files and office
// and text files to PDF. Office formats go through LibreOffice (soffice),
// run on a private profile of its own with macros off, never reaching the
// user's instance; text and images come from our engine. Exit status:
// VyPDFConverterExitCodes.h.
namespace VyPDFConverterMain {

int run(const QStringList &p_arguments);

} // namespace VyPDFConverterMain
