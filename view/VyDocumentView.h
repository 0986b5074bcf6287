#pragma once

#include "VyCommandManager.h"

#include <QString>
#include <QWidget>

class VyDocument;

// Base of every document view in a document tab. The view owns the document
// it shows and a command manager (child of the manager given at
// construction) for the document-level commands of the subclass.
class VyDocumentView : public QWidget
{
    Q_OBJECT

public:
    VyDocumentView(QWidget *parent, VyDocument *document, VyCommandManager *parentManager);
    ~VyDocumentView() override;

    VyDocument *document() const { return m_document; }
    VyCommandManager *commandManager() { return &m_commandManager; }
    bool isActive() const { return m_active; }
    void setActive(bool active);

    virtual void onActivated();
    virtual void onDeactivated();
    virtual void attach();
    virtual void detach();
    virtual QString title(bool fullPath, bool markModified, bool markReadOnly) = 0;
    virtual void hideSideMenus(bool hide);

private:
    VyDocument *m_document = nullptr;
    VyCommandManager m_commandManager;
    bool m_active = false;
};

Q_DECLARE_METATYPE(VyDocumentView *)
