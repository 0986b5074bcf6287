/*
 * Sends form data either as an HTTP POST or as an attachment handed to the desktop's mail program.
 * Both ways pass through permitted(), which asks the user unless a setting or a remembered host
 * makes the question needless. submit() then blocks in a local event loop until the reply finishes
 * or is cancelled, while mail() writes a temporary file, starts the program and returns without
 * waiting for it. An asker set from outside answers the questions and takes the result messages,
 * and it also suppresses the waiting box.
 */
#include "VyPDFFormSender.h"

#include "VyChildProcess.h"
#include "VyMessageBox.h"
#include "VySettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// True means that the user is asked. Just the mail key is ever switched off here: submit() passes
// a host that is not empty, so "Always allow" is remembered for that host instead.
const char *const submitKey = "security/ask_before_submit_form_data_to_url";
const char *const mailKey = "security/ask_before_send_form_doc_mail";
// A submission that has not finished after this long fails.
const int submitTimeoutMs = 60000;

QString submitFailure(const QString &p_reason)
{
    return QCoreApplication::translate("VyPDFFormSender", "Sending document form data failed") + QStringLiteral(":\n\n")
           + p_reason;
}

QString mailFailure(const QString &p_reason)
{
    return QCoreApplication::translate("VyPDFFormSender", "Sending an email with the document's form data has failed.")
           + QLatin1Char('\n') + p_reason;
}

// The mail program reads the attachment after it was started and may keep
// it for its compose window: the folders live until the program ends.
std::vector<std::unique_ptr<QTemporaryDir>> &attachmentFolders()
{
    // QTemporaryDir deletes its folder when destroyed, which for this static list happens at
    // normal program exit. The pointers let the list grow without moving the folder objects.
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    return folders;
}

} // namespace

VyPDFFormSender::VyPDFFormSender(QObject *p_parent) : QObject(p_parent) { }

QString VyPDFFormSender::contentTypeOf(const QByteArray &p_data)
{
    if (p_data.startsWith("%FDF"))
        return QStringLiteral("application/vnd.fdf");
    if (p_data.startsWith("%PDF"))
        return QStringLiteral("application/pdf");
    // Whitespace before XML is skipped, but the FDF and PDF marks above must stand at the very
    // first byte. A line break followed by "<?xml" gives XFDF, while a blank followed by "%FDF"
    // ends as url-encoded, as does empty data.
    const QByteArray head = p_data.left(512).trimmed();
    if (head.startsWith("<?xml") || head.startsWith("<xfdf"))
        return QStringLiteral("application/vnd.adobe.xfdf");
    return QStringLiteral("application/x-www-form-urlencoded");
}

bool VyPDFFormSender::isSubmitTarget(const QUrl &p_url)
{
    const QString scheme = p_url.scheme().toLower();
    // The host must not be empty, because permitted() takes an empty host as the sign to switch
    // the setting off for good.
    return p_url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !p_url.host().isEmpty();
}

bool VyPDFFormSender::isMailSafeAddress(const QString &p_address)
{
    // A plain local part and a domain of letters, digits, dots and dashes:
    // nothing that a mailto: list, a shell or a mail program's command line
    // could read as more than one address.
    static const QRegularExpression pattern(
            QStringLiteral("^[A-Za-z0-9._+=~-]{1,64}@[A-Za-z0-9]([A-Za-z0-9.-]{0,253}[A-Za-z0-9])?$"));
    // The pattern allows a dash inside the local part and so also at its start, where a command
    // line could read it as an option; hence the extra test. The domain must begin and end with a
    // letter or digit: "a@b" passes, "a@b-" does not.
    return !p_address.startsWith(QLatin1Char('-')) && pattern.match(p_address).hasMatch();
}

QStringList VyPDFFormSender::mailAddresses(const QString &p_list)
{
    QStringList addresses;
    for (const QString &part : p_list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString entry = part.trimmed();
        const int open = entry.indexOf(QLatin1Char('<'));
        if (open >= 0) {
            const int close = entry.indexOf(QLatin1Char('>'), open + 1);
            // For "Name <a@b>", open is 5 and close is 9, so 3 characters are taken from position
            // 6: "a@b". Without a closing bracket, -1 takes the rest of the entry.
            entry = entry.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
        }
        if (!entry.isEmpty() && isMailSafeAddress(entry))
            addresses.append(entry);
    }
    return addresses;
}

QString VyPDFFormSender::mailtoUri(const QStringList &p_to, const QStringList &p_cc, const QStringList &p_bcc,
                                   const QString &p_subject, const QString &p_body)
{
    // Encoding turns "&", "?" and "=" inside a text into %26, %3F and %3D, so that a subject or
    // body cannot begin another field.
    auto encoded = [](const QString &p_text) { return QString::fromLatin1(QUrl::toPercentEncoding(p_text)); };
    auto encodedList = [&](const QStringList &p_list) {
        QStringList parts;
        for (const QString &address : p_list)
            parts.append(QString::fromLatin1(QUrl::toPercentEncoding(address, "@")));
        return parts.join(QLatin1Char(','));
    };
    // Only filled fields are added. To "a@b" with cc "c@d" and the subject "A & B" gives
    // "mailto:a@b?cc=c@d&subject=A%20%26%20B".
    QStringList fields;
    if (!p_cc.isEmpty())
        fields.append(QStringLiteral("cc=") + encodedList(p_cc));
    if (!p_bcc.isEmpty())
        fields.append(QStringLiteral("bcc=") + encodedList(p_bcc));
    if (!p_subject.isEmpty())
        fields.append(QStringLiteral("subject=") + encoded(p_subject));
    if (!p_body.isEmpty())
        fields.append(QStringLiteral("body=") + encoded(p_body));
    QString uri = QStringLiteral("mailto:") + encodedList(p_to);
    if (!fields.isEmpty())
        uri += QLatin1Char('?') + fields.join(QLatin1Char('&'));
    return uri;
}

int VyPDFFormSender::ask(const QString &p_title, const QString &p_text, int p_buttons, int p_icon)
{
    if (m_asker)
        return m_asker(p_title, p_text, p_buttons, p_icon);
    return VyMessageBox::exec(m_window, p_title, p_text, p_buttons, p_icon);
}

void VyPDFFormSender::reportError(const QString &p_text)
{
    ask(tr("Error"), p_text, VyMessageBox::Ok, VyMessageBox::Error);
}

bool VyPDFFormSender::permitted(const QString &p_key, const QString &p_question, const QString &p_target,
                                const QString &p_host)
{
    // A host allowed earlier passes without a question, even while the setting still demands one
    // for others.
    if (!p_host.isEmpty() && m_allowedHosts.contains(p_host))
        return true;
    if (!vySettingBool(p_key))
        return true;
    const QString text = p_question + QStringLiteral("\n\n") + p_target + QStringLiteral("\n\n")
                         + tr("Do you want to allow this access?");
    const int answer = ask(tr("Warning"), text, VyMessageBox::No | VyMessageBox::Allow | VyMessageBox::AlwaysAllow,
                           VyMessageBox::Warning);
    if (answer == VyMessageBox::AlwaysAllow) {
        // A web address is trusted only for its host, and only while this
        // document is open.
        if (!p_host.isEmpty())
            m_allowedHosts.insert(p_host);
        else
            vyAppSettings()->setValue(p_key, false);
    }
    // The 0 of a box closed without a button counts as a refusal, just like No.
    return answer == VyMessageBox::Allow || answer == VyMessageBox::AlwaysAllow;
}

// The destination is checked before the user is asked, so an address that would be refused raises
// no question. Empty data is noticed after the permission. Each return of false is preceded by an
// error box, except when the user refuses or cancels.
bool VyPDFFormSender::submit(const QByteArray &p_data, const QString &p_url)
{
    if (p_url.trimmed().isEmpty()) {
        reportError(submitFailure(tr("Empty destination url.")));
        return false;
    }
    const QUrl url(p_url.trimmed());
    if (!isSubmitTarget(url)) {
        reportError(submitFailure(tr("Form data is sent only to web addresses (http or https):\n%1").arg(p_url)));
        return false;
    }
    // Lower case makes one entry in m_allowedHosts serve every spelling of the host.
    const QString host = url.host().toLower();
    if (!permitted(QLatin1String(submitKey),
                   tr("You are about to submit the document's form data to the following URL:"),
                   url.toDisplayString() + QStringLiteral("\n") + tr("Host: %1").arg(host), host))
        return false;
    if (p_data.isEmpty()) {
        reportError(submitFailure(tr("No data to send.")));
        return false;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentTypeOf(p_data));
    // A redirect may not carry the data to another host or down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Qt measures this as time without transferred bytes, so a slow transfer that keeps moving may
    // take longer. When it expires the reply is aborted and finishes with an error, which also
    // ends the loop below.
    request.setTransferTimeout(submitTimeoutMs);
    // The reply must be declared after the manager. It is the manager's child, so a manager
    // destroyed first would delete it and the pointer would delete it a second time.
    std::unique_ptr<QNetworkReply> reply(manager.post(request, p_data));
    if (!reply) {
        reportError(submitFailure(tr("Network error (002)")));
        return false;
    }
    QStringList errors;
    connect(reply.get(), &QNetworkReply::errorOccurred, this, [&](QNetworkReply::NetworkError) {
        // Keeps the first five messages and then one "...": eight errors give six entries.
        if (errors.size() < 5)
            errors.append(reply->errorString());
        else if (errors.size() == 5)
            errors.append(QStringLiteral("..."));
    });

    QEventLoop loop;
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool cancelled = false;
    // A guarded pointer, because events handled in the loop may delete the box before it is used
    // again.
    QPointer<VyMessageBox> wait;
    if (!m_asker) {
        wait = VyMessageBox::showModeless(m_window, tr("Please wait"),
                                          tr("Please wait while document form data is sent to")
                                                  + QStringLiteral(":\n\n") + url.toDisplayString(),
                                          VyMessageBox::Cancel, VyMessageBox::Information);
        if (QPushButton *cancel = wait->button(VyMessageBox::Cancel))
            connect(cancel, &QPushButton::clicked, this, [&] {
                if (reply->isRunning()) {
                    // Set before abort(), which makes the reply report an error and finish. The
                    // flag lets submit() return quietly instead of showing the user's own cancel
                    // as a failure.
                    cancelled = true;
                    reply->abort();
                }
            });
    }
    // Only the waiting box takes input meanwhile: the document stays open.
    if (wait) {
        // Modality takes effect when a window is shown.
        wait->hide();
        wait->setWindowModality(Qt::ApplicationModal);
        wait->show();
    }
    // A reply that has already finished will not emit finished() again, so entering the loop then
    // would wait forever. Without a box, user input is held back, since nothing else would block
    // the document's windows.
    if (reply->isRunning())
        loop.exec(wait ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    if (wait) {
        // The click handler refers to local variables of this call, and deleteLater() keeps the
        // box alive beyond it. Disconnecting first makes sure that no late click reaches them.
        if (QPushButton *cancel = wait->button(VyMessageBox::Cancel))
            cancel->disconnect(this);
        wait->close();
        wait->deleteLater();
    }
    if (cancelled)
        return false;
    // Catches an error the reply holds although its signal was not collected above.
    if (reply->error() != QNetworkReply::NoError && errors.isEmpty())
        errors.append(reply->errorString());
    if (!errors.isEmpty()) {
        reportError(submitFailure(errors.join(QLatin1Char('\n'))));
        return false;
    }
    ask(tr("Information"), tr("Document form data successfully sent."), VyMessageBox::Ok, VyMessageBox::Information);
    return true;
}

bool VyPDFFormSender::mail(const QByteArray &p_data, const QString &p_attachmentName, bool p_withUserInterface,
                           const QString &p_to, const QString &p_subject, const QString &p_cc, const QString &p_bcc,
                           const QString &p_message)
{
    const QStringList to = mailAddresses(p_to);
    // If no address passes the filter, the question shows the recipient text as it was given. With
    // a user interface the mail still goes on, with an empty recipient list to be completed in the
    // mail program.
    if (!permitted(QLatin1String(mailKey), tr("You are about to send the document's form data via email to:"),
                   to.isEmpty() ? p_to : to.join(QStringLiteral(", ")), QString()))
        return false;
    if (!p_withUserInterface && to.isEmpty()) {
        reportError(mailFailure(tr("No primary recipients specified.")));
        return false;
    }

    // A folder only the user can read; the name cannot leave it.
    auto folder = std::make_unique<QTemporaryDir>();
    // Just the last path part is kept: "../x/form.fdf" becomes "form.fdf". Empty names, hidden
    // names, ".." and names that look like options are replaced.
    QString name = QFileInfo(p_attachmentName).fileName();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-')))
        name = QStringLiteral("form-data");
    QFile file(folder->isValid() ? folder->filePath(name) : QString());
    // The order counts: the permissions are narrowed before any data is written, and flush()
    // brings out a write error while it can still be reported. On failure the folder is deleted
    // with its pointer on return.
    if (p_data.isEmpty() || !folder->isValid() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(p_data) != p_data.size()
        || !file.flush()) {
        reportError(mailFailure(tr("Could not write temporary attachment file.")));
        return false;
    }
    file.close();

    const QStringList arguments {QStringLiteral("--utf8"), QStringLiteral("--attach"),
                                 QDir::toNativeSeparators(file.fileName()),
                                 mailtoUri(to, mailAddresses(p_cc), mailAddresses(p_bcc), p_subject, p_message)};
    // Must happen before the return, or the folder would vanish while the mail program still needs
    // the file.
    attachmentFolders().push_back(std::move(folder));
    runMailProgram(arguments);
    return true;
}

void VyPDFFormSender::runMailProgram(const QStringList &p_arguments)
{
    const QString program = QStringLiteral("xdg-email");
    if (m_runner) {
        m_runner(program, p_arguments);
        return;
    }
    // Owned by the application rather than this sender, so closing the document does not end a
    // running mail program. For the same reason the handler captures a guarded window pointer and
    // not this.
    auto *process = new VyChildProcess(QCoreApplication::instance());
    QPointer<QWidget> window = m_window;
    connect(process, &VyChildProcess::errorOccurred, process, [process, window](QProcess::ProcessError p_error) {
        // A QProcess that failed to start emits no finished(), so it is deleted here; after other
        // errors, such as a crash, the connection below does it.
        if (p_error == QProcess::FailedToStart) {
            VyMessageBox::exec(window, tr("Error"),
                               mailFailure(tr("The desktop's mail program could not be started (xdg-email).")),
                               VyMessageBox::Ok, VyMessageBox::Error);
            process->deleteLater();
        }
    });
    connect(process, &VyChildProcess::finished, process, &QObject::deleteLater);
    process->start(program, p_arguments);
}
