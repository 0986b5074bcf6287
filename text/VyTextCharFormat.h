#pragma once

#include <QByteArray>
#include <QColor>
#include <QSharedDataPointer>
#include <QString>

class VyFTFaceHandle;
class VyTextCharFormatData;

// How a piece of editable text looks: colour with opacity, face, size, extra
// spacing after each character and six style bits. Implicitly shared: copies
// share one record until one of them changes; formats that share a record
// are one entry of a document's byte form.
class VyTextCharFormat
{
public:
    // Bit numbers of flags(), also the style index of the style setters.
    enum Style { Bold = 0, Italic = 1, Underline = 2, StrikeOut = 3, Superscript = 4, Subscript = 5 };
    enum Flag {
        BoldFlag = 1,
        ItalicFlag = 2,
        UnderlineFlag = 4,
        StrikeOutFlag = 8,
        SuperscriptFlag = 16,
        SubscriptFlag = 32,
        // The character spacing places the character where a rebuilt
        // page's text stood; it is no look of the text, and typing next to
        // the character does not take it over.
        FittedSpacingFlag = 64
    };

    VyTextCharFormat();
    VyTextCharFormat(const VyTextCharFormat &p_other);
    VyTextCharFormat &operator=(const VyTextCharFormat &p_other);
    ~VyTextCharFormat();

    // With alpha; rgb() forces alpha 255.
    QColor color() const;
    QColor rgb() const;
    double opacity() const;
    VyFTFaceHandle *faceHandle() const;
    double size() const;
    // A fraction of the size.
    double characterSpacing() const;
    int flags() const;
    bool hasFlag(int p_bit) const;

    // Same record, or equal colour and face, sizes equal to 2 decimals,
    // spacing × size equal to 4 decimals and equal flags.
    bool operator==(const VyTextCharFormat &p_other) const;
    bool operator!=(const VyTextCharFormat &p_other) const { return !(*this == p_other); }
    // The shared record's identity.
    const void *recordId() const;

    void setColor(const QColor &p_color);
    // Red, green and blue of p_color; the opacity stays.
    void setRgb(const QColor &p_color);
    // Clamped to 0..1 (NaN gives 0).
    void setOpacity(double p_opacity);
    void setSize(double p_size);
    // A spacing chosen as a look: clears FittedSpacingFlag.
    void setCharacterSpacing(double p_spacing);
    // Spacing that only places the character (FittedSpacingFlag set).
    void setFittedCharacterSpacing(double p_spacing);
    // The format text typed next to a character of this format takes: the
    // same, without a fitted spacing.
    VyTextCharFormat typingFormat() const;
    // Superscript wins when both it and subscript are given.
    void setFlags(int p_flags);
    void setFlag(int p_bit, bool p_on);
    // Styles above italic only: bold and italic come from the face.
    void setStyleFlag(int p_style, bool p_on);
    // Derives bold and italic from the face.
    void setFaceHandle(VyFTFaceHandle *p_handle);
    // The family's regular face (else its first); false and unchanged when
    // the family or its handle is missing.
    bool setFontFamily(const QString &p_family);
    // The face stored under a font id; false and unchanged when missing.
    bool setFontFromId(const QByteArray &p_fontId);
    // The face this format needs so that bold (style 0) or italic (style 1)
    // becomes p_on; null when there is none.
    VyFTFaceHandle *styledFace(int p_style, bool p_on) const;

    QByteArray toByteArray() const;
    // False when the bytes are short, or the size or spacing is not finite,
    // or the size lies outside 0 … MaxStoredSize; the format is then
    // unchanged.
    bool fromByteArray(const QByteArray &p_bytes);

    // The largest size stored formats may have: the longest side of a PDF
    // page, in points. Larger glyphs would render into huge bitmaps.
    static constexpr double MaxStoredSize = 14400.0;

private:
    QSharedDataPointer<VyTextCharFormatData> d;
};
