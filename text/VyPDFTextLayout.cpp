/*
 * Measures and builds text for the document model by laying it out in a scratch text document that
 * lives for one call. Each of these methods takes the engine lock, sets the size mode, fills the
 * scratch, updates the layout and only then reads the occupied size. Nothing is kept between
 * calls; install() connects this class and its companions to the model.
 */
#include "VyPDFTextLayout.h"

#include "VyPDFTextBoxRedactor.h"
#include "VyPDFTextEditsFromFPDFTextReconstructor.h"

#include "VyPDFDocumentWideTextWriter.h"

#include "VyTextBlock.h"
#include "VyTextDocument.h"

#include <VyPDFLibrary.h>

double VyPDFTextLayout::contentHeight(const QByteArray &p_textData, double p_tabStopDistance, double p_width)
{
    // Declared before the scratch document, so the scratch is destroyed first, while the lock is
    // still held.
    VyPDFEngineLocker locker;
    VyTextDocument scratch;
    scratch.setSizeMode(VyTextDocument::FixedSize);
    scratch.setRenderMode(0);
    // The height of 1 is a placeholder: the result is the occupied height, read after the layout.
    scratch.setSizePt(QSizeF(p_width, 1));
    scratch.setTabStopDistance(p_tabStopDistance);
    scratch.fromByteArray(p_textData, ContentLoaded);
    scratch.updateLayout(true);
    return scratch.occupiedSizePt().height();
}

QSizeF VyPDFTextLayout::numberSize(const QByteArray &p_textData, double p_tabStopDistance, const QString &p_text)
{
    VyPDFEngineLocker locker;
    VyTextDocument scratch;
    scratch.setSizeMode(VyTextDocument::FitContent);
    scratch.setRenderMode(0);
    scratch.setTabStopDistance(p_tabStopDistance);
    scratch.fromByteArray(p_textData, ContentLoaded);
    // The stored text only styles the number.
    const VyTextCharFormat charFormat = scratch.firstCharFormat();
    const VyTextBlockFormat blockFormat = scratch.firstBlockFormat();
    // Both formats are copied out above because clear() removes the text they are read from.
    scratch.clear();
    scratch.insertText(0, p_text, charFormat, blockFormat);
    scratch.updateLayout(true);
    return scratch.occupiedSizePt();
}

VyPDFTextLayoutInterface::LaidOutText VyPDFTextLayout::watermarkText(const QString &p_text)
{
    VyPDFEngineLocker locker;
    VyTextDocument scratch;
    scratch.setSizeMode(VyTextDocument::FitContent);
    VyTextCharFormat charFormat = scratch.defaultCharFormat();
    charFormat.setOpacity(0.25);
    charFormat.setSize(40);
    VyTextBlockFormat blockFormat;
    blockFormat.setAlignment(VyTextAlignCentre);
    scratch.insertText(0, p_text, charFormat, blockFormat);
    if (VyTextBlock *first = scratch.block(0)) {
        first->setBlockFormat(blockFormat);
        first->setCharFormat(charFormat);
    }
    scratch.setVerticalTextAlignment(VyTextAlignCentre);
    scratch.updateLayout(true);
    return {scratch.toByteArray(), scratch.sizePt(), scratch.occupiedSizePt()};
}

void VyPDFTextLayout::install()
{
    VyPDFTextLayoutInterface::install(std::make_unique<VyPDFTextLayout>());
    // The factory builds a new writer on each call and hands over its ownership.
    VyPDFTextFragWriterInterface::setFactory([] { return std::make_unique<VyPDFDocumentWideTextWriter>(); });
    VyPDFTextEditsFromFPDFTextReconstructor::install();
    VyPDFTextBoxRedactor::install();
}
