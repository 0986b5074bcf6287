#pragma once

#include "fpdfview.h"
#include "fpdf_doc.h"
#include "VyPDFEngineAccess.h"

#include <QList>
#include <QString>

#include <functional>

class VyPDFDocument;

// Where an executed action comes from: kind 0 none or a form, 1 a bookmark,
// 2 a link.
struct VyPDFActionOrigin
{
    int kind = 0;
    FPDF_BOOKMARK bookmark = nullptr;
    FPDF_LINK link = nullptr;
};

// One action of a chain with what the view needs of it. Kinds: 0
// unsupported, 1 GoTo, 2 GoToR, 3 URI, 4 Launch, 5 Named, 6 ResetForm,
// 7 SubmitForm, 8 JavaScript.
struct VyPDFActionStep
{
    FPDF_ACTION action = nullptr;
    int kind = 0;
    QString target; // the URI, the file path or the name of a named action
    bool hasDestination = false;
    VyPDFDestinationData destination;
};

// Reads the action's chain from the document's engine data: each action
// with its kind, its target text and, for go-to actions, its destination.
QList<VyPDFActionStep> vyReadPDFActionChain(VyPDFDocument *document, FPDF_ACTION action);

// The engine services the view's actions use, replaceable as a whole (tests
// put their own in). readChain reads the document by default; resetForm and
// runJavaScript have no default and do nothing until set.
struct VyPDFActionEngine
{
    // The action followed by its Next actions, depth first, each once.
    std::function<QList<VyPDFActionStep>(VyPDFDocument *document, FPDF_ACTION action)> readChain = vyReadPDFActionChain;
    // Resets the fields a ResetForm action names; false when it could not.
    std::function<bool(VyPDFDocument *document, FPDF_ACTION action)> resetForm;
    // Runs a JavaScript action of a link or bookmark.
    std::function<bool(VyPDFDocument *document, const VyPDFActionOrigin &origin, FPDF_ACTION action)> runJavaScript;
};

VyPDFActionEngine &vyPDFActionEngine();
void vyResetPDFActionEngine();
