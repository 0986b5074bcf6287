// Engine data of destinations, actions, bookmarks, links and named
// destinations in Qt types. Every function that calls the engine takes the
// (recursive) engine lock itself.
#pragma once

#include "fpdfview.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QList>
#include <QString>

#include <functional>

// A destination: page, view kind (0 unknown, 1 XYZ, 2 Fit, 3 FitH, 4 FitV,
// 5 FitR, 6 FitB, 7 FitBH, 8 FitBV) and its values, each with a flag telling
// whether the destination gives it (a null in the PDF array keeps the
// current value).
struct VyPDFDestinationData
{
    VyPDFDestinationData() = default;

    bool valid = false;
    int pageIndex = -1;
    int viewKind = 0;
    double left = 0;
    bool hasLeft = false;
    double top = 0;
    bool hasTop = false;
    double right = 0;
    bool hasRight = false;
    double bottom = 0;
    bool hasBottom = false;
    double zoom = 0;
    bool hasZoom = false;

    // Validity, page and kind equal, and each parameter with the same flag
    // and, when given, an equal value (NaN never equals).
    bool operator==(const VyPDFDestinationData &other) const;
    bool operator!=(const VyPDFDestinationData &other) const { return !(*this == other); }
};

// Destinations.
// A record from a page, a view kind and its parameters in PDF array order
// (no engine call). An XYZ zoom of 0 counts as not given.
VyPDFDestinationData makeDestinationData(int pageIndex, int viewKind, const QList<float> &parameters);
VyPDFDestinationData readDestinationData(FPDF_DOCUMENT document, FPDF_DEST destination);
VyPDFDestinationData bookmarkDestinationData(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark);
VyPDFDestinationData linkDestinationData(FPDF_DOCUMENT document, FPDF_LINK link);
VyPDFDestinationData namedDestinationData(FPDF_DOCUMENT document, const QString &name);
// Write the record as an explicit destination (the bookmark's action is
// dropped); nothing without document or object.
void setBookmarkDestination(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark, const VyPDFDestinationData &destination);
void setActionDestination(FPDF_DOCUMENT document, FPDF_ACTION action, const VyPDFDestinationData &destination);
// A link annotation's explicit Dest, written as for an outline item.
void setLinkDestination(FPDF_DOCUMENT document, FPDF_LINK link, const VyPDFDestinationData &destination);

// Texts; empty without object or value.
QString actionFilePath(FPDF_ACTION action);
QString actionURIPath(FPDF_DOCUMENT document, FPDF_ACTION action);
QString namedActionName(FPDF_ACTION action);
QString javaScriptActionScript(FPDF_ACTION action);
QString actionNamedDestination(FPDF_ACTION action);
QString bookmarkTitle(FPDF_BOOKMARK bookmark);
QString bookmarkNamedDestination(FPDF_BOOKMARK bookmark);
QString linkNamedDestination(FPDF_LINK link);
QString namedDestinationName(FPDF_DOCUMENT document, int index);
int namedDestinationCount(FPDF_DOCUMENT document);
// The names of the named destinations in the order of namedDestinationName
// (entries without destination left out), read in one walk under the engine
// lock and handed to visit one by one; a false from visit ends the walk.
void visitNamedDestinationNames(FPDF_DOCUMENT document, const std::function<bool(const QString &)> &visit);

void setBookmarkTitle(FPDF_BOOKMARK bookmark, const QString &title);

// The bookmark's colour; black without bookmark or when it cannot be read.
QColor bookmarkColor(FPDF_BOOKMARK bookmark);
void setBookmarkColor(FPDF_BOOKMARK bookmark, const QColor &color);

// The action followed by its follow-up actions, depth first, each action
// once (loops in "Next" end). The list is cleared first.
void actionChain(FPDF_ACTION action, QList<FPDF_ACTION> &chain);

class VyPDFActionHelper
{
    Q_DECLARE_TR_FUNCTIONS(VyPDFActionHelper)
public:
    // The name of an engine action type (0 unknown or none, 1 GoTo ... 18
    // GoTo3DView); empty outside 0..18. empty chooses the name of type 0.
    static QString actionTypeName(int type, bool longForm, bool empty);
};

// The document information key of an index ("Title" ... "ModDate"), empty
// for other indices.
QString documentInfoKey(int index);

// FPDF_FILEACCESS::m_GetBlock over a QByteArray* passed as param.
int byteArrayGetBlock(void *param, unsigned long position, unsigned char *buffer, unsigned long size);
