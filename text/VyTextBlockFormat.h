#pragma once

#include <QByteArray>
#include <QSharedDataPointer>

class VyTextBlockFormatData;

// Values 0, 1, 2 of a paragraph's horizontal alignment and of a document's
// vertical alignment.
enum VyTextAlignment {
    VyTextAlignLeft = 0,
    VyTextAlignTop = 0,
    VyTextAlignCentre = 1,
    VyTextAlignRight = 2,
    VyTextAlignBottom = 2
};

// A paragraph's format: alignment and line-spacing multiplier. Implicitly
// shared like VyTextCharFormat.
class VyTextBlockFormat
{
public:
    VyTextBlockFormat();
    VyTextBlockFormat(const VyTextBlockFormat &p_other);
    VyTextBlockFormat &operator=(const VyTextBlockFormat &p_other);
    ~VyTextBlockFormat();

    // 0 left, 1 centre, 2 right; other values lay out as left.
    int alignment() const;
    double lineSpacing() const;
    void setAlignment(int p_alignment);
    void setLineSpacing(double p_lineSpacing);

    // Same record, or equal alignment and line spacings equal to 3 decimals.
    bool operator==(const VyTextBlockFormat &p_other) const;
    bool operator!=(const VyTextBlockFormat &p_other) const { return !(*this == p_other); }
    const void *recordId() const;

    QByteArray toByteArray() const;
    // False, leaving the format unchanged, for short bytes or a line spacing
    // that is not finite.
    bool fromByteArray(const QByteArray &p_bytes);

private:
    QSharedDataPointer<VyTextBlockFormatData> d;
};
