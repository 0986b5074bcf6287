#pragma once

#include "VyPDFTextFragWriter.h"

#include <fpdfview.h>

#include <QImage>
#include <QPointF>
#include <QSizeF>

class VyPDFPage;
class VyPDFSignTemplate;

// The page objects of placed signs: every object drawn for a sign carries
// the content mark "XXVYPDF_Sign" whose integer "SignId" is the id of the
// sign's record in the page's signs item. An image sign is one image
// object, a text sign text objects, a freehand sign one path object of all
// its strokes; the objects of a sign stand together in the page's list.
//
// Geometry in PDF user space: P the top left corner of the box, the box
// turned counter-clockwise by the rotation about P. Every operation holds
// the engine lock; GUI thread.
class VyPDFSignsOnPage
{
public:
    static constexpr const char *MarkName = "XXVYPDF_Sign";
    static constexpr const char *ParamKey = "SignId";

    // Writes the sign (or, for images and freehand signs, re-places the
    // objects it has). The box is the template's size unless p_useSize.
    // With p_insertAt the objects go after p_after (at the front without
    // one), else on top. An image sign's picture is p_image, which only the
    // add-sign command passes (read from the user's own template); without
    // it an image sign is only re-placed, and nothing is written when it
    // has no object yet. A text sign is written anew before its old objects
    // go: a failed write keeps them. True when the sign's objects exist
    // afterwards.
    static bool addSignToPage(VyPDFPage *p_page, int p_signId, const VyPDFSignTemplate &p_template,
                              const QPointF &p_position, double p_rotation, bool p_useSize, const QSizeF &p_size,
                              bool p_insertAt, FPDF_PAGEOBJECT p_after, bool p_generate,
                              const QImage &p_image = QImage());
    // Whether the sign has objects, and the object before its first one
    // (null when that is the page's first).
    static VyPDFTextFragWriter::InsertionPoint findSignById(VyPDFPage *p_page, int p_signId);
    // Removes every object of the sign (an image with its image data);
    // regenerates the content when something went and p_regenerate.
    static int removeSignById(VyPDFPage *p_page, int p_signId, bool p_regenerate);

    // The matrix that puts a template of p_templateSize, fitted into the box
    // p_box with its aspect kept and centred, at P turned by p_rotation:
    // template points (y down) land at P + R(t)(F.left + x·sx, −(F.top + y·sy)).
    static QTransform freehandMatrix(const QSizeF &p_templateSize, const QSizeF &p_box, const QPointF &p_position,
                                     double p_rotation);
};
