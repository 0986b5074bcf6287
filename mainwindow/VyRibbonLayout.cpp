/*
 * Describes the ribbon as constant tables of tabs, categories and items, and turns an item row
 * into a live command action. The tables are linked by string keys: a category names its tab, and
 * an item names its tab and category. The lookup functions scan the tables with these keys and
 * return matches in table order. Each table is a local static built on first call and not changed
 * afterwards, so the accessors can be called in any order. The rows hold untranslated source
 * texts; createAction() translates them, sets the shortcut, help text and tooltip, and marks the
 * action for quick access if both the row and the given path allow it.
 */
#include "VyRibbonLayout.h"

#include "VyAction.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyHelpers.h"

#include <QCoreApplication>
#include <QKeySequence>

namespace VyRibbonLayout {

// A marker, not a key sequence. createAction() recognises it by its content and uses the
// platform's standard help key instead, so it must never reach the shortcut parser or be
// translated.
const char *const HelpContentsShortcut = "@help-contents";

namespace {

using K = ItemKind;

// A command button; tt = tooltip title, qa = quick-access text.
Item button(const char *p_tab, const char *p_category, const char *p_text, int p_sizes, int p_id, bool p_check,
            const char *p_shortcut, const char *p_icon, const char *p_description, const char *p_tt = nullptr,
            const char *p_qa = nullptr, bool p_quickAccess = true)
{
    // The values go in by position, so a new field in Item must be matched here, in custom() and
    // in the rows written out directly. The closing 0 means that no propagation flags are set.
    // Since p_quickAccess is the last parameter, a row that turns it off must also spell out p_tt
    // and p_qa: the second "Highlight fields" row passes nullptr, nullptr, false.
    return Item {p_tab,      p_category, K::CommandButton, p_text, p_sizes, p_id,          p_check,
                 p_shortcut, p_icon,     p_description,    p_tt,   p_qa,    p_quickAccess, 0};
}

// A custom item by class name; p_id is the command it is bound to, when the
// class serves more than one.
Item custom(const char *p_tab, const char *p_category, const char *p_className, int p_id = -1)
{
    // The class name takes the slot that holds the caption in other rows, so that slot must not be
    // shown or translated for this kind. Quick access is off and createAction() makes no action
    // from such a row. The command id tells rows of the same class apart:
    // VyColorPickMenuCustomRibbonToolButton appears once with CommentStrokeColor and once with
    // CommentFillColor. The default of -1 says that the row names no command.
    return Item {p_tab,   p_category, K::Custom, p_className, 0,       p_id,  false,
                 nullptr, nullptr,    nullptr,   nullptr,     nullptr, false, 0};
}

// The command that activates a tool.
int tool(int p_toolId)
{
    // Each tool gets its own command id by offset, so a tool with id 3 is started by ActivateTool
    // + 3. The command ids from ActivateTool up to the highest tool id must therefore stay free of
    // other commands.
    return VyCommandId::ActivateTool + p_toolId;
}

// Lists the rows tab by tab. The order within a category matters, because itemsOfCategory()
// returns the rows as they stand here. The first two values of a row must match a tab and key pair
// in categories(); a misspelt key still compiles, but the row is then not found under its
// category.
QVector<Item> buildItems()
{
    using namespace VyCommandId;
    // A command may have more than one row. FormFieldsHightlightSwitch stands under "start" and
    // again under "forms", and the second row switches quick access off so that the command is
    // marked from one place only. The "Rotate view" row is written out without button() because
    // its kind is RotationButton. It too stays out of quick access, as the rows of
    // rotationEntries() offer the single rotations there.
    QVector<Item> list;
    // Tab "start".
    list << button("start", "bookmark", "Add bookmark", 5, CreateBookmarkFromView, true, "Ctrl+B",
                   ":img/menu/start_create_bookmark.svg", "Create a new bookmark from actual view.")
         << button("start", "snapshot", "Snapshot all", 1, tool(VyToolId::SnapshotView), true, nullptr,
                   ":img/menu/start_snapshot_complete.svg",
                   "Click into the view to copy a snapshot of the entire visible area to the clipboard.")
         << button("start", "snapshot", "Snapshot section", 1, tool(VyToolId::SnapshotArea), true, nullptr,
                   ":img/menu/start_snapshot_clipped.svg",
                   "Click and drag to define a snapshot area of the view and copy that to the clipboard.")
         << button("start", "snapshot", "Snapshot page section", 1, tool(VyToolId::SnapshotPageArea), true, nullptr,
                   ":img/menu/start_snapshot_clipped_single_page.svg",
                   "Click and drag to define a snapshot area of the view bounded to a single page and copy that to "
                   "the clipboard.")
         << button("start", "snapshot", "Save snapshot", 5, SaveSnapshotInClipboardToFile, false, nullptr,
                   ":img/menu/save_actual_snapshot_to_file.svg", "Save the currently made snapshot to an image file.")
         << button("start", "blacken", "Blacken text", 5, tool(VyToolId::TextBlacken), true, nullptr,
                   ":img/menu/blackening_text.svg", "Select text to blacken it. Text contents get permanently removed.")
         << custom("start", "search", "VySearchTextCustomRibbonToolButton")
         << button("start", "forms", "Highlight fields", 5, FormFieldsHightlightSwitch, true, nullptr,
                   ":img/menu/forms_fields_highlighted.svg",
                   "Switch the highlight of form fields in this document on or off.")
         << button("start", "security", "Security", 7, EditPlannedSecurity, false, nullptr,
                   ":img/menu/start_planned_security.svg",
                   "Edit the planned security settings for the active document. These settings will be applied after "
                   "saving the file.")
         << button("start", "help", "Help", 7, OpenHelpWebsite, false, HelpContentsShortcut, ":img/misc/help.svg",
                   "Open the product website with helpful information.")
         << button("start", "help", "About", 3, OpenAboutDialog, false, nullptr, ":img/misc/about.svg",
                   "Show information about this application.");

    // Tab "view".
    list << button("view", "zoom", "Original size", 4, ScaleViewActualSize, true, "Ctrl+1",
                   ":img/menu/view_scale_original.svg", "Set the zoom to the original size of the page.")
         << button("view", "zoom", "Complete page", 3, ConstrainWholePage, true, "Ctrl+2",
                   ":img/menu/view_constrain_fit_complete.svg", "Set the zoom to fit an entire page into the view.")
         << button("view", "zoom", "Fit to width", 3, ConstrainPageWidth, true, "Ctrl+3",
                   ":img/menu/view_constrain_fit_width.svg", "Set the zoom to fit the page width into the view.")
         << button("view", "zoom", "Fit to height", 3, ConstrainPageHeight, true, "Ctrl+4",
                   ":img/menu/view_constrain_fit_height.svg", "Set the zoom to fit the page height into the view.")
         << custom("view", "zoom", "VyViewScaleCustomRibbonItem")
         << button("view", "zoom", "Area zoom", 2, tool(VyToolId::ZoomToArea), true, "Ctrl+5",
                   ":img/menu/view_zoom_to_area.svg", "Click and drag an area to zoom to.")
         << custom("view", "goto", "VyPageNrCustomRibbonItem")
         << button("view", "goto", "Previous view", 2, StepViewHistoryBack, false, "Alt+Left",
                   ":img/menu/view_history_prev.svg", "Go back to the previous view location.")
         << button("view", "goto", "Next view", 2, StepViewHistoryForward, false, "Alt+Right",
                   ":img/menu/view_history_next.svg", "Go to the next view location.")
         << Item {"view",        "layout", K::RotationButton,
                  "Rotate view", 4,        RotateViewLeft,
                  false,         nullptr,  ":img/menu/view_rotate_left.svg",
                  nullptr,       nullptr,  nullptr,
                  false,         0}
         << button("view", "layout", "Single page", 1, ViewModeSinglePage, true, nullptr,
                   ":img/menu/view_mode_single_page.svg", "Show only one page at a time.")
         << button("view", "layout", "Multi page", 1, ViewModeMultiPage, true, nullptr,
                   ":img/menu/view_mode_two_page.svg", "Show two or more pages side by side.")
         << button("view", "layout", "Multi page & cover", 1, ViewModeMultiPageCover, true, nullptr,
                   ":img/menu/view_mode_two_page_cover.svg",
                   "Show two or more pages side by side and adjust the view to account for a cover.")
         << button("view", "layout", "Floating", 1, ViewModeFloatingSinglePage, true, nullptr,
                   ":img/menu/view_mode_floating_single_page.svg", "Show single pages consecutively.")
         << button("view", "layout", "Floating multi page", 1, ViewModeFloatingMultiPage, true, nullptr,
                   ":img/menu/view_mode_floating_two_page.svg", "Show two or more pages in a row consecutively.")
         << button("view", "layout", "Floating multi page & cover", 1, ViewModeFloatingMultiPageCover, true, nullptr,
                   ":img/menu/view_mode_floating_two_page_cover.svg",
                   "Show two or more pages in a row consecutively and adjust the view to account for a cover.")
         << button("view", "split", "None", 3, SplitViewNone, true, nullptr, ":img/menu/view_split_none.svg",
                   "Cancels the splitting of the document into two separate views.", nullptr, "No splitting")
         << button("view", "split", "Horizontal", 3, SplitViewHorizontal, true, nullptr,
                   ":img/menu/view_split_horizontal.svg", "Split the document horizontally in two views side by side.",
                   nullptr, "Horizontal splitting")
         << button("view", "split", "Vertical", 3, SplitViewVertical, true, nullptr,
                   ":img/menu/view_split_vertical.svg", "Split the document vertically into two stacked views.",
                   nullptr, "Vertical splitting")
         << button("view", "assist", "Magnify", 5, tool(VyToolId::MagnifyWindow), true, nullptr,
                   ":img/menu/tool_magnify_window.svg",
                   "Open the magnifying tool in a separate window and show an zoomed portion of the view.")
         << button("view", "measure", "Show rulers", 3, RulersVisible, true, "Ctrl+R", ":img/menu/rules_visible.svg",
                   "Show or hide rulers at the left and top border of the view.")
         << button("view", "measure", "Distance", 3, tool(VyToolId::MeasureDistance), true, nullptr,
                   ":img/menu/measure_ruler.svg",
                   "Click and drag inside the view to measure the distance between two points.")
         << button("view", "measure", "Angles", 3, tool(VyToolId::MeasureAngles), true, nullptr,
                   ":img/menu/measure_triangle.svg",
                   "Click and drag inside the view to span a triangle and measure distances and angles of it.")
         << button("view", "measure", "Area", 3, tool(VyToolId::MeasureArea), true, nullptr,
                   ":img/menu/measure_area.svg",
                   "Click and drag inside the view to span an rectangle and measure distances and the area of it.");

    // Tab "comment".
    list << button("comment", "text_markup", "Highlight", 1, tool(VyToolId::TextHighlight), true, nullptr,
                   ":img/menu/comment_text_highlight.svg", "Highlight text by selecting it.")
         << button("comment", "text_markup", "Underline", 1, tool(VyToolId::TextUnderline), true, nullptr,
                   ":img/menu/comment_text_underline.svg", "Underline text by selecting it.")
         << button("comment", "text_markup", "Strike out", 1, tool(VyToolId::TextStrikeOut), true, nullptr,
                   ":img/menu/comment_text_strike_out.svg", "Strike out text by selecting it.")
         << button("comment", "text_markup", "Zig-zag underline", 1, tool(VyToolId::TextSquiggly), true, nullptr,
                   ":img/menu/comment_text_squiggly.svg", "Zig-zag underline text by selecting it.")
         << button("comment", "text_markup", "Highlight & comment", 1, tool(VyToolId::TextHighlightComment), true,
                   nullptr, ":img/menu/comment_text_highlight_popup.svg",
                   "Highlight text by selecting it and additionally write a comment.")
         << button("comment", "text_markup", "Strike out & comment", 1, tool(VyToolId::TextStrikeOutComment), true,
                   nullptr, ":img/menu/comment_text_strike_out_popup.svg",
                   "Strike out text by selecting it and additionally write a comment.")
         << button("comment", "pin", "Create note", 5, tool(VyToolId::Note), true, nullptr,
                   ":img/menu/comment_text_note.svg", "Create a sticky text note.")
         << button("comment", "links", "Create link rectangle", 1, tool(VyToolId::LinkRectangle), true, nullptr,
                   ":img/menu/comment_link_rect.svg",
                   "Create a link in a rectangular area. Hold down SHIFT make that area a square.")
         << button("comment", "links", "Create text link", 1, tool(VyToolId::TextLink), true, nullptr,
                   ":img/menu/comment_text_link.svg", "Select text to create a link at that selection.")
         << button("comment", "freehand", "Pen", 1, tool(VyToolId::InkPen), true, nullptr,
                   ":img/menu/comment_ink_pen.svg", "Create all kinds of freehand drawings.")
         << button("comment", "freehand", "Rubber", 1, tool(VyToolId::InkEraser), true, nullptr,
                   ":img/menu/comment_ink_rubber.svg", "Remove freehand drawings.")
         << button("comment", "shapes", "Line", 1, tool(VyToolId::Line), true, nullptr, ":img/menu/comment_line.svg",
                   "Draw a straight line. Hold down SHIFT to draw vertical, horizontal or diagonal lines.")
         << button("comment", "shapes", "Rectangle", 1, tool(VyToolId::Rectangle), true, nullptr,
                   ":img/menu/comment_square.svg", "Draw a rectangle. Hold down SHIFT to draw squares.")
         << button("comment", "shapes", "Polygon", 1, tool(VyToolId::Polygon), true, nullptr,
                   ":img/menu/comment_polygon.svg",
                   "Draw a polygon. Click to add more points, right/double click or press ESCAPE to finish the "
                   "polygon.")
         << button("comment", "shapes", "Arrow", 1, tool(VyToolId::Arrow), true, nullptr,
                   ":img/menu/comment_line_arrow.svg",
                   "Draw a line with an arrow at the end. Hold down SHIFT to draw vertical, horizontal or diagonal.")
         << button("comment", "shapes", "Ellipse", 1, tool(VyToolId::Ellipse), true, nullptr,
                   ":img/menu/comment_ellipse.svg", "Draw an ellipse. Hold down SHIFT to draw a circle.")
         << button("comment", "shapes", "Polyline", 1, tool(VyToolId::Polyline), true, nullptr,
                   ":img/menu/comment_polyline.svg",
                   "Draw a poly line. Click to add more points, right/double click or press ESCAPE to finish the poly "
                   "line.")
         << custom("comment", "stamp", "VyStampCustomRibbonToolButton")
         << custom("comment", "style", "VyColorPickMenuCustomRibbonToolButton", CommentStrokeColor)
         << custom("comment", "style", "VyColorPickMenuCustomRibbonToolButton", CommentFillColor)
         << custom("comment", "style", "VyOpacityPickMenuCustomRibbonToolButton")
         << custom("comment", "style", "VyCommentStrokeWidthCustomRibbonItem")
         << custom("comment", "style", "VyCommentStrokeDashPatternPickMenuRibbonToolButton")
         << custom("comment", "style", "VyCommentLineEndingStylePickMenuRibbonToolButton", CommentLineStartStyle)
         << custom("comment", "style", "VyCommentLineEndingStylePickMenuRibbonToolButton", CommentLineEndStyle)
         << custom("comment", "style", "VyCommentIconPickMenuRibbonToolButton")
         << custom("comment", "textformat", "VyCommentPopupTextFormatCustomRibbonItem");

    // Tab "convert": nothing here is offered in the quick-access chooser.
    const bool noQa = false;
    // Captions repeat between the two categories, for example "Word" under both import and export.
    // The tooltip titles "Import DOCX" and "Export DOCX" are what tell such buttons apart. The
    // category matters for the enabled state as well: enabledWithoutDocuments() lists "import" but
    // not "export", so a command that needs an open document does not belong among the import
    // rows.
    list << button("convert", "import", "Word", 6, ImportDOCX, false, nullptr, ":img/menu/convert_docx2pdf.svg",
                   "Import a MS Word file (*.docx) into a new PDF document.", "Import DOCX", nullptr, noQa)
         << button("convert", "import", "Rich text", 6, ImportRTF, false, nullptr, ":img/menu/convert_rtf2pdf.svg",
                   "Import a MS Wordpad file (*.rtf) into a new PDF document.", "Import RTF", nullptr, noQa)
         << button("convert", "import", "Text", 6, ImportTXT, false, nullptr, ":img/menu/convert_txt2pdf.svg",
                   "Import a text file (*.txt) into a new PDF document.", "Import TXT", nullptr, noQa)
         << button("convert", "import", "Images", 6, NewDocumentFromImages, false, nullptr,
                   ":img/menu/convert_imgs2pdf.svg", "Import one or multiple images into a new PDF document.",
                   "Import images", nullptr, noQa)
         << button("convert", "import", "Scan images", 6, NewDocumentFromScan, false, nullptr,
                   ":img/menu/convert_scans2pdf.svg",
                   "Scan one or multiple images and import them into a new PDF document.", "Scan images", nullptr, noQa)
         << button("convert", "export", "Word", 6, ExportDOCX, false, nullptr, ":img/menu/convert_pdf2docx.svg",
                   "Export the current document as a MS Word file (*.docx).", "Export DOCX", nullptr, noQa)
         << button("convert", "export", "Rich text", 6, ExportRTF, false, nullptr, ":img/menu/convert_pdf2rtf.svg",
                   "Export the current document as a MS Wordpad file (*.rtf).", "Export RTF", nullptr, noQa)
         << button("convert", "export", "Text", 6, ExportTXT, false, nullptr, ":img/menu/convert_pdf2txt.svg",
                   "Export the current document as a text file (*.txt).", "Export TXT", nullptr, noQa)
         << button("convert", "export", "Excel", 6, ExportXLS, false, nullptr, ":img/menu/convert_pdf2xls.svg",
                   "Export the current document as a MS Excel file (*.xls).", "Export XLS", nullptr, noQa)
         << button("convert", "export", "Images", 6, ExportPageImages, false, nullptr, ":img/menu/convert_pdf2imgs.svg",
                   "Export the current document as image files. Each page is rendered to a single image.",
                   "Export images", nullptr, noQa)
         << button("convert", "export", "Extract images", 6, ExportExtractedImages, false, nullptr,
                   ":img/menu/convert_pdf_extract_imgs.svg",
                   "Extract all images of the current document and save them individually.", "Extract images", nullptr,
                   noQa);

    // Tab "edit".
    list << button("edit", "text", "Text area", 5, tool(VyToolId::TextBox), true, nullptr,
                   ":img/menu/edit_text_edit.svg", "Create a rectangular text area.")
         << button("edit", "text", "Reconstruct", 5, tool(VyToolId::TextReconstruct), true, nullptr,
                   ":img/menu/edit_text_reconstruct.svg", "Select text to reconstruct an editable text area.")
         << button("edit", "text", "Header", 3, AddEditHeader, false, nullptr, ":img/menu/edit_header_text_edit.svg",
                   "Add a new header to the document or edit the existing one. A header is displayed on all pages.")
         << button("edit", "text", "Footer", 3, AddEditFooter, false, nullptr, ":img/menu/edit_footer_text_edit.svg",
                   "Add a new footer to the document or edit the existing one. A footer is displayed on all pages.")
         << button("edit", "text", "Numbering", 3, AddEditPageNumbers, false, nullptr,
                   ":img/menu/edit_pagenr_text_edit.svg",
                   "Add or edit the automatic page numbering text box of the document. Page numbers are generated "
                   "automatically on all pages.")
         << custom("edit", "text", "VyWatermarkCustomRibbonToolButton")
         << custom("edit", "textformat", "VyEditTextFormatCustomRibbonItem")
         << button("edit", "image", "Image", 5, tool(VyToolId::Image), true, nullptr, ":img/menu/edit_image.svg",
                   "Add an image to the page.\n\nClick to add image centered at the mouse cursor in original "
                   "size.\nClick and drag to fit the image into an area.")
         << custom("edit", "sign", "VySignCustomRibbonToolButton");

    // Tab "forms".
    list << button("forms", "fields", "Button", 6, tool(VyToolId::PushButtonField), true, nullptr,
                   ":img/menu/forms_pushbutton.svg",
                   "Add a push button to the document.\nClick and drag a rectangular area to add the control to.")
         << button("forms", "fields", "Check box", 6, tool(VyToolId::CheckBoxField), true, nullptr,
                   ":img/menu/forms_checkbox.svg",
                   "Add a check box to the document.\nClick and drag a rectangular area to add the control to.")
         << button("forms", "fields", "Radio button", 6, tool(VyToolId::RadioButtonField), true, nullptr,
                   ":img/menu/forms_radiobutton.svg",
                   "Add a radio button to the document.\nClick and drag a rectangular area to add the control to.")
         << button("forms", "fields", "List box", 6, tool(VyToolId::ListBoxField), true, nullptr,
                   ":img/menu/forms_listbox.svg",
                   "Add a list box to the document.\nClick and drag a rectangular area to add the control to.")
         << button("forms", "fields", "Combo box", 6, tool(VyToolId::ComboBoxField), true, nullptr,
                   ":img/menu/forms_combobox.svg",
                   "Add a combo box to the document.\nClick and drag a rectangular area to add the control to.")
         << button("forms", "fields", "Text field", 6, tool(VyToolId::TextField), true, nullptr,
                   ":img/menu/forms_textfield.svg",
                   "Add a text field to the document.\nClick and drag a rectangular area to add the control to.")
         << button("forms", "forms", "Highlight fields", 5, FormFieldsHightlightSwitch, true, nullptr,
                   ":img/menu/forms_fields_highlighted.svg",
                   "Switch the highlight of form fields in this document on or off.", nullptr, nullptr, false)
         << button("forms", "data", "Export form", 3, FormFieldsExportChosen, false, nullptr,
                   ":img/menu/forms_fields_export.svg", "Export form field data to a FDF file.")
         << button("forms", "data", "Reset form", 3, FormFieldsResetChosen, false, nullptr,
                   ":img/menu/forms_fields_reset.svg", "Reset form fields to their default values.");

    // Tab "advanced".
    list << button("advanced", "toc", "Mark headline", 2, tool(VyToolId::TOCHeadlineMark), true, nullptr,
                   ":img/menu/edit_toc_mark_headline.svg",
                   "Mark headlines for the table of contents by selecting text.")
         << custom("advanced", "toc", "VyTOCHeadlineCustomRibbonItem")
         << button("advanced", "toc", "Erase headline", 2, tool(VyToolId::TOCHeadlineErase), true, nullptr,
                   ":img/menu/edit_toc_remove_headline.svg",
                   "Remove marked headlines by selecting the corresponding text.")
         << button("advanced", "toc", "Generate", 4, TOCGenerate, false, nullptr, ":img/menu/edit_toc_generate.svg",
                   "Generate table of contents from marked headlines.")
         << button("advanced", "dsign", "Sign with\ncertificate", 6, DigitalSignPDF, false, nullptr,
                   ":img/menu/edit_dsign_cert.svg", "Add a digital signature to a PDF file by using a certificate.",
                   "Sign with certificate")
         << button("advanced", "dsign", "Sign with\ntime stamp", 6, DigitalSignPDFTimeStamp, false, nullptr,
                   ":img/menu/edit_dsign_ts.svg", "Add a digital signature to a PDF file by using a time stamp only.",
                   "Sign with time stamp")
         << button("advanced", "extras", "Split && Merge", 6, OpenPDFSplitMergeTool, false, nullptr,
                   ":img/menu/edit_split_merge.svg", "Split or merge PDF pages with this versatile tool.",
                   "Split & Merge")
         << button("advanced", "extras", "Reduce size", 6, OpenPDFFileSizeReduceTool, false, nullptr,
                   ":img/menu/edit_size_reduce.svg", "Reduce file size of PDFs with this tool.");
    return list;
}

// Builds the single rotations that belong to the "Rotate view" button: two relative turns,
// followed by four fixed angles. They are kept apart from buildItems(), so itemsOfCategory("view",
// "layout") returns the button but none of these rows.
QVector<Item> buildRotationEntries()
{
    using namespace VyCommandId;
    // Flags for the two relative turns only. createAction() passes them on to the command manager
    // unchanged. The four fixed angles pass 0 and so ask for no propagation of icon, command id or
    // tooltip.
    const int relative =
            VyCommandAction::PropagateIcon | VyCommandAction::PropagateCommandId | VyCommandAction::PropagateToolTip;
    // Fills in what the six rows have in common: tab, category, kind, not checkable, offered for
    // quick access.
    auto entry = [](const char *p_text, int p_id, int p_flags, const char *p_shortcut, const char *p_icon,
                    const char *p_description, const char *p_title) {
        // The title is used twice, as tooltip title and as quick access text. A bare "90°" would
        // say little outside the rotation menu, so that row passes "Rotate to 90°" for both. The
        // relative turns pass nullptr, since "Rotate left" is clear by itself, and tr() turns that
        // into a null string.
        return Item {"view",     "layout", K::CommandButton, p_text,  0,       p_id, false,
                     p_shortcut, p_icon,   p_description,    p_title, p_title, true, p_flags};
    };
    // The fixed angles use four consecutive ids from RotateViewTo, where the offset counts
    // clockwise quarter turns: 1 is 90°, 2 is 180°, and 3 is 270°, shown as -90°. These four ids
    // must stay reserved together. In "Ctrl+Shift++" the last plus is the key itself, not a
    // separator. The degree signs require the source to stay UTF-8, as Qt reads source texts in
    // that encoding.
    return {entry("Rotate left", RotateViewLeft, relative, "Ctrl+Shift+-", ":img/menu/view_rotate_left.svg",
                  "Rotate the view 90° counterclockwise.", nullptr),
            entry("Rotate right", RotateViewRight, relative, "Ctrl+Shift++", ":img/menu/view_rotate_right.svg",
                  "Rotate the view 90° clockwise.", nullptr),
            entry("0°", RotateViewTo + 0, 0, nullptr, ":img/menu/__empty.svg", "Rotate the view to 0°.",
                  "Rotate to 0°"),
            entry("90°", RotateViewTo + 1, 0, nullptr, ":img/menu/__empty.svg", "Rotate the view to 90°.",
                  "Rotate to 90°"),
            entry("180°", RotateViewTo + 2, 0, nullptr, ":img/menu/__empty.svg", "Rotate the view to 180°.",
                  "Rotate to 180°"),
            entry("-90°", RotateViewTo + 3, 0, nullptr, ":img/menu/__empty.svg", "Rotate the view to -90°.",
                  "Rotate to -90°")};
}

} // namespace

// Pairs each tab's key with its caption. The key is the value the other tables and
// enabledWithoutDocuments() compare with, so renaming one means changing it in all of them, while
// a caption can change without touching any lookup.
const QVector<Tab> &tabs()
{
    static const QVector<Tab> table = {{"start", "Start"},      {"view", "View"}, {"comment", "Comment"},
                                       {"convert", "Convert"},  {"edit", "Edit"}, {"forms", "Forms"},
                                       {"advanced", "Advanced"}};
    return table;
}

// Lists the categories of every tab, grouped by tab. A key is unique only within its tab: "forms"
// exists under "start" and "forms", and "textformat" under "comment" and "edit". This is why the
// lookups take the tab as well as the category.
const QVector<Category> &categories()
{
    // The last value is the quick access path in the form createAction() accepts. It is null
    // exactly for the categories whose rows are all custom items or have quick access switched
    // off, such as "search", "stamp" and "import". When a category with a null path gains its
    // first pinnable command, it needs a path here too, or the command will not be marked.
    static const QVector<Category> table = {
            {"start", "bookmark", "Bookmark", "Start -> Bookmark"},
            {"start", "snapshot", "Snapshot", "Start -> Snapshot"},
            {"start", "blacken", "Blackening", "Start -> Blackening"},
            {"start", "search", "Search", nullptr},
            {"start", "forms", "Forms", "Start -> Forms"},
            {"start", "security", "Security", "Start -> Security"},
            {"start", "help", "Help", "Start -> Help"},
            {"view", "zoom", "Zoom", "View -> Zoom"},
            {"view", "goto", "Goto", "View -> Goto"},
            {"view", "layout", "Layout", "View -> Layout"},
            {"view", "split", "Splitting", "View -> Splitting"},
            {"view", "assist", "Assistance", "View -> Assistance"},
            {"view", "measure", "Measure", "View -> Measure"},
            {"comment", "text_markup", "Markup text", "Comment -> Markup text"},
            {"comment", "pin", "Pin", "Comment -> Pin"},
            {"comment", "links", "Links", "Comment -> Links"},
            {"comment", "freehand", "Freehand", "Comment -> Freehand"},
            {"comment", "shapes", "Shapes", "Comment -> Shapes"},
            {"comment", "stamp", "Stamp", nullptr},
            {"comment", "style", "Style", nullptr},
            {"comment", "textformat", "Text format", nullptr},
            {"convert", "import", "Import", nullptr},
            {"convert", "export", "Export", nullptr},
            {"edit", "text", "Text", "Edit -> Text"},
            {"edit", "textformat", "Text format", nullptr},
            {"edit", "image", "Image", "Edit -> Image"},
            {"edit", "sign", "Signing", nullptr},
            {"forms", "fields", "Fields", "Forms -> Fields"},
            {"forms", "forms", "Forms", nullptr},
            {"forms", "data", "Data", "Forms -> Data"},
            {"advanced", "toc", "Table of contents", "Advanced -> Table of contents"},
            {"advanced", "dsign", "Digital signature", "Advanced -> Digital Signature"},
            {"advanced", "extras", "Extras", "Advanced -> Extras"},
    };
    return table;
}

// Returns the rows of all tabs in one list. The reference stays valid until the program ends, so
// callers may keep pointers to rows. Building the table early does not fix the language, because
// the rows keep source texts and translation takes place only when an action is created.
const QVector<Item> &items()
{
    static const QVector<Item> table = buildItems();
    return table;
}

// Holds the three basic tools, which belong to no tab. Their tab is null and "tools" has no row in
// categories(), so neither findCategory() nor itemsOfCategory() leads to them. The rows allow
// quick access, but as no category supplies a path, the caller of createAction() has to provide
// one for them to be marked.
const QVector<Item> &standardTools()
{
    using namespace VyCommandId;
    static const QVector<Item> table = {
            button(nullptr, "tools", "Hand", 3, tool(VyToolId::Hand), true, "Alt+1", ":img/menu/tool_hand.svg",
                   "Click and drag with left mouse button to move the view.\nAlso interact with comments or links."),
            button(nullptr, "tools", "Hand (Editor)", 3, tool(VyToolId::HandEdit), true, "Alt+2",
                   ":img/menu/tool_hand_editor.svg",
                   "Beside the functionality of the normal hand tool you can additionally edit contents like text "
                   "boxes, images, forms fields etc."),
            button(nullptr, "tools", "Select text", 3, tool(VyToolId::TextSelect), true, "Alt+3",
                   ":img/menu/tool_text_select.svg", "Normal or box select text and control the text cursor."),
    };
    return table;
}

// The rows carry the keys "view" and "layout" although they are not part of items(). With these
// keys findCategory() yields the category whose path, "View -> Layout", fits them for quick
// access.
const QVector<Item> &rotationEntries()
{
    static const QVector<Item> table = buildRotationEntries();
    return table;
}

// Returns copies of the matching rows in table order. The comparison is exact and case-sensitive,
// so "convert" gives "import" and then "export", while an unknown key such as "Convert" gives an
// empty list.
QVector<Category> categoriesOfTab(const QString &p_tab)
{
    QVector<Category> result;
    for (const Category &category : categories()) {
        if (p_tab == QLatin1String(category.tab))
            result.append(category);
    }
    return result;
}

// Scans the whole item table and copies the rows where both keys match, whatever their kind. For
// "comment" and "style" this gives eight rows, all of them custom, so a caller must look at the
// kind before it expects an action. An unknown pair gives an empty list.
QVector<Item> itemsOfCategory(const QString &p_tab, const QString &p_category)
{
    QVector<Item> result;
    for (const Item &item : items()) {
        // Both tests are needed: with the category alone, "forms" would mix the rows of the
        // "start" and "forms" tabs.
        if (p_tab == QLatin1String(item.tab) && p_category == QLatin1String(item.category))
            result.append(item);
    }
    return result;
}

// Returns a pointer into the static table, which the caller must not delete and which stays valid
// until the program ends. The result is null for a pair that is not listed, so it has to be
// checked before the path is read from it.
const Category *findCategory(const QString &p_tab, const QString &p_category)
{
    for (const Category &category : categories()) {
        if (p_tab == QLatin1String(category.tab) && p_category == QLatin1String(category.key))
            return &category;
    }
    return nullptr;
}

// Answers for a whole category, not for single commands. A command added to one of the listed
// categories is covered by the answer at once, so it must be able to work with no document open.
// Every pair that is not listed gives false, which is also the result for a new category until it
// is entered here.
bool enabledWithoutDocuments(const QString &p_tab, const QString &p_category)
{
    // Each pair is tab first, then category key, spelt as in categories(). A misspelt pair simply
    // never matches, and its category then counts as needing a document.
    static const char *const kept[][2] = {
            {"start", "help"}, {"advanced", "extras"}, {"advanced", "dsign"}, {"convert", "import"}};
    for (const auto &pair : kept) {
        if (p_tab == QLatin1String(pair[0]) && p_category == QLatin1String(pair[1]))
            return true;
    }
    return false;
}

// All ribbon texts are looked up in the one context "VyMainWidget", so their translations must be
// filed under that name; a text without an entry there comes back in its source form. A null
// pointer gives a null string, which lets rows leave out optional texts such as the tooltip title
// without a check at each use.
QString tr(const char *p_sourceText)
{
    return p_sourceText ? QCoreApplication::translate("VyMainWidget", p_sourceText) : QString();
}

// Turns one row into an action made by the command manager. The path is a source text like those
// in categories(), and passing null leaves the action unmarked for quick access. The row is only
// read, so the same row can serve for several managers.
VyCommandAction *createAction(VyCommandManager *p_manager, const Item &p_item, const char *p_quickAccessPath)
{
    // Custom rows have a class name where the caption would be and no icon, so no action can be
    // made from them. Callers that walk through a category must expect null for such rows. A
    // RotationButton row does pass and gets an ordinary action for its command id.
    if (!p_manager || p_item.kind == ItemKind::Custom)
        return nullptr;
    VyCommandAction *action = p_manager->createAction(p_item.commandId, loadIcon(QString::fromLatin1(p_item.icon)),
                                                      tr(p_item.text), p_item.checkable, p_item.propagationFlags);
    if (p_item.shortcut) {
        // The marker is compared by content, not by address. Any other shortcut is translated
        // first and then read as native text, so a translation may use the key names of its
        // language, such as "Strg+B" for "Ctrl+B".
        const QKeySequence sequence = qstrcmp(p_item.shortcut, HelpContentsShortcut) == 0
                                              ? QKeySequence(QKeySequence::HelpContents)
                                              : QKeySequence::fromString(tr(p_item.shortcut), QKeySequence::NativeText);
        action->setShortcut(sequence);
        // The shortcut works in whichever window of the application is active. In return, Qt
        // treats the same sequence on two enabled actions of this scope as ambiguous and triggers
        // neither in the normal way, so a new row needs a sequence that no other row uses.
        action->setShortcutContext(Qt::ApplicationShortcut);
        action->setDispatchShortcut(true);
    }
    action->setWhatsThis(tr(p_item.description));
    // The helper receives only the action and the title, so the shortcut and the description are
    // set before this call. The title is a null string for rows that give none.
    applyActionTooltipTable(action, tr(p_item.tooltipTitle));
    // Both the row and the caller have to agree. A "Word" row fails because its own flag is off,
    // and a row that allows quick access is still left unmarked when the path is null. For the
    // "None" button of the splitting category both hold, and the text stored is "No splitting",
    // which makes sense without the ribbon around it.
    if (p_item.quickAccess && p_quickAccessPath)
        action->setQuickAccess(true, tr(p_quickAccessPath), tr(p_item.quickAccessText));
    return action;
}

} // namespace VyRibbonLayout
