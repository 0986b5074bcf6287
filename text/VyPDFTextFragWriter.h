#pragma once

#include <fpdf_annot.h>
#include <fpdfview.h>

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QVector>

class VyFTFaceHandle;
class VyFTGlyphRun;
class VyPDFPage;
class VyTextDocument;

// Turns the program's own editable content into page objects: a laid-out
// text document becomes one text object per run (with filled rectangles for
// strike-out and underline), an image one image object. Every object carries
// a content mark (by default XXVYPDF_TextFrag) whose integer parameter (by
// default DocId) holds the caller's id, so that the objects can be found and
// removed again. A plain value: it keeps no page, document or object between
// calls. Every operation holds the engine lock; GUI thread.
class VyPDFTextFragWriter
{
public:
    static constexpr const char *DefaultMarkName = "XXVYPDF_TextFrag";
    static constexpr const char *DefaultParamKey = "DocId";

    // Where the objects of an id begin: the object before the first of them
    // (null when the first is the page's first object).
    struct InsertionPoint
    {
        bool found = false;
        FPDF_PAGEOBJECT previous = nullptr;
    };

    VyPDFTextFragWriter();

    // Both empty: text documents are written without marks.
    void setMarkNames(const QString &p_markName, const QString &p_paramKey);
    QByteArray markName() const { return m_markName; }
    QByteArray paramKey() const { return m_paramKey; }
    // With true, text documents are written as invisible text (render mode
    // 3): the text is found, selected and copied, but not drawn; underline
    // and strike-out are left out. Text recognised over a kept scan is
    // written so.
    void setInvisibleText(bool p_invisible) { m_invisibleText = p_invisible; }
    bool invisibleText() const { return m_invisibleText; }

    // Writes the document's runs at p_topLeft (page space, points, y up),
    // turned counter-clockwise by p_angleDegrees about that corner; returns
    // how many runs were written. With p_insertAtIndex the objects go after
    // p_anchor (at the front without one, at the end when it left the page).
    int writeTextDocument(VyPDFPage *p_page, int p_docId, VyTextDocument *p_document, const QPointF &p_topLeft,
                          double p_angleDegrees, bool p_setSize, const QSizeF &p_size, bool p_insertAtIndex,
                          FPDF_PAGEOBJECT p_anchor, bool p_regenerate, bool p_intoAnnotation = false,
                          FPDF_ANNOTATION p_annotation = nullptr);
    // Writes the image of a box, or re-places and re-tints the image object
    // the id already has (its picture stays). p_image is what the user chose;
    // a null image with no existing object writes nothing.
    bool writeImage(VyPDFPage *p_page, int p_docId, const QImage &p_image, double p_opacity, const QSize &p_pixelSize,
                    const QPointF &p_topLeft, double p_angleDegrees, const QSizeF &p_size, bool p_insertAtIndex,
                    FPDF_PAGEOBJECT p_anchor, bool p_regenerate);
    // The same with the image read from a file the user picked.
    bool writeImage(VyPDFPage *p_page, int p_docId, const QString &p_imagePath, double p_opacity,
                    const QSize &p_pixelSize, const QPointF &p_topLeft, double p_angleDegrees, const QSizeF &p_size,
                    bool p_insertAtIndex, FPDF_PAGEOBJECT p_anchor, bool p_regenerate);

    FPDF_PAGEOBJECT findImageObject(VyPDFPage *p_page, int p_docId) const;
    InsertionPoint findObjectIndex(VyPDFPage *p_page, int p_docId) const;
    bool removeImageObject(VyPDFPage *p_page, int p_docId, bool p_deleteStreams, bool p_regenerate);
    int removeTextObjects(VyPDFPage *p_page, int p_docId, bool p_regenerate);
    // Regenerates the changed content streams and reloads the page text.
    void commitPage(VyPDFPage *p_page);

    // A character as writeTextDocument writes it: the document position and
    // length (code units) of its fragment and its Unicode value.
    struct WrittenChar
    {
        int position = -1;
        int length = 0;
        int code = -1;
    };
    // The characters of a laid-out document, one list per text object
    // writeTextDocument writes (in writing order), one entry per character
    // code in the object. With p_whiteSpaceRuns, runs of white space alone
    // have their lists too, as boxes written by earlier versions hold a
    // text object for each.
    static QVector<QVector<WrittenChar>> writtenCharacters(const VyTextDocument *p_document,
                                                           bool p_whiteSpaceRuns = false);
    // The text objects of the page that the box p_docId wrote.
    int countTextObjects(VyPDFPage *p_page, int p_docId) const;

    // The alpha of an image's opacity: min(floor(clamp(opacity) × 256), 255).
    static int imageAlpha(double p_opacity);
    // What a laid-out run is written as: one segment per written glyph and
    // the kerning values between them (thousandths of the font size, TJ's
    // sign), n − 1 for n segments.
    static void runSegments(const VyFTGlyphRun *p_run, const VyFTFaceHandle *p_face, QVector<QString> *p_segments,
                            QVector<float> *p_kerning);

private:
    bool hasMark(FPDF_PAGEOBJECT p_object, int p_docId) const;
    void mark(FPDF_DOCUMENT p_document, FPDF_PAGEOBJECT p_object, int p_docId) const;

    QByteArray m_markName;
    QByteArray m_paramKey;
    bool m_invisibleText = false;
};
