#pragma once

// The id bases of every command class. A command's id is its base plus its
// constructor parameter; a few classes take a flag as base (true) or base + 1
// (false). Application ids (0 to 1601 and 900000) live in the main widget's
// root manager, document ids (200000 to 204800) in each document view's
// manager, view ids (100000 to 100708) in each single view's manager.
namespace VyCommandId {
enum : int {
    // Application commands.
    NewEmptyDocument = 0,
    NewDocumentFromImages = 10,
    OpenPDFDocuments = 100,
    SavePDFDocument = 200,
    CloseDocuments = 300,
    ShowMagnifyWindow = 400,
    GetMagnifyWindow = 402,
    EditSettings = 500,
    Quit = 600,
    PrintPDFDocuments = 700,
    MainSearchText = 800,
    OpenHelpWebsite = 900,
    OpenAboutDialog = 1000,
    OpenPDFSplitMergeTool = 1200,
    OpenPDFFileSizeReduceTool = 1300,
    ExportPDFDocument = 1400,
    ImportPDFDocument = 1500,
    DigitalSignPDF = 1600,

    // View commands.
    SwitchViewMode = 100000,
    RotateView = 100100, // 100100 left, 100101 right, 100102 + rotation index
    JumpToPage = 100200,
    StepViewHistory = 100300, // 100300 back, 100301 forward
    ScaleView = 100400,
    ConstrainView = 100499, // + constraint 1 to 3
    ScrollView = 100600,
    TextSelectToolbar = 100700,

    // Document commands.
    SplitView = 200000,
    ActivateTool = 200100, // + tool id 0 to 42
    RulersVisible = 200200,
    CopySelectedTextToClipboard = 200300,
    SelectDeselectAllText = 200400, // 200400 select, 200401 deselect
    CommentStrokeColor = 200500,
    CommentOpacity = 200600,
    CommentStrokeWidth = 200700,
    CommentFillColor = 200800,
    CommentLineEndingStyle = 200900, // 200900 flag true, 200901 flag false
    CommentStrokeDashPattern = 201000,
    CommentPopupTextFont = 201100,
    CommentPopupTextSize = 201200,
    CommentPopupTextStyle = 201300,
    CommentPopupTextColor = 201400,
    CommentIcon = 201500,
    SearchText = 203000,
    FormFieldsHightlightSwitch = 203100,
    FormFieldsReset = 203110,
    FormFieldsExport = 203120,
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
    AddEditDocumentWideTextEdit = 204300,
    AddSignTemplateToDocument = 204400,
    TOCGenerate = 204500,
    TOCHeadlineTag = 204600,
    EditPlannedSecurity = 204800,

    // Developer commands (root manager).
    OpenFTFontInspector = 900000
};
}
