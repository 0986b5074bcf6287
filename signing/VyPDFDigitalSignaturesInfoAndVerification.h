#pragma once

#include "VyPDFDigitalSignatureInfo.h"

#include <QObject>

#include <memory>
#include <thread>

class QWidget;
class VyAsyncTask;

// The digital signatures of one PDF file with the outcome of their checks:
// runs the signing tool's "sign_info_verify" (the password on its standard
// input), reads the JSON result file it writes in a private folder into one
// record per signature and deletes the file. Made for one fetch, which runs
// in the background (start) or waits for its end (fetch). Cancelling or
// destroying the object ends a tool that still runs.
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
    // Starts the tool and returns; sFetched follows from the event loop.
    // False with the reason in *p_error when the tool cannot be started
    // (sFetched does not follow then).
    bool start(QString *p_error);
    bool isRunning() const { return m_task != nullptr; }
    // Ends a running tool; no sFetched follows.
    void cancel();
    // Reads a result file into the list (emptied first); false when it is
    // missing, unreadable, of another file or not as required.
    bool parseResult(const QString &p_sideCarPath);
    // The same for any thread: the records of the result file of p_pdfPath.
    static bool readResultFile(const QString &p_sideCarPath, const QString &p_pdfPath,
                               QList<VyPDFDigitalSignatureInfo> &p_signatures);
    const QList<VyPDFDigitalSignatureInfo> &signatures() const { return m_signatures; }

    // The private folder (0700, made once per process) holding the result
    // files; empty when it cannot be made.
    static QString sideCarFolder();
    // The first free name "LumenorPDF.<n>.siv.json" there (n from 0 to
    // 999999); empty when every one is taken.
    static QString freeSideCarPath();

signals:
    // The end of a started fetch: p_ok with the records in signatures(),
    // else the reason.
    void sFetched(bool p_ok, const QString &p_error);

private:
    void onTaskFinished();
    void joinReader();
    QString headline() const;

    // Reads the result file; counts cancellations, so that a reading that
    // ends after one is not told.
    std::thread m_reader;
    quint64 m_generation = 0;

    std::unique_ptr<VyAsyncTask> m_task;
    QString m_sideCar;
    QString m_pdfPath;
    QString m_password;
    QList<VyPDFDigitalSignatureInfo> m_signatures;
};
