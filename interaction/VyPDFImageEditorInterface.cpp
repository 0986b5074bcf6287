/*
 * Holds the single installed image editor in a function-local static, created on first use, so
 * installing does not depend on the order of static initialisers; replacing an editor destroys the
 * previous one.
 */
#include "VyPDFImageEditorInterface.h"

namespace {

std::unique_ptr<VyPDFImageEditorInterface> &installedEditor()
{
    static std::unique_ptr<VyPDFImageEditorInterface> editor;
    return editor;
}

} // namespace

VyPDFImageEditorInterface::~VyPDFImageEditorInterface() = default;

VyPDFImageEditorInterface *VyPDFImageEditorInterface::installed()
{
    return installedEditor().get();
}

void VyPDFImageEditorInterface::install(std::unique_ptr<VyPDFImageEditorInterface> p_editor)
{
    installedEditor() = std::move(p_editor);
}
