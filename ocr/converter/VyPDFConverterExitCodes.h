#pragma once

// The exit status of the converter program VyPDFConverter, which the main
// program reads after the process has ended. One table for both programs;
// every value fits an exit status (0 to 255).
//
// The converter is started as
//   VyPDFConverter --in-fmt=IN --out-fmt=OUT [--overwrite] [--extract-images] INPUT OUTPUT
// with IN and OUT one of PDF, DOCX, RTF, TXT, XLS (and for OUT from a PDF
// also PNG, JPEG, JPG, TIFF, TIF, BMP: one image per page named
// <base>_p<page>.<suffix>, or with --extract-images each image object's
// pixels as <base>_p<page>_i<image>.<suffix>). One of the formats is PDF.
// It writes "Progress: <done> of <total> page(s) done." lines on standard
// output as pages are done.
namespace VyPDFConverterExit {

enum Code {
    Success = 0,
    // The command line is not one of the above.
    Usage = 1,
    // The input file cannot be read (missing, not of its format, locked).
    InputUnreadable = 2,
    // The output cannot be created (exists without --overwrite, folder
    // missing or not writable).
    OutputNotCreatable = 3,
    // The conversion ran but gave no output that opens.
    ConversionFailed = 4,
    // LibreOffice, which converts office formats, is not installed.
    NoOfficeProgram = 5,
};

} // namespace VyPDFConverterExit
