#pragma once

#include <QPixmap>
#include <QWidget>

#include <ft2build.h>
#include FT_FREETYPE_H

class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class VyFTFaceHandle;
class VyFTFontDBFace;
class VyFTFontFaceChooser;

// The developer window that shows what the font layer sees in a face: its
// character maps, and for the chosen map every code with its glyph as the
// font layer renders it and as Qt renders the character.
class VyFTFontInspector : public QWidget
{
    Q_OBJECT
public:
    enum Column {
        RenderedColumn,
        QtTextColumn,
        UnicodeColumn,
        DecColumn,
        OctColumn,
        HexColumn,
        NameColumn,
        GlyphColumn
    };

    explicit VyFTFontInspector(QWidget *p_parent = nullptr);
    ~VyFTFontInspector() override;

    VyFTFontFaceChooser *faceChooser() const { return m_faceChooser; }
    QComboBox *charmapBox() const { return m_charmapBox; }
    QTreeWidget *charTree() const { return m_charTree; }
    QLabel *textPreview() const { return m_textPreview; }
    QLabel *glyphPreview() const { return m_glyphPreview; }
    QLabel *messageLabel() const { return m_messageLabel; }

    // The glyph drawn black by the font layer at the size; null when the
    // glyph has no extent.
    static QPixmap renderGlyph(const VyFTFaceHandle *p_handle, int p_glyphIndex, double p_size);

public slots:
    void onCurrentFontFaceChanged(const VyFTFontDBFace *p_dbFace);
    void onCurrentCharmapChanged(int p_index);
    void onCurrentCharChanged(QTreeWidgetItem *p_current, QTreeWidgetItem *p_previous);

private:
    VyFTFaceHandle *currentHandle() const;
    // The face's map of the box entry; null without face or entry.
    FT_CharMap charmapOf(FT_Face p_face, int p_entry) const;
    void setHeaders();

    VyFTFontFaceChooser *m_faceChooser = nullptr;
    QComboBox *m_charmapBox = nullptr;
    QTreeWidget *m_charTree = nullptr;
    QLabel *m_textPreview = nullptr;
    QLabel *m_glyphPreview = nullptr;
    QLabel *m_messageLabel = nullptr;
};

// Opens the inspector in a title-bar window over the parent's top-level
// window: application modal, not resizeable, deleted when closed. Returns the
// window.
QWidget *showFontInspector(QWidget *p_parent);
