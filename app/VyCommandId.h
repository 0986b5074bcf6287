#pragma once

// The id table: every command id by name. A command's id is its class's base
// plus its constructor parameter; a few classes take a flag as base (true) or
// base + 1 (false). Application ids (0 to 1601 and 900000) live in the main
// widget's root manager, document ids (200000 to 204800) in each document
// view's manager, view ids (100000 to 100708) in each single view's manager.
// Code names ids only through this table; VyCommandRegistry registers them.
namespace VyCommandId {
enum : int {
    // Application commands.
    NewEmptyDocument = 0, // created at once
    NewEmptyDocumentAsk = 1, // asks for name, page size and page count first
    NewDocumentFromImages = 10,
    NewDocumentFromScan = 11,
    OpenPDFDocuments = 100, // the paths of the argument record
    OpenPDFDocumentsAsk = 101, // asks with the file dialog first
    SavePDFDocument = 200, // the current view to its own file
    SavePDFDocumentToPath = 201, // the current view to the record's path
    SavePDFDocumentAs = 202, // the current view to a file chosen in the save dialog
    SavePDFDocumentAsReduced = 203, // the same with size reduction
    SaveViewDocument = 204, // the record's view to its own file
    SaveViewDocumentToPath = 205, // the record's view to the record's path
    SaveViewDocumentAs = 206, // the record's view to a file chosen in the save dialog
    CloseDocuments = 300, // the active tab
    CloseAllDocuments = 301,
    CloseOtherDocuments = 302, // all tabs but the active one
    ShowMagnifyWindow = 400,
    HideMagnifyWindow = 401,
    GetMagnifyWindow = 402,
    EditSettings = 500,
    Quit = 600,
    PrintPDFDocuments = 700, // the current view
    PrintViewDocument = 701, // the record's view
    MainSearchText = 800, // focuses the search field
    MainSearchTextRead = 801,
    MainSearchTextClear = 802, // clears and focuses it
    OpenHelpWebsite = 900,
    OpenAboutDialog = 1000,
    OpenPDFSplitMergeTool = 1200,
    OpenPDFFileSizeReduceTool = 1300,
    ExportPDFDocument = 1400, // + format
    ExportDOCX = 1400,
    ExportRTF = 1401,
    ExportTXT = 1402,
    ExportXLS = 1403,
    ExportPageImages = 1404,
    ExportExtractedImages = 1405,
    ImportPDFDocument = 1500, // + format
    ImportDOCX = 1500,
    ImportRTF = 1501,
    ImportTXT = 1502,
    DigitalSignPDF = 1600, // with a certificate
    DigitalSignPDFTimeStamp = 1601,

    // View commands.
    SwitchViewMode = 100000, // + view mode
    ViewModeSinglePage = 100000,
    ViewModeFloatingSinglePage = 100001,
    ViewModeMultiPage = 100002,
    ViewModeFloatingMultiPage = 100003,
    ViewModeMultiPageCover = 100004,
    ViewModeFloatingMultiPageCover = 100005,
    RotateView = 100100,
    RotateViewLeft = 100100,
    RotateViewRight = 100101,
    RotateViewTo = 100102, // + rotation index 0 to 3 (0°, 90°, 180°, -90°)
    JumpToPage = 100200, // + mode
    JumpToFirstPage = 100200,
    JumpToPreviousPage = 100201,
    JumpToPageNr = 100202, // the page of the arguments or of "page_nr"
    JumpToNextPage = 100203,
    JumpToLastPage = 100204,
    StepViewHistory = 100300,
    StepViewHistoryBack = 100300,
    StepViewHistoryForward = 100301,
    ScaleView = 100400, // + mode
    ZoomOut = 100400,
    ScaleViewTo = 100401, // the scale of the arguments or of "scale"
    ZoomIn = 100402,
    ScaleViewActualSize = 100403,
    ConstrainView = 100499, // + constraint 1 to 3
    ConstrainWholePage = 100500,
    ConstrainPageWidth = 100501,
    ConstrainPageHeight = 100502,
    ScrollView = 100600,
    ScrollViewDown = 100600,
    ScrollViewUp = 100601,
    TextSelectToolbar = 100700, // + button 0 to 8

    // Document commands.
    SplitView = 200000, // + split mode
    SplitViewNone = 200000,
    SplitViewHorizontal = 200001,
    SplitViewVertical = 200002,
    ActivateTool = 200100, // + tool id (VyToolId)
    RulersVisible = 200200,
    CopySelectedTextToClipboard = 200300,
    SelectDeselectAllText = 200400,
    SelectAllText = 200400,
    DeselectAllText = 200401,
    CommentStrokeColor = 200500,
    CommentOpacity = 200600,
    CommentStrokeWidth = 200700,
    CommentFillColor = 200800,
    CommentLineEndingStyle = 200900, // the line start; + 1 the line end
    CommentLineStartStyle = 200900,
    CommentLineEndStyle = 200901,
    CommentStrokeDashPattern = 201000,
    CommentPopupTextFont = 201100,
    CommentPopupTextSize = 201200,
    CommentPopupTextStyle = 201300,
    CommentPopupTextColor = 201400,
    CommentIcon = 201500,
    SearchText = 203000, // focuses the main search field
    SearchTextNext = 203001,
    SearchTextPrevious = 203002,
    SearchTextReset = 203003,
    FormFieldsHightlightSwitch = 203100,
    FormFieldsReset = 203110, // all fields
    FormFieldsResetChosen = 203111,
    FormFieldsExport = 203120, // all fields, as FDF
    FormFieldsExportChosen = 203121,
    SaveSnapshotInClipboardToFile = 203200,
    CreateBookmarkFromView = 203300,
    EditTextFont = 203400,
    EditTextSize = 203500,
    EditTextStyle = 203600,
    EditTextColor = 203700,
    EditTextOpacity = 203800,
    EditTextAlign = 203900,
    EditTextVAlign = 204000,
    EditTextLineSpacing = 204100,
    EditTextCharSpacing = 204200,
    AddEditDocumentWideTextEdit = 204300, // + text kind
    AddEditHeader = 204300,
    AddEditFooter = 204303,
    AddEditPageNumbers = 204306,
    AddTextWatermark = 204310,
    AddImageWatermark = 204311,
    EditWatermark = 204312,
    AddSignTemplateToDocument = 204400,
    TOCGenerate = 204500,
    TOCHeadlineTag = 204600,
    EditPlannedSecurity = 204800,

    // Developer commands (root manager).
    OpenFTFontInspector = 900000
};
} // namespace VyCommandId

// The tools of a document view by id; ActivateTool + id is the command that
// activates one.
namespace VyToolId {
enum : int {
    Hand = 0,
    HandEdit = 1,
    ZoomToArea = 2,
    MagnifyWindow = 3,
    MeasureDistance = 4,
    MeasureAngles = 5,
    MeasureArea = 6,
    TextSelect = 7,
    TextHighlight = 8,
    TextHighlightComment = 9,
    TextUnderline = 10,
    TextUnderlineComment = 11,
    TextSquiggly = 12,
    TextSquigglyComment = 13,
    TextStrikeOut = 14,
    TextStrikeOutComment = 15,
    TextLink = 16,
    TextBlacken = 17,
    TextReconstruct = 18,
    TOCHeadlineMark = 19,
    TOCHeadlineErase = 20,
    InkPen = 21,
    InkEraser = 22,
    Line = 23,
    Arrow = 24,
    Rectangle = 25,
    Ellipse = 26,
    Polygon = 27,
    Polyline = 28,
    Note = 29,
    Stamp = 30,
    SnapshotView = 31,
    SnapshotArea = 32,
    SnapshotPageArea = 33,
    LinkRectangle = 34,
    TextBox = 35,
    Image = 36,
    PushButtonField = 37,
    CheckBoxField = 38,
    RadioButtonField = 39,
    ListBoxField = 40,
    ComboBoxField = 41,
    TextField = 42,
    Count = 43
};
} // namespace VyToolId
