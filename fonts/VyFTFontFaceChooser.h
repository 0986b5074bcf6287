#pragma once

#include "VyFTFontDatabase.h"

#include <QList>
#include <QModelIndex>
#include <QWidget>

class QComboBox;
class QListView;
class QSortFilterProxyModel;
class QStandardItemModel;
class QToolButton;

class VyLineEdit;
class VyMenu;

// Picks a face of the font database: a family button opening a filterable
// family list (preferred families, the standard families, the installed
// ones) and a style box with the faces of the chosen family.
class VyFTFontFaceChooser : public QWidget
{
    Q_OBJECT
public:
    // Item data of the family list.
    enum Role {
        FamilyNameRole = Qt::UserRole + 1,
        StandardFamilyRole = Qt::UserRole + 2,
        BaseIndexRole = Qt::UserRole + 3
    };

    VyFTFontFaceChooser(QWidget *p_parent, const QList<const VyFTFontDBFace *> &p_preferredFaces = {});

    // Shows the face without signalling; with p_clearStyle the style box is
    // left without a choice (a mixed selection).
    void setFontFace(const VyFTFontDBFace *p_face, bool p_clearStyle);
    void setStyleFaces(const QList<const VyFTFontDBFace *> &p_faces);
    bool isStyleEmpty() const;
    const VyFTFontDBFace *currentFace() const { return m_currentFace; }

    QToolButton *familyButton() const { return m_familyButton; }
    VyMenu *familyMenu() const { return m_familyMenu; }
    QComboBox *styleCombo() const { return m_styleCombo; }
    VyLineEdit *familyFilterEdit() const { return m_familyFilterEdit; }
    QListView *familyList() const { return m_familyList; }
    QSortFilterProxyModel *familyProxyModel() const { return m_proxyModel; }

signals:
    void sCurrentFontFaceChanged(const VyFTFontDBFace *p_dbFace);

public slots:
    void onFamilyPopupMenuAboutToShow();
    void onFamilyItemActivated(const QModelIndex &p_index);
    void onStyleComboBoxCurrentItemChanged(int p_currentIndex);

private:
    void fillFamilies();

    QList<const VyFTFontDBFace *> m_preferredFaces;
    QToolButton *m_familyButton = nullptr;
    VyMenu *m_familyMenu = nullptr;
    QComboBox *m_styleCombo = nullptr;
    VyLineEdit *m_familyFilterEdit = nullptr;
    QListView *m_familyList = nullptr;
    QStandardItemModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxyModel = nullptr;
    const VyFTFontDBFace *m_currentFace = nullptr;
};

Q_DECLARE_METATYPE(const VyFTFontDBFace *)
