#pragma once

#include "VyTextCharFormat.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QString>

#include <memory>

class QGraphicsPathItem;
class VyPDFStampTemplate;
class VyTextDocument;
struct VyStampShapeLayer;

// One text of a stamp being designed: a movable box whose document shows the
// text with its placeholders realised when the item was made, while text()
// keeps them for the template. The box follows the document's size at the
// canvas's scale (VyApplication::dpiScale pixels per point); its top left
// corner stays inside the stamp, painting is clipped to it.
class VyPDFStampTemplateEditorTextDocumentGraphicsItem : public QGraphicsRectItem
{
public:
    VyPDFStampTemplateEditorTextDocumentGraphicsItem(const QString &p_text, const QString &p_shownText,
                                                     const VyTextCharFormat &p_format);
    ~VyPDFStampTemplateEditorTextDocumentGraphicsItem() override;

    enum { Type = UserType + 115 };
    int type() const override { return Type; }

    VyTextDocument *document() const { return m_document.get(); }
    QString text() const { return m_text; }
    QString shownText() const { return m_shownText; }
    // The format of the first character (the first paragraph's own format
    // without one, the document's default without a paragraph).
    VyTextCharFormat charFormat() const;

    void paint(QPainter *p_painter, const QStyleOptionGraphicsItem *p_option, QWidget *p_widget) override;

protected:
    QVariant itemChange(GraphicsItemChange p_change, const QVariant &p_value) override;

private:
    std::unique_ptr<VyTextDocument> m_document;
    QString m_text;
    QString m_shownText;
};

// The drawing area of the stamp template editor, in canvas pixels with the
// origin at the stamp's top left: a checkerboard stamp area, the three
// outlines of the shape (shape, inner and outer line, none of them
// selectable) and the texts above them, which alone can be selected.
class VyPDFStampTemplateEditorGraphicsScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit VyPDFStampTemplateEditorGraphicsScene(QObject *p_parent = nullptr);
    // Takes the items down quietly: a selected text going would report a
    // selection change to an editor that is being taken down.
    ~VyPDFStampTemplateEditorGraphicsScene() override;

    QGraphicsRectItem *stampAreaItem() const { return m_stampArea; }
    QGraphicsPathItem *shapeItem() const { return m_shape; }
    QGraphicsPathItem *innerLineItem() const { return m_innerLine; }
    QGraphicsPathItem *outerLineItem() const { return m_outerLine; }
    // Puts a built outline on one of the path items.
    static void setLayer(QGraphicsPathItem *p_item, const VyStampShapeLayer &p_layer);

    void setStampSize(const QSize &p_size);
    void deleteSelectedItems();
    // The texts, bottom first (the order they were added in).
    QList<VyPDFStampTemplateEditorTextDocumentGraphicsItem *> textItems() const;
    // True when no path item shows anything and there is no text.
    bool isEmpty() const;
    // The shapes (shape, outer line, inner line, scaled back to points) and
    // the texts that have a face.
    void fillTemplate(VyPDFStampTemplate &p_template) const;

signals:
    void sSelectedTextDocumentChanged(VyPDFStampTemplateEditorTextDocumentGraphicsItem *p_item,
                                      VyTextCharFormat p_format);

public slots:
    void onItemSelectionChanged();

private:
    QGraphicsRectItem *m_stampArea = nullptr;
    QGraphicsPathItem *m_shape = nullptr;
    QGraphicsPathItem *m_innerLine = nullptr;
    QGraphicsPathItem *m_outerLine = nullptr;
};

// The view of the canvas: antialiased, without a frame; Delete removes the
// selected texts.
class VyPDFStampTemplateEditorGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit VyPDFStampTemplateEditorGraphicsView(QWidget *p_parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *p_event) override;
};
