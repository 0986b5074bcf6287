#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <memory>

// What the document-wide text documents need laid out by the rich-text
// layer. That layer sits above the document model: it implements this
// interface and installs it at start-up. Without one nothing is laid out
// (heights and sizes of 0).
class VyPDFTextLayoutInterface
{
public:
    // A watermark text laid out: its byte form, the size of its box and the
    // size the text occupies.
    struct LaidOutText
    {
        QByteArray textData;
        QSizeF size;
        QSizeF occupiedSize;
    };

    virtual ~VyPDFTextLayoutInterface();

    // The height the text (byte form) occupies wrapped in a box of p_width.
    virtual double contentHeight(const QByteArray &p_textData, double p_tabStopDistance, double p_width) = 0;
    // The size p_text occupies in a box that follows its content, written
    // with the first character and paragraph formats of the stored text.
    virtual QSizeF numberSize(const QByteArray &p_textData, double p_tabStopDistance, const QString &p_text) = 0;
    // p_text as a watermark: opacity 0.25, size 40, centred horizontally and
    // vertically, in a box that follows its content.
    virtual LaidOutText watermarkText(const QString &p_text) = 0;

    // The installed layout (null when none).
    static VyPDFTextLayoutInterface *installed();
    // Installs a layout (replacing the one before); null removes it.
    static void install(std::unique_ptr<VyPDFTextLayoutInterface> p_layout);
};
