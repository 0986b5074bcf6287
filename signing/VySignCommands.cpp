/*
 * Places a named sign template in the middle of the current page. doExecute first checks
 * arguments, view and permission, then looks up the template and the page's sign storage; up to
 * that point no sign record exists, so an early return leaves nothing to undo. It then creates the
 * record, fills it in and has VyPDFSignsOnPage write the sign to the page. A failed write removes
 * the record again, while a successful one switches the tool and reports the sign to the view.
 */
#include "VySignCommands.h"

#include "VyPDFSignTemplate.h"
#include "VyPDFSignsOnPage.h"
#include "VySignCommandArguments.h"

#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFToolManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFPermissionCheck.h"

#include "VyMessageBox.h"

#include "VyApplication.h"
#include "VyCommandId.h"
#include "VyCommandRegistry.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPagePrivateData.h"
#include "VyReport.h"

#include <QImageReader>

#include <cmath>

namespace R = VyCommandResultCode;

VyAddSignTemplateToDocumentCommand::VyAddSignTemplateToDocumentCommand(VyCommandContext *p_context)
    : VyCommand(VyCommandId::AddSignTemplateToDocument, p_context)
{ }

void VyAddSignTemplateToDocumentCommand::registerClass()
{
    // The registry gets a factory instead of an instance, so each call makes a new command for the
    // context given.
    VyCommandRegistry::setFactory(VyCommandId::AddSignTemplateToDocument, [](VyCommandContext *c, int) -> VyCommand * {
        return new VyAddSignTemplateToDocumentCommand(c);
    });
}

int VyAddSignTemplateToDocumentCommand::doExecute()
{
    // The this-> is needed because the local variable hides the method of the same name within its
    // own initialiser. The cast gives null both for a missing record and for one of another type.
    auto *arguments = dynamic_cast<VyAddSignTemplateToDocumentArguments *>(this->arguments());
    if (!arguments || arguments->templateName.isEmpty())
        return R::WrongArguments;
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
    if (!view || !single || !view->pdfDocument())
        return R::WrongContext;
    if (!vyCheckPermission(view, view->pdfDocument(), VyPDFDocument::PermitChanges))
        return R::Failed;
    VyApplication *application = VyApplication::instance();
    VyPDFSignTemplateList *templates = application ? application->signTemplateList() : nullptr;
    const VyPDFSignTemplate *chosen = templates ? templates->find(arguments->templateName) : nullptr;
    const int pageIndex = single->actualPageNr();
    // The lock is held until the method returns. The page reference is declared after it and so is
    // released first, while the lock is still held.
    VyPDFEngineLocker lock;
    const QSharedPointer<VyPDFPage> page =
            pageIndex >= 0 ? view->pdfDocument()->page(pageIndex, true).toStrongRef() : nullptr;
    VyPDFPagePrivateData *data = page ? page->privateData() : nullptr;
    VyPDFPagePrivateData::SignsItem *signs = data ? data->signsItem() : nullptr;
    if (!signs || !chosen)
        return R::Failed;
    // The picture of an image sign is read here only, from the user's own
    // template: a sign read from a document never names a file to open.
    QImage picture;
    if (const auto *image = dynamic_cast<const VyPDFImageSignTemplate *>(chosen)) {
        // Auto-transform applies the orientation stored in the image file. A failed read gives a
        // null picture, and the command goes on with it.
        QImageReader reader(image->imagePath());
        reader.setAutoTransform(true);
        picture = image->imagePath().isEmpty() ? QImage() : reader.read();
    }
    // The record must exist before the sign is written, because addSignToPage needs its id.
    VyPDFPagePrivateData::Sign *sign = signs->createSign();
    const QSizeF size = chosen->size();
    const int quarterTurns = page->rotation();
    const double rotation = quarterTurns * 90.0;
    // Centred on the page: P is the top left corner of the box turned
    // about P, upright as the page is shown.
    const double t = rotation * 0.017453292519943295;
    // Unit vectors in PDF space, where y points up, for right and down as the reader sees them.
    // Unrotated they are (1, 0) and (0, -1); after one quarter turn they are (0, 1) and (1, 0).
    const QPointF right(std::cos(t), std::sin(t)), down(std::sin(t), -std::cos(t));
    int mapped = pageIndex;
    const QPointF centre = single->mapPoint(QPointF(0.5, 0.5), PageUserNorm, PdfUserSpace, &mapped);
    // For a centre of (300, 400) and a size of 100 x 40 this gives (250, 420) on an unrotated page
    // and (280, 350) after one quarter turn.
    const QPointF position = centre - right * (size.width() / 2) - down * (size.height() / 2);
    sign->setTemplateData(chosen->toByteArray());
    sign->setSize(size);
    sign->setPosition(position);
    sign->setRotation(rotation);
    if (!VyPDFSignsOnPage::addSignToPage(page.data(), sign->id(), *chosen, position, rotation, true, size, false,
                                         nullptr, true, picture)) {
        // Takes back the record made above, so the page's sign list does not keep an entry that
        // was never written.
        signs->removeSign(sign);
        VyMessageBox::exec(view, tr("Error"), tr("The sign \"%1\" could not be placed.").arg(chosen->name()),
                           VyMessageBox::Ok, VyMessageBox::Error);
        return R::Failed;
    }
    // The tool changes before the reports go out, so the Select report finds the editing hand
    // already active.
    if (VyPDFToolManager *tools = vyToolManager(view))
        tools->setActiveTool(VyToolId::HandEdit);
    // The view marks the document modified on the report of the new sign,
    // then selects it.
    for (const VyReport::Type type : {VyReport::Added, VyReport::Select}) {
        VyReport report(VyReportSource(VyReportSource::Command, id()), type, VyReport::Signs);
        report.addEntity(new VyPDFPagePrivateData::SignReportEntity(sign, pageIndex));
        view->handleReport(&report);
    }
    single->setFocus(Qt::OtherFocusReason);
    single->requestRepaint(true, false, nullptr);
    return R::Done;
}
