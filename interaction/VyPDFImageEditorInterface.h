#pragma once

#include <QImage>

#include <memory>

class QWidget;

// How the image interactable hands a page's picture to the image editor.
// The editor's library sits above the tools: it implements this interface
// and installs it at start-up. Without one, "Edit" is unavailable.
class VyPDFImageEditorInterface
{
public:
    virtual ~VyPDFImageEditorInterface();

    // Lets the user edit a copy of p_image and waits for the editor to
    // close: the edited picture when the changes are to be applied,
    // otherwise a null image. Called without the engine lock.
    virtual QImage editImage(QWidget *p_parent, const QImage &p_image) = 0;

    // The installed editor (null when none).
    static VyPDFImageEditorInterface *installed();
    // Installs an editor (replacing the one before); null removes it.
    static void install(std::unique_ptr<VyPDFImageEditorInterface> p_editor);
};
