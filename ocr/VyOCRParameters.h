#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

// The user's OCR choices: engine and layout mode, languages, the face of
// generated text and how recognised text becomes text boxes. Kept in the
// setting "ocr/params" as one line, "oem|psm|languages|font id|flags".
class VyOCRParameters
{
public:
    // The defaults; the font id is the font database's default text face.
    VyOCRParameters();

    // Fields that cannot be read keep their defaults; an empty field stays
    // empty (an empty language set, no font id).
    static VyOCRParameters fromString(const QString &p_text);
    QString toString() const;

    bool operator==(const VyOCRParameters &p_other) const;

    // Neural nets: the engine data Debian ships has no legacy models.
    int oem = 1;
    int psm = 3;
    QSet<QString> languages {QStringLiteral("eng")};
    QByteArray fontId;
    bool combineAll = false;
    bool allowCharSpacing = false;
    bool allowLineDistance = true;
    bool keepImages = false;
    bool avgFontSizePerParagraph = false;
};

// The language codes of the OCR engine known to the program, with their
// English names (translated in this class's context), in a fixed order.
class VyTesseractLanguages
{
    Q_DECLARE_TR_FUNCTIONS(VyTesseractLanguages)

public:
    static VyTesseractLanguages *instance();
    const QList<QPair<QString, QString>> &knownLanguages();
    // Whether the code is in the table.
    bool isKnown(const QString &p_code);

private:
    VyTesseractLanguages() = default;
    QList<QPair<QString, QString>> m_languages;
};
