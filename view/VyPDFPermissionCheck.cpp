/*
 * Without a document nothing is restricted, so the check passes; a refusal is shown over the
 * parent's top-level window.
 */
#include "VyPDFPermissionCheck.h"

#include "VyUserPrompts.h"

#include <QWidget>

bool vyCheckPermission(QWidget *p_parent, const VyPDFDocument *p_document, VyPDFDocument::Permission p_permission)
{
    if (!p_document || p_document->isPermitted(p_permission))
        return true;
    VyUserPrompts::error(p_parent ? p_parent->window() : nullptr, VyPDFDocument::restrictionText(p_permission));
    return false;
}
