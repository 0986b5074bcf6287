#pragma once

#include "VyPDFPagePrivateData.h"

#include <QList>

#include <functional>
#include <memory>

class VyPDFPage;

// Taking blackened characters out of one of the program's own page text
// boxes, as the page drives it (VyPDFPage::blackenSelectedText): the
// characters leave the box's stored text and the box is written again. The
// rich-text layer above the document model implements it and installs a
// factory at start-up; without one, text boxes cannot be blackened.
class VyPDFTextBoxRedactionInterface
{
public:
    // One character of a box as the page text shows it: which of the box's
    // text objects holds it (counted in page order from 0), its number among
    // that object's characters in the page text (from 0), and its Unicode
    // value.
    struct BoxChar
    {
        int object = -1;
        int index = -1;
        unsigned unicode = 0;
    };
    using Factory = std::function<std::unique_ptr<VyPDFTextBoxRedactionInterface>()>;
    static void setFactory(const Factory &p_factory);
    // Null when no factory is installed.
    static std::unique_ptr<VyPDFTextBoxRedactionInterface> create();

    virtual ~VyPDFTextBoxRedactionInterface();

    // Finds the characters in the box's stored text as it is written on the
    // page; false, changing nothing, when one of them is not found there.
    virtual bool find(VyPDFPage *p_page, VyPDFPagePrivateData::TextDocument *p_text, const QList<BoxChar> &p_chars) = 0;
    // Takes what the last find() found out of the stored text (and the
    // editing history that could bring it back) and writes the box again
    // where its objects were (the content is not regenerated).
    virtual bool apply() = 0;
};
