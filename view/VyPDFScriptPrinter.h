#pragma once

class VyPDFDocumentView;

// What a document's script asks to print: pages counted from 0, first and
// last inclusive.
struct VyPDFScriptPrintRequest
{
    int firstPage = 0;
    int lastPage = 0;
    bool reversed = false;
    bool annotations = true;
    bool shrinkToFit = false;
};

// Prints what a document's script asks for, always through the print
// dialog (a script never prints unseen). The view owns the interface; the
// print library, which lies above it, installs the implementation at
// start-up. Without one, scripts print nothing.
class VyPDFScriptPrinter
{
public:
    virtual ~VyPDFScriptPrinter() = default;
    virtual void print(VyPDFDocumentView *p_view, const VyPDFScriptPrintRequest &p_request) = 0;

    // The printer in use (null: none); the caller keeps ownership.
    static void install(VyPDFScriptPrinter *p_printer);
    static VyPDFScriptPrinter *installed();
};
