#pragma once

#include "VyPDFAnnotationInteractable.h"

#include <QPolygonF>
#include <QString>
#include <QTransform>

// The mark that opens the normal appearance of the stamps this program
// makes: "/DOZODER_OzudiZoru <</Width W /Height H>> DP q a b c d e f cm", a
// line feed, the drawing in the stamp's own frame (origin at its centre, y
// up, the box from (−W/2, −H/2) to (W/2, H/2)), a line feed and "Q". The
// matrix puts that frame on the page, so a stamp is moved, resized and
// turned by writing the mark and its Rect again, never the drawing.
struct VyPDFStampInfo
{
    double width = 0.0;
    double height = 0.0;
    QTransform matrix;
    // Where the drawing begins in the content: just after "cm".
    int bodyOffset = 0;
};

// The mark's numbers: six decimals, none when they are all zero, and 0 for
// anything that would round to ±0 (no exponent, no "-0").
QString vyStampMarkNumber(double p_value);
// The mark up to and including "cm" and its line feed.
QString vyStampMarkPrefix(double p_width, double p_height, const QTransform &p_matrix);
// Reads the mark at the start of an appearance's content; false when the
// content does not open with a complete mark.
bool vyReadStampMark(const QString &p_content, VyPDFStampInfo *p_info);

// The tokens of the mark. Each skips white space first and advances
// p_position past what it read.
// A run of letters; false when something else comes first.
bool readPdfKeyword(const QString &p_text, int &p_position, QString *p_word);
// "<<" (p_opening) or ">>".
bool readPdfDictDelimiter(const QString &p_text, int &p_position, bool p_opening);
// "/" and everything up to the next white space, returned without "/".
bool readPdfName(const QString &p_text, int &p_position, QString *p_name);
// An optional sign, digits and at most one point with more digits (".5"
// refused, "5." and "+.5" read, no exponent: "1e3" stops after the 1).
bool readPdfNumber(const QString &p_text, int &p_position, double *p_number);

// The interactable of a Stamp annotation: eleven round grips on its frame
// (corners, edge middles and a rotate grip 10 points above the top edge),
// moved, resized with the aspect kept (Ctrl) or square (Shift) and turned
// (in steps of 22.5 degrees with Shift). A marked stamp changes by its mark
// and Rect; any other stamp by its Rect alone and cannot turn. The document
// is written when a drag or move ends.
class VyPDFCommentStampInteractable : public VyPDFCommentInteractable
{
    Q_OBJECT

public:
    VyPDFCommentStampInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation, int p_page);

    bool isMovable() const override { return true; }
    bool isConfinedToPage() const override { return true; }
    bool isGrabbedInsideFrame() const override { return true; }

    bool readStampInfo(VyPDFStampInfo *p_info) const;
    // P0 top left, P1 bottom left, P2 bottom right, P3 top right as seen on
    // the page, in PDF user space.
    QPolygonF stampFrame(bool *p_marked) const;
    void rebuildHandles();
    void placeHandles(const QPolygonF &p_outline, bool p_initial);
    // Writes the frame the corner grips (and the move offset) describe.
    void applyGeometry(const QPointF &p_moveOffset);
    bool writeStampAppearance(const VyPDFStampInfo &p_info, const QTransform &p_matrix);

    void beginHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                         Qt::KeyboardModifiers p_modifiers) override;
    void dragHandle(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle, const QPointF &p_startPosition,
                    const QPointF &p_previousPosition, Qt::KeyboardModifiers p_modifiers) override;
    void endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                       Qt::KeyboardModifiers p_modifiers) override;
    void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView) override;
    void endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point, const QPointF &p_pressPoint) override;

private:
    // The mark and the content it opens, read once for a rewrite.
    bool readMark(VyPDFStampInfo *p_info, QString *p_content) const;
    bool writeMark(const VyPDFStampInfo &p_info, const QTransform &p_matrix, const QString &p_content);

    QPointF m_anchor;
};
