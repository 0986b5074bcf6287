#pragma once

#include "VyPDFDocument.h"

class QWidget;

// The check before an operation a protected document may restrict: true
// when the document permits it; otherwise the user is told which
// restriction stands (an error over p_parent) and the caller does nothing.
bool vyCheckPermission(QWidget *p_parent, const VyPDFDocument *p_document, VyPDFDocument::Permission p_permission);
