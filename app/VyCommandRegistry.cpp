#include "VyCommandRegistry.h"

#include "VyCommand.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"

#include <QHash>

namespace {

QVector<int> range(int p_first, int p_last)
{
    QVector<int> ids;
    for (int id = p_first; id <= p_last; ++id)
        ids.append(id);
    return ids;
}

QVector<VyCommandClassRegistration> buildClasses()
{
    using namespace VyCommandId;
    const VyCommandScope app = VyCommandScope::Application;
    const VyCommandScope view = VyCommandScope::View;
    const VyCommandScope doc = VyCommandScope::Document;
    return {
            // Application commands, in the main widget's order.
            {"VyNewEmptyDocumentCommand", app, {NewEmptyDocument + 1, NewEmptyDocument}},
            {"VyNewDocumentFromImagesCommand", app, {NewDocumentFromImages, NewDocumentFromImages + 1}},
            {"VyOpenPDFDocumentsCommand", app, {OpenPDFDocuments + 1, OpenPDFDocuments}},
            {"VyImportPDFDocumentCommand", app, range(ImportPDFDocument, ImportPDFDocument + 2)},
            {"VySavePDFDocumentCommand", app, range(SavePDFDocument, SavePDFDocument + 6)},
            {"VyExportPDFDocumentCommand", app, range(ExportPDFDocument, ExportPDFDocument + 5)},
            {"VyCloseDocumentsCommand", app, range(CloseDocuments, CloseDocuments + 2)},
            {"VyQuitCommand", app, {Quit}},
            {"VyPrintPDFDocumentsCommand", app, {PrintPDFDocuments, PrintPDFDocuments + 1}},
            {"VyShowMagnifyWindowCommand", app, {ShowMagnifyWindow, ShowMagnifyWindow + 1}},
            {"VyGetMagnifyWindowCommand", app, {GetMagnifyWindow}},
            {"VyEditSettingsCommand", app, {EditSettings}},
            {"VyMainSearchTextCommand", app, range(MainSearchText, MainSearchText + 2)},
            {"VyOpenHelpWebsiteCommand", app, {OpenHelpWebsite}},
            {"VyOpenAboutDialogCommand", app, {OpenAboutDialog}},
            {"VyOpenPDFSplitMergeToolCommand", app, {OpenPDFSplitMergeTool}},
            {"VyOpenPDFFileSizeReduceToolCommand", app, {OpenPDFFileSizeReduceTool}},
            {"VyDigitalSignPDFCommand", app, {DigitalSignPDF, DigitalSignPDF + 1}},
            {"VyOpenFTFontInspector", app, {OpenFTFontInspector}},

            // View commands, in each single view's order.
            {"VySwitchViewModeCommand", view, range(SwitchViewMode, SwitchViewMode + 5)},
            {"VyRotateViewCommand", view, range(RotateView, RotateView + 5)},
            {"VyJumpToPageCommand", view, range(JumpToPage, JumpToPage + 4)},
            {"VyScaleViewCommand", view, range(ScaleView, ScaleView + 3)},
            {"VyScrollViewCommand", view, {ScrollView, ScrollView + 1}},
            {"VyConstrainViewCommand", view, range(ConstrainView + 1, ConstrainView + 3)},
            {"VyStepViewHistoryCommand", view, {StepViewHistory, StepViewHistory + 1}},
            {"VyTextSelectToolbarCommand",
             view,
             {TextSelectToolbar + 0, TextSelectToolbar + 2, TextSelectToolbar + 3, TextSelectToolbar + 1,
              TextSelectToolbar + 4, TextSelectToolbar + 5, TextSelectToolbar + 6, TextSelectToolbar + 7,
              TextSelectToolbar + 8}},

            // Document commands, in each document view's order.
            {"VySplitViewCommand", doc, range(SplitView, SplitView + 2)},
            {"VyActivateToolCommand", doc, range(ActivateTool, ActivateTool + 42)},
            {"VyRulersVisibleCommand", doc, {RulersVisible}},
            {"VySelectDeselectAllTextCommand", doc, {SelectDeselectAllText, SelectDeselectAllText + 1}},
            {"VyCopySelectedTextToClipboardCommand", doc, {CopySelectedTextToClipboard}},
            {"VyCommentStrokeColorCommand", doc, {CommentStrokeColor}},
            {"VyCommentStrokeWidthCommand", doc, {CommentStrokeWidth}},
            {"VyCommentStrokeDashPatternCommand", doc, {CommentStrokeDashPattern}},
            {"VyCommentFillColorCommand", doc, {CommentFillColor}},
            {"VyCommentOpacityCommand", doc, {CommentOpacity}},
            {"VyCommentLineEndingStyleCommand", doc, {CommentLineEndingStyle, CommentLineEndingStyle + 1}},
            {"VyCommentIconCommand", doc, {CommentIcon}},
            {"VyCommentPopupTextFontCommand", doc, {CommentPopupTextFont}},
            {"VyCommentPopupTextSizeCommand", doc, {CommentPopupTextSize}},
            {"VyCommentPopupTextStyleCommand", doc, range(CommentPopupTextStyle, CommentPopupTextStyle + 3)},
            {"VyCommentPopupTextColorCommand", doc, {CommentPopupTextColor}},
            {"VySearchTextCommand", doc, range(SearchText, SearchText + 3)},
            {"VyFormFieldsHightlightSwitchCommand", doc, {FormFieldsHightlightSwitch}},
            {"VyFormFieldsResetCommand", doc, {FormFieldsReset, FormFieldsReset + 1}},
            {"VyFormFieldsExportCommand", doc, {FormFieldsExport, FormFieldsExport + 1}},
            {"VySaveSnapshotInClipboardToFileCommand", doc, {SaveSnapshotInClipboardToFile}},
            {"VyCreateBookmarkFromViewCommand", doc, {CreateBookmarkFromView}},
            {"VyEditTextColorCommand", doc, {EditTextColor}},
            {"VyEditTextOpacityCommand", doc, {EditTextOpacity}},
            {"VyEditTextSizeCommand", doc, {EditTextSize}},
            {"VyEditTextFontCommand", doc, {EditTextFont}},
            {"VyEditTextAlignCommand", doc, range(EditTextAlign, EditTextAlign + 2)},
            {"VyEditTextVAlignCommand", doc, range(EditTextVAlign, EditTextVAlign + 2)},
            {"VyEditTextLineSpacingCommand", doc, {EditTextLineSpacing}},
            {"VyEditTextCharSpacingCommand", doc, {EditTextCharSpacing}},
            {"VyEditTextStyleCommand", doc, range(EditTextStyle, EditTextStyle + 5)},
            {"VyAddEditDocumentWideTextEditCommand",
             doc,
             {AddEditDocumentWideTextEdit + 0, AddEditDocumentWideTextEdit + 3, AddEditDocumentWideTextEdit + 6,
              AddEditDocumentWideTextEdit + 10, AddEditDocumentWideTextEdit + 11, AddEditDocumentWideTextEdit + 12}},
            {"VyAddSignTemplateToDocumentCommand", doc, {AddSignTemplateToDocument}},
            {"VyTOCHeadlineTagCommand", doc, {TOCHeadlineTag}},
            {"VyTOCGenerateCommand", doc, {TOCGenerate}},
            {"VyEditPlannedSecurityCommand", doc, {EditPlannedSecurity}},
    };
}

QHash<QByteArray, VyCommandRegistry::Factory> &factories()
{
    static QHash<QByteArray, VyCommandRegistry::Factory> table;
    return table;
}

} // namespace

namespace VyCommandRegistry {

const QVector<VyCommandClassRegistration> &classes()
{
    static const QVector<VyCommandClassRegistration> table = buildClasses();
    return table;
}

QVector<int> ids(VyCommandScope p_scope)
{
    QVector<int> result;
    for (const VyCommandClassRegistration &registration : classes()) {
        if (registration.scope == p_scope)
            result += registration.ids;
    }
    return result;
}

QVector<int> initiallyDisabledIds(VyCommandScope p_scope)
{
    using namespace VyCommandId;
    switch (p_scope) {
    case VyCommandScope::Application: {
        // Nothing to save, close, print or export until a tab is open.
        QVector<int> disabled = {SavePDFDocument,   SavePDFDocument + 1,   SavePDFDocument + 2, CloseDocuments,
                                 PrintPDFDocuments, PrintPDFDocuments + 1, SavePDFDocument + 3};
        disabled += range(ExportPDFDocument, ExportPDFDocument + 5);
        return disabled;
    }
    case VyCommandScope::Document:
        return {SaveSnapshotInClipboardToFile};
    case VyCommandScope::View:
        // The single view sets its view-mode, constraint and history states itself.
        return {};
    }
    return {};
}

void setFactory(const QByteArray &p_className, const Factory &p_factory)
{
    if (p_factory)
        factories().insert(p_className, p_factory);
    else
        factories().remove(p_className);
}

bool hasFactory(const QByteArray &p_className)
{
    return factories().contains(p_className);
}

void removeFactory(const QByteArray &p_className)
{
    factories().remove(p_className);
}

int registerCommands(VyCommandScope p_scope, VyCommandManager *p_manager, VyCommandContext *p_context)
{
    if (!p_manager)
        return 0;
    int added = 0;
    for (const VyCommandClassRegistration &registration : classes()) {
        if (registration.scope != p_scope)
            continue;
        const Factory factory = factories().value(registration.className);
        if (!factory)
            continue;
        for (int id : registration.ids) {
            VyCommand *command = factory(p_context, id);
            if (command && p_manager->addCommand(command))
                ++added;
        }
    }
    for (int id : initiallyDisabledIds(p_scope))
        p_manager->setCommandEnabled(id, false);
    return added;
}

} // namespace VyCommandRegistry
