#pragma once

#include "VyPDFDigitalSignatureInfo.h"

#include <QObject>

class QWidget;

// The digital signatures of one PDF file with the outcome of their checks:
// runs the signing tool's "sign_info_verify" (the password on its standard
// input), reads the JSON result file it writes in a private folder into one
// record per signature and deletes the file. Made for one fetch.
class VyPDFDigitalSignaturesInfoAndVerification : public QObject
{
    Q_OBJECT

public:
    // p_password null: the file needs none; an empty one is passed as such.
    VyPDFDigitalSignaturesInfoAndVerification(const QString &p_pdfPath, const QString &p_password);
    ~VyPDFDigitalSignaturesInfoAndVerification() override;

    // Runs the tool (a busy pop-up over p_progressParent when given) and
    // reads its findings; false with the reason in *p_error (when given).
    bool fetch(QWidget *p_progressParent, QString *p_error);
    // Reads a result file into the list (emptied first); false when it is
    // missing, unreadable, of another file or not as required.
    bool parseResult(const QString &p_sideCarPath);
    const QList<VyPDFDigitalSignatureInfo> &signatures() const { return m_signatures; }

    // The private folder (0700, made once per process) holding the result
    // files; empty when it cannot be made.
    static QString sideCarFolder();
    // The first free name "LumenorPDF.<n>.siv.json" there (n from 0 to
    // 999999); empty when every one is taken.
    static QString freeSideCarPath();

private:
    QString m_pdfPath;
    QString m_password;
    QList<VyPDFDigitalSignatureInfo> m_signatures;
};
