// What a protected document's permission bits allow.

#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"

// Printing, changes, copying and comments are decided by their own bit alone. Form filling and
// page assembly can also be granted through a wider permission, which is tested first.
bool VyPDFDocument::isPermitted(Permission p_permission) const
{
    const unsigned bits = unsigned(m_permissions);
    if (p_permission != PermitFormFilling && p_permission != PermitPageAssembly)
        return bits & unsigned(p_permission);
    // The comments permission includes form filling, and the changes permission includes page
    // assembly.
    const unsigned wider = p_permission == PermitFormFilling ? PermitComments : PermitChanges;
    if (bits & wider)
        return true;
    // Revision 2 protection has no bits 9 and 11 (they read as set): there
    // the wider permission alone decides.
    if (!isLoaded())
        return true;
    VyPDFEngineLocker locker;
    // With only the form filling bit set, revision 3 gives true and revision 2 gives false,
    // because at revision 2 that bit carries no decision of its own.
    return FPDF_GetSecurityHandlerRevision(m_document) >= 3 && (bits & unsigned(p_permission));
}

// Only the action differs between permissions; it is put into one shared sentence.
QString VyPDFDocument::restrictionText(Permission p_permission)
{
    QString what;
    switch (p_permission) {
    case PermitPrinting:
        what = tr("printing");
        break;
    case PermitChanges:
        what = tr("changing its content");
        break;
    case PermitCopying:
        what = tr("copying its text");
        break;
    case PermitComments:
        what = tr("adding or changing comments");
        break;
    case PermitFormFilling:
        what = tr("filling in its form fields");
        break;
    case PermitPageAssembly:
        what = tr("inserting, deleting, moving or rotating pages");
        break;
    }
    return tr("The document's security settings do not allow %1.").arg(what) + QStringLiteral("\n\n")
           + tr("Open the document with its owner password to lift this restriction.");
}
