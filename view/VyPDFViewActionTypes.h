#pragma once

#include "VyPDFEngineAccess.h"

#include <fpdf_doc.h>
#include <fpdfview.h>
#include <vypdf_nav.h>

#include <QList>
#include <QString>

class VyPDFDocument;

// Where an executed action comes from.
struct VyPDFActionOrigin
{
    enum Kind { None = 0, Bookmark = 1, Link = 2 }; // None: no origin or a form field
    int kind = None;
    FPDF_BOOKMARK bookmark = nullptr;
    FPDF_LINK link = nullptr;
};

// One action of a chain with what the view needs of it; its kind is one of
// the engine's action kinds (VYPDF_ACTION_UNSUPPORTED to
// VYPDF_ACTION_JAVASCRIPT).
struct VyPDFActionStep
{
    FPDF_ACTION action = nullptr;
    int kind = VYPDF_ACTION_UNSUPPORTED;
    QString target; // the URI, the file path or the name of a named action
    bool hasDestination = false;
    VyPDFDestinationData destination;
};

// Reads the action's chain from the document's engine data: each action
// with its kind, its target text and, for go-to actions, its destination.
QList<VyPDFActionStep> vyReadPDFActionChain(VyPDFDocument *document, FPDF_ACTION action);

// The services the view's actions use. The base reads chains from the
// document (vyReadPDFActionChain) and leaves reset-form and JavaScript
// actions undone; the forms layer above the view installs one that serves
// them, and tests install their own.
class VyPDFActionEngine
{
public:
    virtual ~VyPDFActionEngine();
    // The action followed by its Next actions, depth first, each once.
    virtual QList<VyPDFActionStep> readChain(VyPDFDocument *document, FPDF_ACTION action);
    // Resets the fields a ResetForm action names; false when it could not.
    virtual bool resetForm(VyPDFDocument *document, FPDF_ACTION action);
    // Runs a JavaScript action of a link or bookmark; false when it did not run.
    virtual bool runJavaScript(VyPDFDocument *document, const VyPDFActionOrigin &origin, FPDF_ACTION action);
};

// The installed engine, never null: the base until one is set.
VyPDFActionEngine *vyPDFActionEngine();
// Not owned; null restores the base.
void vySetPDFActionEngine(VyPDFActionEngine *engine);
