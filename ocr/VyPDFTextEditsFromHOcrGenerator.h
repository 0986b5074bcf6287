#pragma once

#include "VyHOcr.h"

#include <VyPDFBaseTextEditsGenerator.h>

#include <QByteArray>
#include <QPointF>
#include <QSizeF>
#include <QVector>

class VyFTFaceHandle;

// Lays the words of one recognised image (an hOCR page) out as editable
// text boxes on the PDF page that holds the image: each word at its place in
// the image, in the face its font information names or the default face, at
// its recognised size scaled to the image's size on the page. One box per
// content area, or one for the page. Made on the stack for one page and one
// run; GUI thread, under the engine lock of its caller.
class VyPDFTextEditsFromHOcrGenerator : public VyPDFBaseTextEditsGenerator
{
public:
    // p_imagePosition: the image's lower-left corner on the page (points,
    // y up); p_pixelSize: its pixels, the grid of the hOCR coordinates;
    // p_naturalSize: its own size in points at its resolution; p_placedSize:
    // its size on the page. p_hocrPage must outlive the generator.
    VyPDFTextEditsFromHOcrGenerator(VyPDFPage *p_page, const VyHOcrPage *p_hocrPage, const QPointF &p_imagePosition,
                                    const QSizeF &p_pixelSize, const QSizeF &p_naturalSize, const QSizeF &p_placedSize);

    void setCharSpacing(bool p_on) { m_charSpacing = p_on; }
    void setLineDistance(bool p_on) { m_lineDistance = p_on; }
    void setCombineAll(bool p_on) { m_combineAll = p_on; }
    void setAverageFontSize(bool p_on) { m_averageFontSize = p_on; }
    void setFontId(const QByteArray &p_fontId) { m_fontId = p_fontId; }

    // Whether the page and the hOCR page can be used.
    bool generate() override;
    // Writes the boxes; false when nothing could be written (invalid, no
    // face) or a box failed.
    bool apply() override;

    // What each writeTextEdits call of the last apply was given: per call
    // its rows, per row its words.
    struct PlacedWord
    {
        QString text; // with the space that follows it in its row
        double x = 0.0; // pen at the first character, page points
        double baseline = 0.0; // page points, y up
        double size = 0.0; // points
        double width = 0.0; // sum of the characters' advances
        VyFTFaceHandle *face = nullptr;
        QVector<quint32> firstGlyphs; // the first glyph of each character, 0 for none
    };
    using PlacedRow = QVector<PlacedWord>;
    const QVector<QVector<PlacedRow>> &writtenGroups() const { return m_writtenGroups; }

    // The mean size of the paragraph's words that have one (x_fsize, else
    // the line's x_size), p_default when none has.
    static double averageFontSize(const VyHOcrParagraph &p_paragraph, double p_default);
    // The face for an hOCR font name ("Times_New_Roman_Bold"): by the faces'
    // name variants, else by family and weight words, else Arial, else the
    // standard Helvetica of its weight and slant; null when none.
    static VyFTFaceHandle *faceForFontName(const QString &p_name, bool p_bold, bool p_italic);
    // The weight an hOCR font name tells ("Semi-Bold" 600, "Bold" 700 ...).
    static int weightOfFontName(const QString &p_name);

private:
    struct Scale
    {
        double sx = 1.0;
        double sy = 1.0;
        double font = 1.0;
    };
    void addLine(const VyHOcrLine &p_line, double p_paragraphSize, const Scale &p_scale, VyFTFaceHandle *p_defaultFace,
                 QVector<VyTextEditBlock> &p_rows, QVector<VyTextEditLine> &p_words, int &p_position);
    // Moves the word's letters so that they fill p_width points from its
    // first letter (a trailing space, when there is one, follows them).
    static void fitToBox(VyTextEditLine &p_word, double p_width, bool p_spaceAfter);
    bool write(QVector<VyTextEditBlock> &p_rows);

    const VyHOcrPage *m_hocrPage = nullptr;
    QPointF m_imagePosition;
    QSizeF m_pixelSize;
    QSizeF m_naturalSize;
    QSizeF m_placedSize;
    bool m_charSpacing = false;
    bool m_lineDistance = true;
    bool m_combineAll = false;
    bool m_averageFontSize = false;
    QByteArray m_fontId;
    QVector<QVector<PlacedRow>> m_writtenGroups;
    // Characters of the group being filled, for their source indices.
    int m_groupCharacters = 0;
};
