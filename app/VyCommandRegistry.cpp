/*
 * Describes the command classes in one fixed table and fills a manager with the commands of a
 * scope. The table says which ids exist, while factories supplied from outside, keyed by class id,
 * make the objects. Factories have to be set before registerCommands runs, because a class without
 * one at that moment is skipped. The commands then belong to the manager, and the ids meant to
 * start disabled are switched off last. Both tables are shared by the whole program, so one set of
 * factories serves all managers.
 */
#include "VyCommandRegistry.h"

#include "VyCommand.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"

#include <QHash>

namespace {

// Both ends are included: range(1500, 1502) gives 1500, 1501 and 1502. A last id below the first
// gives an empty list.
QVector<int> range(int p_first, int p_last)
{
    QVector<int> ids;
    for (int id = p_first; id <= p_last; ++id)
        ids.append(id);
    return ids;
}

// Each row holds the class id, the class name, the scope and the full command ids of the class.
// The class id is also the key under which its factory is stored. The order of rows and of ids
// within a row is the order in which ids() lists them and registerCommands creates them, so moving
// an entry changes both.
QVector<VyCommandClassRegistration> buildClasses()
{
    using namespace VyCommandId;
    const VyCommandScope app = VyCommandScope::Application;
    const VyCommandScope view = VyCommandScope::View;
    const VyCommandScope doc = VyCommandScope::Document;
    // Ids are written as class id plus offset, and a new variant needs its row widened as well as
    // an enum entry. ActivateTool + 42 ends at 200142, the command for TextField, so a tool with
    // id 43 would get no command until the range grows. A class id need not be a command itself:
    // ConstrainView is 100499, and its row starts one higher, giving 100500 to 100502. Rows with
    // gaps list their ids singly, as with 204300, 204303, 204306 and 204310 to 204312.
    return {
            // Application commands, in the main widget's order.
            {NewEmptyDocument, "VyNewEmptyDocumentCommand", app, {NewEmptyDocument + 1, NewEmptyDocument}},
            {NewDocumentFromImages,
             "VyNewDocumentFromImagesCommand",
             app,
             {NewDocumentFromImages, NewDocumentFromImages + 1}},
            {OpenPDFDocuments, "VyOpenPDFDocumentsCommand", app, {OpenPDFDocuments + 1, OpenPDFDocuments}},
            {ImportPDFDocument, "VyImportPDFDocumentCommand", app, range(ImportPDFDocument, ImportPDFDocument + 2)},
            {SavePDFDocument, "VySavePDFDocumentCommand", app, range(SavePDFDocument, SavePDFDocument + 6)},
            {ExportPDFDocument, "VyExportPDFDocumentCommand", app, range(ExportPDFDocument, ExportPDFDocument + 5)},
            {CloseDocuments, "VyCloseDocumentsCommand", app, range(CloseDocuments, CloseDocuments + 2)},
            {Quit, "VyQuitCommand", app, {Quit}},
            {PrintPDFDocuments, "VyPrintPDFDocumentsCommand", app, {PrintPDFDocuments, PrintPDFDocuments + 1}},
            {ShowMagnifyWindow, "VyShowMagnifyWindowCommand", app, {ShowMagnifyWindow, ShowMagnifyWindow + 1}},
            {GetMagnifyWindow, "VyGetMagnifyWindowCommand", app, {GetMagnifyWindow}},
            {EditSettings, "VyEditSettingsCommand", app, {EditSettings}},
            {MainSearchText, "VyMainSearchTextCommand", app, range(MainSearchText, MainSearchText + 2)},
            {OpenHelpWebsite, "VyOpenHelpWebsiteCommand", app, {OpenHelpWebsite}},
            {OpenAboutDialog, "VyOpenAboutDialogCommand", app, {OpenAboutDialog}},
            {OpenPDFSplitMergeTool, "VyOpenPDFSplitMergeToolCommand", app, {OpenPDFSplitMergeTool}},
            {OpenPDFFileSizeReduceTool, "VyOpenPDFFileSizeReduceToolCommand", app, {OpenPDFFileSizeReduceTool}},
            {DigitalSignPDF, "VyDigitalSignPDFCommand", app, {DigitalSignPDF, DigitalSignPDF + 1}},
            {OpenFTFontInspector, "VyOpenFTFontInspector", app, {OpenFTFontInspector}},

            // View commands, in each single view's order.
            {SwitchViewMode, "VySwitchViewModeCommand", view, range(SwitchViewMode, SwitchViewMode + 5)},
            {RotateView, "VyRotateViewCommand", view, range(RotateView, RotateView + 5)},
            {JumpToPage, "VyJumpToPageCommand", view, range(JumpToPage, JumpToPage + 4)},
            {ScaleView, "VyScaleViewCommand", view, range(ScaleView, ScaleView + 3)},
            {ScrollView, "VyScrollViewCommand", view, {ScrollView, ScrollView + 1}},
            {ConstrainView, "VyConstrainViewCommand", view, range(ConstrainView + 1, ConstrainView + 3)},
            {StepViewHistory, "VyStepViewHistoryCommand", view, {StepViewHistory, StepViewHistory + 1}},
            {TextSelectToolbar,
             "VyTextSelectToolbarCommand",
             view,
             {TextSelectToolbar + 0, TextSelectToolbar + 2, TextSelectToolbar + 3, TextSelectToolbar + 1,
              TextSelectToolbar + 4, TextSelectToolbar + 5, TextSelectToolbar + 6, TextSelectToolbar + 7,
              TextSelectToolbar + 8}},

            // Document commands, in each document view's order.
            {SplitView, "VySplitViewCommand", doc, range(SplitView, SplitView + 2)},
            {ActivateTool, "VyActivateToolCommand", doc, range(ActivateTool, ActivateTool + 42)},
            {RulersVisible, "VyRulersVisibleCommand", doc, {RulersVisible}},
            {SelectDeselectAllText,
             "VySelectDeselectAllTextCommand",
             doc,
             {SelectDeselectAllText, SelectDeselectAllText + 1}},
            {CopySelectedTextToClipboard, "VyCopySelectedTextToClipboardCommand", doc, {CopySelectedTextToClipboard}},
            {CommentStrokeColor, "VyCommentStrokeColorCommand", doc, {CommentStrokeColor}},
            {CommentStrokeWidth, "VyCommentStrokeWidthCommand", doc, {CommentStrokeWidth}},
            {CommentStrokeDashPattern, "VyCommentStrokeDashPatternCommand", doc, {CommentStrokeDashPattern}},
            {CommentFillColor, "VyCommentFillColorCommand", doc, {CommentFillColor}},
            {CommentOpacity, "VyCommentOpacityCommand", doc, {CommentOpacity}},
            {CommentLineEndingStyle,
             "VyCommentLineEndingStyleCommand",
             doc,
             {CommentLineEndingStyle, CommentLineEndingStyle + 1}},
            {CommentIcon, "VyCommentIconCommand", doc, {CommentIcon}},
            {CommentPopupTextFont, "VyCommentPopupTextFontCommand", doc, {CommentPopupTextFont}},
            {CommentPopupTextSize, "VyCommentPopupTextSizeCommand", doc, {CommentPopupTextSize}},
            {CommentPopupTextStyle, "VyCommentPopupTextStyleCommand", doc,
             range(CommentPopupTextStyle, CommentPopupTextStyle + 3)},
            {CommentPopupTextColor, "VyCommentPopupTextColorCommand", doc, {CommentPopupTextColor}},
            {SearchText, "VySearchTextCommand", doc, range(SearchText, SearchText + 3)},
            {FormFieldsHightlightSwitch, "VyFormFieldsHightlightSwitchCommand", doc, {FormFieldsHightlightSwitch}},
            {FormFieldsReset, "VyFormFieldsResetCommand", doc, {FormFieldsReset, FormFieldsReset + 1}},
            {FormFieldsExport, "VyFormFieldsExportCommand", doc, {FormFieldsExport, FormFieldsExport + 1}},
            {SaveSnapshotInClipboardToFile,
             "VySaveSnapshotInClipboardToFileCommand",
             doc,
             {SaveSnapshotInClipboardToFile}},
            {CreateBookmarkFromView, "VyCreateBookmarkFromViewCommand", doc, {CreateBookmarkFromView}},
            {EditTextColor, "VyEditTextColorCommand", doc, {EditTextColor}},
            {EditTextOpacity, "VyEditTextOpacityCommand", doc, {EditTextOpacity}},
            {EditTextSize, "VyEditTextSizeCommand", doc, {EditTextSize}},
            {EditTextFont, "VyEditTextFontCommand", doc, {EditTextFont}},
            {EditTextAlign, "VyEditTextAlignCommand", doc, range(EditTextAlign, EditTextAlign + 2)},
            {EditTextVAlign, "VyEditTextVAlignCommand", doc, range(EditTextVAlign, EditTextVAlign + 2)},
            {EditTextLineSpacing, "VyEditTextLineSpacingCommand", doc, {EditTextLineSpacing}},
            {EditTextCharSpacing, "VyEditTextCharSpacingCommand", doc, {EditTextCharSpacing}},
            {EditTextStyle, "VyEditTextStyleCommand", doc, range(EditTextStyle, EditTextStyle + 5)},
            {AddEditDocumentWideTextEdit,
             "VyAddEditDocumentWideTextEditCommand",
             doc,
             {AddEditDocumentWideTextEdit + 0, AddEditDocumentWideTextEdit + 3, AddEditDocumentWideTextEdit + 6,
              AddEditDocumentWideTextEdit + 10, AddEditDocumentWideTextEdit + 11, AddEditDocumentWideTextEdit + 12}},
            {AddSignTemplateToDocument, "VyAddSignTemplateToDocumentCommand", doc, {AddSignTemplateToDocument}},
            {TOCHeadlineTag, "VyTOCHeadlineTagCommand", doc, {TOCHeadlineTag}},
            {TOCGenerate, "VyTOCGenerateCommand", doc, {TOCGenerate}},
            {EditPlannedSecurity, "VyEditPlannedSecurityCommand", doc, {EditPlannedSecurity}},
    };
}

// The local static is built on first use, so setFactory also works when called during static
// initialization.
QHash<int, VyCommandRegistry::Factory> &factories()
{
    static QHash<int, VyCommandRegistry::Factory> table;
    return table;
}

} // namespace

namespace VyCommandRegistry {

// Built once and then constant, so the returned reference and the rows in it can be held on to
// while the program runs.
const QVector<VyCommandClassRegistration> &classes()
{
    static const QVector<VyCommandClassRegistration> table = buildClasses();
    return table;
}

// Joins the id lists in table order, whether or not a factory is set for the class. For the view
// scope the result starts with 100000 to 100005, followed by 100100 to 100105.
QVector<int> ids(VyCommandScope p_scope)
{
    QVector<int> result;
    for (const VyCommandClassRegistration &registration : classes()) {
        if (registration.scope == p_scope)
            result += registration.ids;
    }
    return result;
}

// These ids are switched off after creation, on top of whatever state a command gives itself. An
// id without a command does no harm, since setCommandEnabled ignores it.
QVector<int> initiallyDisabledIds(VyCommandScope p_scope)
{
    using namespace VyCommandId;
    switch (p_scope) {
    case VyCommandScope::Application: {
        // Nothing to save, close, print or export until a tab is open.
        QVector<int> disabled = {SavePDFDocument,   SavePDFDocument + 1,   SavePDFDocument + 2, CloseDocuments,
                                 PrintPDFDocuments, PrintPDFDocuments + 1, SavePDFDocument + 3};
        // Covers the six export ids 1400 to 1405. Application ids not in the list, such as
        // CloseAllDocuments, keep the state they were created with.
        disabled += range(ExportPDFDocument, ExportPDFDocument + 5);
        return disabled;
    }
    case VyCommandScope::Document:
        return {SaveSnapshotInClipboardToFile};
    case VyCommandScope::View:
        // The single view sets its view-mode, constraint and history states itself.
        return {};
    }
    // Reached just for a value outside the three scopes; it gives the function a result on that
    // path too.
    return {};
}

void setFactory(int p_classId, const Factory &p_factory)
{
    // An empty factory removes the entry instead of being stored. The table thus holds callable
    // factories alone, and hasFactory returning true means that commands of the class can be made.
    // Setting a factory again replaces the earlier one.
    if (p_factory)
        factories().insert(p_classId, p_factory);
    else
        factories().remove(p_classId);
}

bool hasFactory(int p_classId)
{
    return factories().contains(p_classId);
}

void removeFactory(int p_classId)
{
    // Commands already made stay with their managers; the removal affects later registerCommands
    // calls. A class id without a factory is ignored.
    factories().remove(p_classId);
}

int registerCommands(VyCommandScope p_scope, VyCommandManager *p_manager, VyCommandContext *p_context)
{
    if (!p_manager)
        return 0;
    int added = 0;
    for (const VyCommandClassRegistration &registration : classes()) {
        if (registration.scope != p_scope)
            continue;
        // A missing entry yields an empty factory, which the next test skips. Holding a copy keeps
        // the callable valid even if a factory changes the table while it runs.
        const Factory factory = factories().value(registration.classId);
        if (!factory)
            continue;
        for (int id : registration.ids) {
            // The factory gets the full id, not the offset. One that needs the variant subtracts
            // the class id: 1401 - 1400 gives 1 for ExportRTF. The context is passed on unchecked,
            // so a null one reaches the factory.
            VyCommand *command = factory(p_context, id);
            // addCommand takes the object over and deletes it if the id is already taken, so the
            // pointer must not be used after this call. Null results and rejected duplicates are
            // not counted.
            if (command && p_manager->addCommand(command))
                ++added;
        }
    }
    // Must follow the loop above, because setCommandEnabled acts on commands the manager already
    // holds. The signals connected in addCommand carry the change on to the bound actions. Calling
    // this function again for the same manager adds no id twice but still switches these commands
    // off once more.
    for (int id : initiallyDisabledIds(p_scope))
        p_manager->setCommandEnabled(id, false);
    return added;
}

} // namespace VyCommandRegistry
