#pragma once

#include <vypdf_annot.h>

#include <QPointF>
#include <QTransform>

class VyPDFPage;
class VyPDFStampTemplate;

// Places stamps: Stamp annotations whose normal appearance is vector
// content drawn from a stamp template, opened by the stamp mark (see
// VyPDFCommentStampInteractable.h), so that the stamp can be moved, resized
// and turned later without touching its drawing.
class VyPDFStampAnnotation
{
public:
    // The matrix of a stamp placed with its centre at p_position on a page
    // turned by p_quarterTurns: the template's rotation is taken against
    // the page's.
    static QTransform placementMatrix(const QPointF &p_position, int p_quarterTurns, double p_templateRotation);

    // A new Stamp annotation on the loaded page centred at p_position (PDF
    // user space): every polygon of more than two points a path object,
    // every text line text objects, in the stamp frame behind the mark;
    // Rect and BBox the bounds of the placed box; the appearance marked as
    // the program's own. Null when the page or its document is missing,
    // the annotation cannot be made, or the template draws nothing (the
    // annotation is then taken off the page again). Holds the engine lock.
    static VYPDF_ANNOTDICT createStampAnnotation(VyPDFPage *p_page, const QPointF &p_position,
                                                 const VyPDFStampTemplate &p_template);
};
