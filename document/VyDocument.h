#pragma once

#include <QObject>

// Base of every document model. It lives in the document library (below the
// main window) because the PDF document derives from it; the main window and
// the views only use this interface. Created without a parent: the document
// view that shows it owns it.
class VyDocument : public QObject
{
    Q_OBJECT

public:
    VyDocument();
    ~VyDocument() override;

    bool isModified() const;
    // Stores the flag; emits sModifiedChanged only when it changes.
    void setModified(bool p_modified);

signals:
    void sModifiedChanged(VyDocument *p_document, bool p_modified);

private:
    bool m_modified = false;
};
