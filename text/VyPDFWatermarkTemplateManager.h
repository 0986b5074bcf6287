#pragma once

#include "VyPDFDocumentPrivateData.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// A named, ready-made watermark: the watermark text document in its
// template byte form.
struct VyPDFWatermarkTemplate
{
    enum Kind { BuiltIn = 0, User = 1 };
    QString name;
    QByteArray data;
    int kind = BuiltIn;
};

// The watermark templates: three built-in ones ("confidential", "Draft",
// "Original", in the language of the run) and the user's own, read from
// "watermark.tmpl" in the application data folder and written back there
// when the manager goes, if they changed. Names are compared exactly. The
// application keeps one (VyApplication::watermarkTemplateManager).
class VyPDFWatermarkTemplateManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int StreamVersion = 19;

    // p_storePath empty: "watermark.tmpl" in the application data folder.
    explicit VyPDFWatermarkTemplateManager(const QString &p_storePath = QString());
    ~VyPDFWatermarkTemplateManager() override;

    const QList<VyPDFWatermarkTemplate> &templates() const { return m_templates; }
    bool isModified() const { return m_modified; }

    // False, changing nothing, for a null document, an empty name or a name
    // in use.
    bool addUserTemplate(const QString &p_name, const VyPDFDocumentPrivateData::WatermarkTextDocument *p_document);
    // Removes the last user template of the name; false when there is none.
    bool removeUserTemplate(const QString &p_name);
    void removeAllUserTemplates();
    bool contains(const QString &p_name) const;
    bool isUserTemplate(const QString &p_name) const;
    // A new watermark document from the first template of the name (the
    // caller owns it); null for an unknown name or unreadable data.
    VyPDFDocumentPrivateData::WatermarkTextDocument *createWatermarkDocument(const QString &p_name) const;

    // Writes the user templates to the store now (also done when the
    // manager goes and they changed); false when it cannot be written.
    bool writeFile() const;

private:
    void addBuiltinTemplates();
    void readFile(int p_kind);

    QString m_storePath;
    QList<VyPDFWatermarkTemplate> m_templates;
    bool m_modified = false;
};
