#pragma once

#include "fpdfview.h"
#include "fpdf_doc.h"

#include <QList>
#include <QString>

#include <functional>

class VyPDFDocument;

// A destination as read from a document: page, view kind (0 none, 1 XYZ,
// 2 Fit, 3 FitH, 4 FitV, 5 FitR, 6 FitB, 7 FitBH, 8 FitBV) and the values
// with the flags telling whether each is given.
struct VyPDFDestinationData {
    bool valid = false;
    int pageIndex = -1;
    int viewKind = 0;
    double left = 0, top = 0, right = 0, bottom = 0, zoom = 0;
    bool hasLeft = false, hasTop = false, hasRight = false, hasBottom = false, hasZoom = false;
};

// Where an executed action comes from: kind 0 none or a form, 1 a bookmark,
// 2 a link.
struct VyPDFActionOrigin {
    int kind = 0;
    FPDF_BOOKMARK bookmark = nullptr;
    FPDF_LINK link = nullptr;
};

// One action of a chain with what the view needs of it. Kinds: 0
// unsupported, 1 GoTo, 2 GoToR, 3 URI, 4 Launch, 5 Named, 6 ResetForm,
// 7 SubmitForm, 8 JavaScript.
struct VyPDFActionStep {
    FPDF_ACTION action = nullptr;
    int kind = 0;
    QString target;  // the URI, the file path or the name of a named action
    bool hasDestination = false;
    VyPDFDestinationData destination;
};

// The engine services the view's actions use, replaceable as a whole. The
// defaults read nothing: the engine does not read actions yet.
struct VyPDFActionEngine {
    // The action followed by its Next actions, depth first, each once.
    std::function<QList<VyPDFActionStep>(VyPDFDocument* document, FPDF_ACTION action)> readChain;
    // Resets the fields a ResetForm action names; false when it could not.
    std::function<bool(VyPDFDocument* document, FPDF_ACTION action)> resetForm;
    // Runs a JavaScript action of a link or bookmark.
    std::function<bool(VyPDFDocument* document, const VyPDFActionOrigin& origin, FPDF_ACTION action)> runJavaScript;
};

VyPDFActionEngine& vyPDFActionEngine();
void vyResetPDFActionEngine();
