/*
 * Chooses the sans-serif faces that drawing falls back on when a document or template wants Arial.
 * The scanned faces are asked first and the built-in Helvetica faces second. The face pointers
 * stay owned by the database and end with it.
 */
#include "VyFTDefaultFaces.h"

#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"

const VyFTFontDBFace *vyArialOrHelveticaFace(const VyFTFontDatabase *p_database)
{
    if (!p_database)
        return nullptr;
    const QString arial = QStringLiteral("ArialMT");
    const VyFTFontDBFace *face =
            p_database->findFaceByPostScriptName(p_database->faces(), arial, Qt::CaseSensitive, false);
    if (!face || face->postScriptName() != arial)
        face = p_database->standardFace(4);
    return face;
}

const VyFTFontDBFace *vyArialBoldOrHelveticaBoldFace(const VyFTFontDatabase *p_database)
{
    if (!p_database)
        return nullptr;
    const QList<VyFTFontDBFace *> arial = p_database->familyMap().value(QStringLiteral("Arial"));
    if (!arial.isEmpty()) {
        const VyFTFontDBFace *bold = p_database->styleVariant(arial.first(), 1);
        // Tests the raw weight, where -1 means unknown: that is 701 away from 700 but 401 from
        // 400, so such a face gives way to face 5, and so does one at 550.
        if (bold && !bold->isItalic() && qAbs(bold->weight() - 700) < qAbs(bold->weight() - 400))
            return bold;
    }
    return p_database->standardFace(5);
}

VyFTFaceHandle *vyArialBoldOrHelveticaBoldHandle(const VyFTFontDBFace **p_face)
{
    VyFTLibrary *library = VyFTLibrary::instance();
    VyFTFontDatabase *database = library ? library->database() : nullptr;
    VyFTCache *cache = library ? library->cache() : nullptr;
    const VyFTFontDBFace *face = database && cache ? vyArialBoldOrHelveticaBoldFace(database) : nullptr;
    if (p_face)
        *p_face = face;
    return face ? cache->faceHandle(face, true) : nullptr;
}
