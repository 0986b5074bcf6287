#pragma once

#include <QObject>

class QWidget;
class VyPDFDocument;

// Loads every page of a document while a progress pop-up counts the pages.
class VyPDFPageLoaderProgress : public QObject
{
    Q_OBJECT

public:
    // Nothing happens without a document or when all pages are loaded.
    static void loadAllPages(VyPDFDocument *document, QWidget *parent);
};
