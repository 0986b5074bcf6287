/*
 * Opens one of the document's page-wide texts for editing, chosen by m_kind: header, footer, page
 * numbers or watermark, with a new watermark created first for some kinds. doExecute checks
 * arguments, context, permission and data in turn, finds or creates the text, then switches the
 * tool and reports the text to the view as selected. Pictures for watermarks pass through
 * checkImage, which itself tells the user why a file was refused. The registration function at the
 * end derives the kind from the command id.
 */
#include "VyDocumentWideTextCommands.h"

#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFToolManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFPermissionCheck.h"

#include "VyApplication.h"
#include "VyCommandId.h"
#include "VyCommandRegistry.h"
#include "VyMessageBox.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFImageHelper.h"
#include "VyPDFWatermarkTemplateManager.h"
#include "VyReport.h"

#include <QFileDialog>
#include <QImageReader>

#include <memory>

namespace R = VyCommandResultCode;

VyAddEditDocumentWideTextEditCommand::VyAddEditDocumentWideTextEditCommand(VyCommandContext *p_context, int p_kind)
    : VyCommand(204300 + p_kind, p_context), m_kind(p_kind)
{ }

bool VyAddEditDocumentWideTextEditCommand::checkImage(QWidget *p_parent, const QString &p_path, QSize *p_size)
{
    QImageReader reader(p_path);
    // Decodes the picture and not just its header, so a file whose data cannot be read is refused
    // before a watermark is made from it.
    const QImage image = reader.read();
    QString problem;
    if (image.isNull())
        problem = tr("Invalid file format.");
    else if (image.width() <= 0 || image.height() <= 0)
        problem = tr("Invalid image size") + QStringLiteral(": %1x%2").arg(image.width()).arg(image.height());
    if (!problem.isEmpty()) {
        VyMessageBox::exec(p_parent, tr("Error"),
                           tr("Failed to load image from file.") + '\n' + problem + "\n\n(" + p_path + ')',
                           VyMessageBox::Ok, VyMessageBox::Error);
        return false;
    }
    // p_size is optional and is written only on success.
    if (p_size)
        *p_size = image.size();
    return true;
}

int VyAddEditDocumentWideTextEditCommand::doExecute()
{
    // Missing arguments are allowed; only arguments of another type are refused.
    auto *args = dynamic_cast<Arguments *>(arguments());
    if (arguments() && !args)
        return R::WrongArguments;
    auto *view = dynamic_cast<VyPDFDocumentView *>(context());
    if (!view)
        return R::WrongContext;
    VyPDFDocument *document = view->pdfDocument();
    if (!vyCheckPermission(view, document, VyPDFDocument::PermitChanges))
        return R::Failed;
    VyPDFDocumentPrivateData *data = document ? document->privateData() : nullptr;
    auto *item = data ? data->textDocumentsItem() : nullptr;
    if (!item)
        return R::Failed;
    QWidget *parent = view->window();
    auto warn = [parent](const QString &p_text) {
        VyMessageBox::exec(parent, tr("Warning"), p_text, VyMessageBox::Ok, VyMessageBox::Warning);
    };
    // Stays null when a template name is unknown; the end of the method then selects nothing but
    // still returns Done.
    VyPDFDocumentPrivateData::TextDocument *text = nullptr;
    switch (m_kind) {
    case 0:
        text = item->headerTextDocument();
        break;
    case 3:
        text = item->footerTextDocument();
        break;
    case 6:
        text = item->autoPageNumberingTextDocument();
        break;
    // Kind 10 adds a text watermark, from a template if one is named, and 11 an image watermark.
    // An existing watermark stops both before any dialog or file is opened.
    case 10:
    case 11:
        if (item->watermarkTextDocument()) {
            warn(tr("A watermark already exists in the document, remove it first to add new one."));
            return R::Failed;
        }
        if (m_kind == 10 && args && !args->templateName.isEmpty()) {
            // An unknown template adds nothing; the editor hand is still
            // activated.
            VyApplication *application = VyApplication::instance();
            VyPDFWatermarkTemplateManager *templates = application ? application->watermarkTemplateManager() : nullptr;
            // The unique_ptr owns the new watermark until release() below, so the early return
            // after a failed checkImage frees it.
            std::unique_ptr<VyPDFDocumentPrivateData::WatermarkTextDocument> watermark(
                    templates ? templates->createWatermarkDocument(args->templateName) : nullptr);
            if (watermark && !watermark->imagePath().isEmpty()) {
                // The template's picture is the user's own choice, kept
                // with the template; it is opened once it loads.
                const QString path = watermark->imagePath();
                QSize size;
                if (!checkImage(parent, path, &size))
                    return R::Failed;
                watermark->setImagePath(path);
            }
            // Read before release(), which leaves the unique_ptr empty.
            text = watermark.get();
            if (watermark)
                item->setWatermarkTextDocument(watermark.release());
        } else if (m_kind == 10) {
            text = item->createTextWatermark(tr("Watermark"));
        } else {
            QString path = args ? args->imagePath : QString();
            if (path.isEmpty()) {
                QString selected;
                const QString filter = VyPDFImageHelper::openImageFileFilter(&selected);
                path = QFileDialog::getOpenFileName(parent, tr("Open image"), QString(), filter, &selected);
            }
            QSize size;
            // A cancelled dialog gives an empty path and ends here without a message; for a
            // refused file checkImage has already shown one.
            if (path.isEmpty() || !checkImage(parent, path, &size))
                return R::Failed;
            text = item->createImageWatermark(path, size.width(), size.height());
        }
        break;
    // The reverse condition of 10 and 11: here a watermark has to exist already.
    case 12:
        text = item->watermarkTextDocument();
        if (!text) {
            warn(tr("No watermark exist in the document, add a new one first to edit it."));
            return R::Failed;
        }
        break;
    default:
        return R::Failed;
    }
    if (VyPDFToolManager *tools = vyToolManager(view))
        tools->setActiveTool(1);
    VyPDFDocumentSingleView *single = view->currentSingleView();
    // Without a current single view there is no page number to report, so nothing is selected.
    if (text && single) {
        VyReport report(VyReportSource(VyReportSource::Command, id()), VyReport::Select, VyReport::TextDocuments);
        report.addEntity(new VyPDFBasePrivateData::BaseTextDocumentReportEntity(text, single->actualPageNr()));
        view->handleReport(&report);
        single->setFocus(Qt::OtherFocusReason);
    }
    return R::Done;
}

void vyRegisterDocumentWideTextCommandClasses()
{
    VyCommandRegistry::setFactory(
            VyCommandId::AddEditDocumentWideTextEdit, [](VyCommandContext *c, int id) -> VyCommand * {
                // The kind is the distance from the base id: base + 11 gives kind 11, the image
                // watermark. A distance that is no case of the switch in doExecute still makes a
                // command, which fails there.
                return new VyAddEditDocumentWideTextEditCommand(c, id - VyCommandId::AddEditDocumentWideTextEdit);
            });
}
