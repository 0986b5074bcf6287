/*
 * Runs the form commands of a document view: resetting fields and exporting their data as FDF.
 * Both commands first pass formContext(), which yields the view, document and form environment or
 * a refusal code to return at once. In mode 1 they then ask for a field selection, and a cancelled
 * dialog ends the command as Done with nothing changed. The export goes on to check required
 * fields, ask for a path and write the file, in that order, so nothing is written until the last
 * question is answered.
 */
#include "VyFormFieldsCommands.h"

#include "VyPDFAcroFormFieldSelectionWidget.h"

#include "VyCommandId.h"
#include "VyCommandRegistry.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewFormField.h"
#include "VyHelpers.h"
#include "VyUserPrompts.h"

#include <QFile>
#include <QTextStream>

namespace R = VyCommandResultCode;

namespace {

// The view, its document and its form environment when the command can
// work on them; else the result code to return.
struct FormContext
{
    VyPDFDocumentView *view = nullptr;
    VyPDFDocument *document = nullptr;
    VyPDFDocumentViewFormField *form = nullptr;
    int refusal = R::Done;
};

// Accepts a null view. A missing view, document handle or form environment is WrongContext, while
// a document without an AcroForm is Failed; document and form may be used only when refusal is
// Done.
FormContext formContext(VyPDFDocumentView *p_view)
{
    FormContext c;
    c.view = p_view;
    c.document = p_view ? p_view->pdfDocument() : nullptr;
    c.form = p_view ? p_view->documentViewFormField() : nullptr;
    if (!c.document || !c.document->handle() || !c.form)
        c.refusal = R::WrongContext;
    else if (!c.form->hasAcroForm())
        c.refusal = R::Failed;
    return c;
}

VyPDFAcroFormFieldSelectionWidget::Result chooseFields(const FormContext &p_context, const QString &p_title,
                                                       const QString &p_all, const QString &p_selected,
                                                       const QString &p_allButSelected, const QString &p_note)
{
    return VyPDFAcroFormFieldSelectionWidget::selectFields(
            p_context.view->window(), p_title, p_context.document->handle(), p_context.document->pageCount(), p_all,
            p_selected, p_allButSelected, false, false, p_note);
}

} // namespace

void vyRegisterFormCommandClasses()
{
    // The distance of the id from its base is the mode: 203111 - 203110 = 1 asks for chosen
    // fields. The constructor adds the base again to restore the id.
    VyCommandRegistry::setFactory(VyCommandId::FormFieldsReset, [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyFormFieldsResetCommand(c, id - VyCommandId::FormFieldsReset);
    });
    VyCommandRegistry::setFactory(VyCommandId::FormFieldsExport, [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyFormFieldsExportCommand(c, id - VyCommandId::FormFieldsExport);
    });
}

VyFormFieldsResetCommand::VyFormFieldsResetCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(VyCommandId::FormFieldsReset + p_mode, p_context), m_mode(p_mode)
{ }

int VyFormFieldsResetCommand::doExecute()
{
    const FormContext c = formContext(contextAs<VyPDFDocumentView>());
    if (c.refusal != R::Done)
        return c.refusal;
    // Mode 0 resets at once, without a dialog or a warning.
    if (m_mode == 0) {
        c.form->resetAllFields();
        return R::Done;
    }
    if (m_mode != 1)
        return R::Failed;
    const VyPDFAcroFormFieldSelectionWidget::Result chosen =
            chooseFields(c, tr("Select fields to reset"), tr("Reset all fields"), tr("Reset selected fields"),
                         tr("Reset all but selected fields"),
                         tr("Warning: Data may get lost when resetting form fields to their default value."));
    if (chosen.cancelled)
        return R::Done;
    // Refers into chosen, which outlives it here.
    const VyPDFFieldSelection &s = chosen.selection;
    return c.form->resetFields(s.useFieldList(), s.exclude(), s.fields()) ? R::Done : R::Failed;
}

VyFormFieldsExportCommand::VyFormFieldsExportCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(VyCommandId::FormFieldsExport + p_mode, p_context), m_mode(p_mode)
{ }

QString VyFormFieldsExportCommand::proposedFileName(const QString &p_filePath, const QString &p_name)
{
    QString name = p_filePath;
    // The backup suffix must go before the extension is tested, as it hides the ".pdf" in front of
    // it.
    if (VyPDFDocument::isNumberedBackupPath(name))
        name.chop(8);
    if (name.isEmpty())
        return p_name + QStringLiteral(".fdf");
    // Replaces just the last four characters, whatever their case: "/a/form.PDF" has 11, so those
    // from 7 on become ".fdf". A path with another ending is proposed unchanged.
    if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name.replace(name.size() - 4, 4, QStringLiteral(".fdf"));
    return name;
}

int VyFormFieldsExportCommand::doExecute()
{
    const FormContext c = formContext(contextAs<VyPDFDocumentView>());
    if (c.refusal != R::Done)
        return c.refusal;
    // Tested before any dialog opens, so an unknown mode asks the user nothing.
    if (m_mode != 0 && m_mode != 1)
        return R::Failed;
    QWidget *parent = c.view->window();
    VyPDFFieldSelection selection;
    if (m_mode == 1) {
        const VyPDFAcroFormFieldSelectionWidget::Result chosen =
                chooseFields(c, tr("Select fields to export"), tr("Export all fields"), tr("Export selected fields"),
                             tr("Export all but selected fields"), QString());
        if (chosen.cancelled)
            return R::Done;
        selection = chosen.selection;
    }
    // Check and export below choose between field list and whole form by the same test, so the
    // warning concerns the fields that will be written.
    const bool filled = selection.useFieldList()
                                ? c.form->checkRequiredFieldsOf(true, selection.exclude(), selection.fields())
                                : c.form->checkRequiredFields();
    if (!filled
        && VyUserPrompts::message(parent, tr("Warning"),
                                  tr("Not all required fields have been filled in.") + QStringLiteral("\n\n")
                                          + tr("Continue anyway?"),
                                  VyMessageBox::Yes | VyMessageBox::No, VyMessageBox::Warning)
                   != VyMessageBox::Yes)
        return R::Done;
    // The filter is also the selected one.
    const QString filter = fileDialogFilter(tr("FDF Files"), QStringLiteral("*.fdf"));
    QString selected = filter;
    const QString path = VyUserPrompts::saveFileName(parent, tr("Save FDF file"),
                                                     proposedFileName(c.document->filePath(), c.document->name()),
                                                     filter, &selected);
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return R::Done;
    const QString fdf = selection.useFieldList() ? c.form->exportFDFOf(true, selection.exclude(), selection.fields())
                                                 : c.form->exportFDF();
    // No data, a file that cannot be opened and a write that fails are
    // all told: the user must not believe the data was kept.
    QFile file(path);
    // The order matters: with no data the file is not opened, so Truncate cannot empty an existing
    // one.
    bool written = !fdf.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    if (written) {
        QTextStream stream(&file);
        // Without this, Qt 5 encodes in the locale's codec, which may not hold every character of
        // the field values.
        stream.setCodec("UTF-8");
        stream << fdf;
        // The stream buffers its text, so a full disk may show only when it is flushed; the status
        // is therefore read afterwards. The file's own error is read as well, before close().
        stream.flush();
        written = stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
        file.close();
    }
    if (!written)
        VyUserPrompts::error(parent, tr("Failed to write FDF file with exported form data."));
    // Also reached after a failed write, which the user has been told of by then.
    return R::Done;
}
