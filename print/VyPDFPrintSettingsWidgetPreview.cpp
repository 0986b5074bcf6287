// The preview group of the print dialog: one sheet as it will print, with
// its navigation and labels.
#include "VyPDFPrintSettingsWidget.h"

#include "VyGeometry.h"
#include "VyHelpers.h"
#include "VyInputWidgets.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFPage.h"
#include "VyPDFPrintPagePlacement.h"
#include "VyPDFPrintHelpers.h"

#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>

#include <cmath>

// Each way to move through the sheets ends in setPreviewPage, which limits the index and calls
// updatePreview. That sets the page controls and both size labels, draws the sheet into
// m_previewPixmap and puts it on the preview label. m_previewIndex is a position in m_pageList,
// not a page number of the document; the list entry at that position selects the page. An index of
// -1 stands for no sheet, so the drawing and label methods check previewIndexValid before they
// read the list.
bool VyPDFPrintSettingsWidget::previewIndexValid() const
{
    return m_previewIndex >= 0 && m_previewIndex < m_pageList.size();
}

void VyPDFPrintSettingsWidget::setPreviewPage(int p_index)
{
    // With five pages, 9 becomes 4 and -3 becomes -1; an empty list always gives -1.
    const int index = qMax(-1, qMin(p_index, int(m_pageList.size()) - 1));
    // An unchanged index draws nothing, so after a change of settings, printer or page list under
    // the same index updatePreview must be called directly.
    if (index == m_previewIndex)
        return;
    m_previewIndex = index;
    updatePreview();
}

void VyPDFPrintSettingsWidget::updatePreview()
{
    const int count = m_pageList.size();
    if (!m_printer || count == 0) {
        m_previewPageNrLabel->clear();
        m_previewPageSlider->setEnabled(false);
        m_previewPageSlider->setRange(0, 0);
        m_previewPageSlider->setValue(0);
        for (QPushButton *button :
             {m_previewFirstPageButton, m_previewPrevPageButton, m_previewNextPageButton, m_previewLastPageButton})
            button->setEnabled(false);
    } else {
        m_previewPageNrLabel->setText(tr("Page %1 of %2").arg(m_previewIndex + 1).arg(count));
        m_previewPageSlider->setEnabled(true);
        // The range is set before the value, so that the value lies within it: five pages give 0
        // to 4. An index of -1 puts the slider at 0.
        m_previewPageSlider->setRange(0, count - 1);
        m_previewPageSlider->setValue(qMax(0, m_previewIndex));
        m_previewFirstPageButton->setEnabled(m_previewIndex > 0);
        m_previewPrevPageButton->setEnabled(m_previewIndex > 0);
        m_previewNextPageButton->setEnabled(m_previewIndex < count - 1);
        m_previewLastPageButton->setEnabled(m_previewIndex < count - 1);
    }
    updatePaperSizeLabel();
    updateDocSizeLabel();

    m_previewContainerLabel->setPixmap(QPixmap());
    renderPreview();
    showPreviewPixmap(m_previewContainerLabel, m_previewPixmap, m_previewWidget);
}

void VyPDFPrintSettingsWidget::renderPreview()
{
    if (!m_printer || !m_view || !m_document || !previewIndexValid()) {
        m_previewPixmap = QPixmap();
        m_zoomLabel->clear();
        return;
    }
    // The strong reference keeps the page alive until drawing is done.
    const QSharedPointer<VyPDFPage> page = m_document->page(m_pageList.at(m_previewIndex), true).toStrongRef();
    if (!page) {
        m_previewPixmap = QPixmap();
        return;
    }
    // This first placement, at scale 1.0, supplies the zoom and the oriented paper size, from
    // which the scale of the second placement is worked out.
    const VyPDFPrintPagePlacement sheet =
            computePrintPagePlacement(m_printer.data(), m_settingsRecord, page.data(), 1.0);
    m_zoomLabel->setText(formatNumber(sheet.zoom * 100.0, 'h', 2) + QLatin1Char('%'));

    // The sheet in preview pixels, and preview pixels per printer pixel.
    const QRectF area(5, 5, m_previewWidget->width() - 10, m_previewWidget->height() - 10);
    const QSize size =
            fitRect(QRectF(QPointF(0, 0), sheet.fullPaperSizeOrientedPts), area, 1, true).toAlignedRect().size();
    // Points are 1/72 inch. A sheet 842 points high at 600 dpi has about 7017 printer pixels;
    // shown 421 pixels high, it gets an extraScale of 0.06.
    const double printerPixelsHigh = sheet.fullPaperSizeOrientedPts.height() / 72.0 * m_printer->resolution();
    const double extraScale = printerPixelsHigh > 0.0 ? size.height() / printerPixelsHigh : 0.0;
    if (m_previewPixmap.isNull() || m_previewPixmap.size() != size)
        m_previewPixmap = QPixmap(size);
    m_previewPixmap.fill(Qt::white);
    // An empty size makes a null pixmap, on which QPainter cannot paint.
    if (size.isEmpty())
        return;

    // The page drawn exactly as the print job draws it, scaled down.
    const VyPDFPrintPagePlacement placement =
            computePrintPagePlacement(m_printer.data(), m_settingsRecord, page.data(), extraScale);
    QImage image;
    // With an empty cutout the image stays null, and the sheet shows only white paper and the
    // margin bands.
    if (!placement.clippingScaledRotatedCutoutPx.isEmpty()) {
        image = page->renderIgnoringBlock(placement.factorPt2Px * placement.zoom, placement.pageIsAutoRotated ? 3 : 0,
                                          &placement.clippingScaledRotatedCutoutPx,
                                          m_settingsRecord.printsAnnotations(), true,
                                          m_printer->colorMode() == QPrinter::GrayScale, nullptr);
    }
    QPainter painter(&m_previewPixmap);
    if (!image.isNull())
        painter.drawImage(placement.clippingDstPx, image);
    const QMarginsF &margins = placement.usedMarginsPts;
    // The margins are in points and need the same factor as the paper: at 0.5, a margin of 36
    // points becomes 18 pixels.
    const double f = placement.factorPt2Px;
    drawPrintMarginBands(&painter, placement.fullPaperSizePortaitPts * f,
                         QMarginsF(margins.left() * f, margins.top() * f, margins.right() * f, margins.bottom() * f),
                         placement.bestPaperOrientation == QPageLayout::Landscape);
}

void VyPDFPrintSettingsWidget::updatePaperSizeLabel()
{
    if (!m_printer || !previewIndexValid()) {
        m_paperSizeLabel->clear();
        return;
    }
    // The page size of the layout ignores orientation, so a landscape sheet needs the swap below:
    // 595 x 842 becomes 842 x 595.
    QSizeF size(m_printer->pageLayout().pageSize().sizePoints());
    if (m_settingsRecord.isLandscape(m_document, m_pageList.at(m_previewIndex)))
        size.transpose();
    m_paperSizeLabel->setText(printSizeText(size));
}

void VyPDFPrintSettingsWidget::updateDocSizeLabel()
{
    // Clearing first leaves the label empty on each path that finds no page.
    m_docSizeLabel->clear();
    if (!m_printer || !m_document || !previewIndexValid())
        return;
    const QSharedPointer<VyPDFPage> page = m_document->page(m_pageList.at(m_previewIndex), true).toStrongRef();
    if (page)
        m_docSizeLabel->setText(printSizeText(QSizeF(page->widthPt(), page->heightPt())));
}

void VyPDFPrintSettingsWidget::on_previewFirstPageButton_clicked()
{
    if (m_printer && !m_pageList.isEmpty())
        setPreviewPage(0);
}

void VyPDFPrintSettingsWidget::on_previewPrevPageButton_clicked()
{
    if (m_printer && !m_pageList.isEmpty() && m_previewIndex > 0)
        setPreviewPage(m_previewIndex - 1);
}

void VyPDFPrintSettingsWidget::on_previewNextPageButton_clicked()
{
    // From -1 this moves to the first sheet; on the last one it does nothing.
    if (m_printer && !m_pageList.isEmpty() && m_previewIndex < m_pageList.size() - 1)
        setPreviewPage(m_previewIndex + 1);
}

void VyPDFPrintSettingsWidget::on_previewLastPageButton_clicked()
{
    if (m_printer && !m_pageList.isEmpty())
        setPreviewPage(m_pageList.size() - 1);
}

void VyPDFPrintSettingsWidget::on_previewPageSlider_sliderMoved(int p_position)
{
    // The slider position is already an index into m_pageList, so it is passed on unchanged.
    if (m_printer && p_position >= 0 && p_position < m_pageList.size())
        setPreviewPage(p_position);
}
