// Sends a form's data away for the document view's form-fill environment:
// posts it to a web address or hands it to the desktop's mail program. Both
// ask the user first and tell every failure in a box. The questions, the
// boxes and the mail program's start can be replaced (tests answer them).
#ifndef VY_PDF_FORM_SENDER_H
#define VY_PDF_FORM_SENDER_H

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class VyPDFFormSender : public QObject
{
    Q_OBJECT
public:
    // Shows a box; returns the VyMessageBox code of the pressed button, 0
    // when it was closed otherwise.
    using Asker = std::function<int(const QString &p_title, const QString &p_text, int p_buttons, int p_icon)>;
    // Starts a program with its arguments (never through a shell).
    using Runner = std::function<void(const QString &p_program, const QStringList &p_arguments)>;

    explicit VyPDFFormSender(QObject *p_parent = nullptr);

    void setWindow(QWidget *p_window) { m_window = p_window; }
    void setAsker(const Asker &p_asker) { m_asker = p_asker; }
    void setRunner(const Runner &p_runner) { m_runner = p_runner; }

    // The content type of form data: FDF, XFDF, PDF or an HTML form's
    // url-encoded fields.
    static QString contentTypeOf(const QByteArray &p_data);
    // Only http and https addresses with a host receive form data.
    static bool isSubmitTarget(const QUrl &p_url);
    // An address that can stand in a mailto: address list as it is.
    static bool isMailSafeAddress(const QString &p_address);
    // The addresses of a ";"-separated recipient list ("Name <a@b>" gives
    // a@b); empty entries and unsafe addresses are left out.
    static QStringList mailAddresses(const QString &p_list);
    // One mailto: address holding recipients, subject and text.
    static QString mailtoUri(const QStringList &p_to, const QStringList &p_cc, const QStringList &p_bcc,
                             const QString &p_subject, const QString &p_body);

    // Posts p_data to p_url after asking; true when the server took it.
    bool submit(const QByteArray &p_data, const QString &p_url);
    // Writes p_data as the file p_attachmentName into a private folder and
    // opens the mail program's compose window with it, after asking; true
    // when the mail program was started.
    bool mail(const QByteArray &p_data, const QString &p_attachmentName, bool p_withUserInterface, const QString &p_to,
              const QString &p_subject, const QString &p_cc, const QString &p_bcc, const QString &p_message);

private:
    // The permission question; true to go on. p_host: remembered per host
    // ("Always allow"); empty: the settings key is cleared instead.
    bool permitted(const QString &p_key, const QString &p_question, const QString &p_target, const QString &p_host);
    int ask(const QString &p_title, const QString &p_text, int p_buttons, int p_icon);
    void reportError(const QString &p_text);
    void runMailProgram(const QStringList &p_arguments);

    QPointer<QWidget> m_window;
    Asker m_asker;
    Runner m_runner;
    QSet<QString> m_allowedHosts;
};

#endif
