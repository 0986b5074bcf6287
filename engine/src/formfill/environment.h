// The form-fill environment (FPDF_FORMHANDLE): the host's record, the
// highlight, the pages the host shows and the focused field with its
// editing state. The filler (filler.h) acts on it; the C functions of
// fpdf_formfill.h are thin wrappers.
#ifndef VY_FORMFILL_ENVIRONMENT_H
#define VY_FORMFILL_ENVIRONMENT_H

#include "forms/pdf_access.h"

#include "fpdf_formfill.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vy {
namespace js {
struct Session;
}
namespace formfill {

// Text being edited: code points, the caret and the selection's other end.
struct EditText
{
    std::u32string text;
    int caret = 0;
    int anchor = 0;
    int selectionStart() const { return caret < anchor ? caret : anchor; }
    int selectionEnd() const { return caret < anchor ? anchor : caret; }
    bool hasSelection() const { return caret != anchor; }
};

// The focused widget. Text fields and editable combos edit a copy of the
// value that is written back when the focus ends (or Enter commits).
struct Focus
{
    int num = 0; // the widget's object number; 0: nothing focused
    int kind = 0; // VyPDFFieldType
    EditText edit;
    std::u32string original;
    std::vector<EditText> undo, redo;
    bool popup = false; // the combo's list is open
    int popupTop = -1; // the first option the open list shows; -1: the list follows current
    int current = -1; // the option the keys move (lists and combos)
    int pressedNum = 0; // the widget the left button went down on
};

} // namespace formfill
} // namespace vy

struct fpdf_form_handle_t__
{
    FPDF_DOCUMENT document = nullptr;
    FPDF_FORMFILLINFO *info = nullptr;
    int version = 0;
    unsigned long highlightColor[FPDF_FORMFIELD_COUNT] = {0xFFE4DD, 0xFFE4DD, 0xFFE4DD, 0xFFE4DD,
                                                          0xFFE4DD, 0xFFE4DD, 0xFFE4DD, 0xFFE4DD};
    bool highlight[FPDF_FORMFIELD_COUNT] = {};
    unsigned char highlightAlpha = 0;
    vy::formfill::Focus focus;
    int hoverNum = 0;
    // Page dictionaries the host shows (FORM_OnAfterLoadPage).
    std::set<pdf_obj *> shownPages;
    // Runs of the action handler under way (cuts re-entry loops).
    int actionDepth = 0;
    // The state of the document's scripts for this environment.
    std::shared_ptr<vy::js::Session> scripts;
};

#endif
