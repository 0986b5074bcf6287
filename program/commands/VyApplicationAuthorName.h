#pragma once

// Installs the application's user name as the author of the annotations the
// document model makes (VyPDFAnnotationHelper::setAuthorNameProvider). The
// name is read at every use, so a change in the settings applies to the next
// annotation.
namespace VyApplicationAuthorName {
void install();
}
